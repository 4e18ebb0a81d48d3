// The file side of BookmarkManagerV3: which text the store starts from, the damaged-store notice,
// and the saves at commits and at shut-down.
#include "BookmarkManagerV3.h"
#include "StartupSafeguards.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIEventService.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace bookmark {

namespace {

constexpr char16_t kLastRevision[] = u"client.BookmarkV3-Pass3LastRevision";

std::u16string LastRevision() {
  return ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), kLastRevision);
}

// Nothing but blanks and NULs, or an object with nothing in it: no document at all. (Every save
// writes the structure keys; only a damaged or foreign file is so bare.)
bool HoldsNoDocument(const std::u16string& text) {
  const std::u16string_view blanks(u" \t\r\n\0", 5);
  const std::size_t open = text.find_first_not_of(blanks);
  if (open == std::u16string::npos) return true;
  if (text[open] != u'{') return false;
  const std::size_t close = text.find_first_not_of(blanks, open + 1);
  return close != std::u16string::npos && text[close] == u'}' &&
         text.find_first_not_of(blanks, close + 1) == std::u16string::npos;
}

}  // namespace

void BookmarkManagerV3::EnsureStorage() {
  if (storage_) return;
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  auto path = [&](const char16_t* key) { return DirectoryPath(directories.Get(), key); };
  storage_ = std::make_unique<BookmarkFileStorage>(BookmarkFilePaths{
      path(u"file.favorite3.json"), path(u"file.favorite.json"), path(u"file.default.favorite3.json"),
      path(u"file.favorite3_base.json"), path(u"file.favorite_extra.json"), path(u"user.setting.client")});
  storage_->KeepBackups(&client::IsBookmarkBackupKeptThisRun);
}

std::u16string BookmarkManagerV3::ReadFirstText(std::initializer_list<const std::u16string*> paths) const {
  for (const std::u16string* path : paths)
    if (std::u16string text = ReadUtf8TextFile(path->c_str()); !text.empty()) return text;
  return {};
}

void BookmarkManagerV3::NotifyUserDataCollapsed() {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"type", u"bookmark");
  events->FireEventNow(u"ClientWidgetFactory.UserDataCollapsed", parameters.Get(), nullptr);
}

void BookmarkManagerV3::LoadBookmarkFile() {
  if (loaded_) return;
  loaded_ = true;
  EnsureStorage();
  const BookmarkFilePaths& paths = storage_->Paths();
  std::u16string text = ReadUtf8TextFile(paths.main.c_str());
  // A store file that is there but holds no document (emptied, zeros left by a crash, a bare
  // object) is damaged like one that does not parse: its run must not turn it into the backups.
  const bool mainHoldsNothing = PathFileExistsW(paths.main.c_str()) && HoldsNoDocument(text);
  if (mainHoldsNothing) text.clear();
  if (text.empty()) {
    text = ReadUtf8TextFile(paths.previous.c_str());
    if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
      for (const char16_t* key :
           {u"client.BookmarkV3-Revision", u"client.BookmarkV3-FSLastModified", u"client.BookmarkV3-BookmarkLastModified"})
        properties->RemoveValue(key);
  }
  bool notified = false;
  if (text.empty()) {
    // A store that was never saved (no file of it and no dated backup: a new profile, which
    // starts from the shipped defaults) is new, not lost. Counted as lost, the first start's
    // import, whose save makes the first backup, was followed by the offer of a recovery.
    const bool neverSaved = !PathFileExistsW(paths.main.c_str()) && !PathFileExistsW(paths.previous.c_str()) &&
                            storage_->DatedBackups().empty();
    if (!neverSaved) {
      NotifyUserDataCollapsed();
      notified = true;
    }
    text = ReadUtf8TextFile(paths.defaults.c_str());
  }
  if (text.empty()) text = u"{}";
  const bool unreadable = tree_->ParseSyncPayload(text, LastRevision(), false) == E_FAIL;
  if (unreadable || mainHoldsNothing) {
    // The recovery offer follows the notice; until a clean read this run must not turn the
    // damaged file into backups.
    if (unreadable || !notified) NotifyUserDataCollapsed();
    storage_->MarkDamaged();
  }
  UpgradeFeedFolder(*tree_);
  baseText_ = ReadFirstText({&paths.base, &paths.defaults});
  if (const std::u16string extra = ReadUtf8TextFile(paths.extra.c_str()); !extra.empty())
    // Text that is no JSON object leaves the empty dictionary: the store needs one at all times.
    if (auto parsed = ComPtr<YzIDictionary>::FromHolder(ParseJsonToDictionary(extra))) extra_ = std::move(parsed);
}

STDMETHODIMP BookmarkManagerV3::ReloadFromFile() {
  return GuardHResult([&]() -> HRESULT {
    DisconnectOmbrixFS();
    EnsureStorage();
    const std::u16string text = ReadUtf8TextFile(storage_->Paths().main.c_str());
    // A reload may only replace the store by a whole document: a file that is gone, emptied or
    // damaged leaves the store as it is, which the next save writes back.
    if (HoldsNoDocument(text)) return S_FALSE;
    // Read aside first: the store is replaced only by a document that reads whole and differs
    // from what the store holds.
    std::u16string revision, current, read;
    tree_->GetRevision(revision);
    QuorwynBookmarkTree probe;
    probe.SetClientId(tree_->ClientId());
    if (probe.ParseSyncPayload(text, revision, false) != S_OK || FAILED(probe.SerializeSyncPayload(read))) return S_FALSE;
    if (SUCCEEDED(tree_->SerializeSyncPayload(current)) && current == read) return S_FALSE;
    return tree_->ParseSyncPayload(text, revision, false);
  });
}

void BookmarkManagerV3::OnClientInstall() {
  EnsureStorage();
  const BookmarkFilePaths& paths = storage_->Paths();
  std::u16string text = ReadFirstText({&paths.main, &paths.previous, &paths.defaults});
  if (text.empty()) text = u"{}";
  tree_->ParseSyncPayload(text, LastRevision(), false);
  loaded_ = true;
  installMode_ = true;
}

void BookmarkManagerV3::SaveBookmarkFile() {
  EnsureStorage();
  std::u16string document;
  if (FAILED(tree_->SerializeSyncPayload(document))) return;
  const BookmarkFileStorage::SaveResult saved = storage_->Save(document, baseText_, extra_.Get());
  if (!saved.mainSaved) return;
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
    properties->SetValue(u"client.BookmarkV3-BookmarkLastModified",
                         tw::Utf8ToUtf16(std::to_string(BookmarkTimeNow())).c_str());
}

void BookmarkManagerV3::OnClientFinalize() {
  DisconnectOmbrixFS();
  if (installMode_) return;
  if (changeSetOpen_) {
    if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(u"YzBookmarkManagerV3.Session");
    tree_->Commit();
    changeSetOpen_ = false;
  }
  if (account_->GetStatusText(u"bookmark.status") == u"connected") account_->RunSyncNow(kSyncMerge);
  SaveBookmarkFile();
  std::u16string revision;
  tree_->GetRevision(revision);
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) properties->SetValue(kLastRevision, revision.c_str());
}

}  // namespace bookmark
