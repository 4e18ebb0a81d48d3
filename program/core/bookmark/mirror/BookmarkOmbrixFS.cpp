#include "mirror/BookmarkOmbrixFS.h"

#include <cwchar>

#include "ServiceParts.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FileVersionInfo.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzITranslatorService.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel/path.h"
#include "platform/registry.h"
#include "platform/utf16.h"

namespace bookmark {

namespace {

constexpr char16_t kPollTask[] = u"YzBookmarkManager.FSAutoSync";
constexpr UINT kPollMillis = 250;
constexpr DWORD kRegistryGrowth = 260;

ComPtr<YzIPropertyService> Properties() { return ServiceByName<YzIPropertyService>("PropertyService"); }

std::u16string Unquoted(std::u16string path) {
  if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"') return path.substr(1, path.size() - 2);
  return path;
}

// A string (or expandable string) value under HKEY_CURRENT_USER; empty when missing.
std::u16string ReadUserRegistryText(const std::u16string& key, const std::u16string& valueName) {
  HKEY opened = nullptr;
  if (key.empty() || RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return {};
  std::u16string text(kRegistryGrowth, u'\0');
  LSTATUS status;
  DWORD type = 0;
  for (;;) {
    DWORD bytes = DWORD(text.size() * sizeof(char16_t));
    status = RegQueryValueExW(opened, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes);
    if (status != ERROR_MORE_DATA) {
      text.resize(status == ERROR_SUCCESS ? bytes / sizeof(char16_t) : 0);
      break;
    }
    text.resize(text.size() + kRegistryGrowth);
  }
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  if (const auto end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
  return text;
}

// Whether an installed program is new enough to be taken over our own copy at all.
bool InstalledIsAcceptable(const std::u16string& program) {
  if (program.empty()) return false;
  long long parts[4];
  if (!MatchFourPartVersion(FileVersionInfo(program.c_str()).GetFileVersion(), parts)) return false;
  return parts[0] * 10000 + parts[1] * 100 + parts[2] > kOldestInstalledOmbrixFs;
}

std::u16string Joined(const std::u16string& folder, const char16_t* more) {
  WCHAR path[MAX_PATH];
  if (!PathCombineW(path, folder.c_str(), more)) return {};
  return path;
}

std::u16string FolderOf(const std::u16string& file) {
  WCHAR path[MAX_PATH];
  if (file.size() >= MAX_PATH) return {};
  std::char_traits<char16_t>::copy(path, file.c_str(), file.size() + 1);
  PathRemoveFileSpecW(path);
  return path;
}

}  // namespace

BookmarkOmbrixFS::BookmarkOmbrixFS(BookmarkOmbrixFSHost host) : host_(host) {}

BookmarkOmbrixFS::~BookmarkOmbrixFS() {
  self_.Invalidate();
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kPollTask);
  if (exchange_.joinable()) exchange_.join();
}

bool BookmarkOmbrixFS::MirrorEnabled() const {
  auto properties = Properties();
  return ReadSettingText(properties.Get(), u"app.product.type") != u"installer" &&
         ReadSettingFlag(properties.Get(), u"client.OmbrixFS-Sync", true);
}

std::u16string BookmarkOmbrixFS::ProfileDisplayName() const {
  return std::u16string(ExpandAppPlaceholders(kOmbrixFsProfileDisplayName).GetString());
}

std::u16string BookmarkOmbrixFS::ChooseProgram(int* kind) const {
  auto properties = Properties();
  const std::u16string installed = Unquoted(ReadUserRegistryText(ReadSettingText(properties.Get(), u"client.OmbrixFS-RegistryKey"),
                                                                 ReadSettingText(properties.Get(), u"client.OmbrixFS-RegistryExePath")));
  const std::u16string tools =
      Joined(DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"client.tools"), u"OmbrixFS/OmbrixFS.EXE");
  const bool useTools = !InstalledIsAcceptable(installed) || GetOmbrixFsVersion(installed) < GetOmbrixFsVersion(tools) ||
                        PathFileExistsW(Joined(FolderOf(installed), u"OmbrixFS.local").c_str());
  *kind = useTools ? 4 : 3;
  return useTools ? tools : installed;
}

HRESULT BookmarkOmbrixFS::Locate() {
  // A second search replaces the first link rather than leaving its poll and task behind.
  if (link_) Disconnect();
  int kind = 4;
  const std::u16string program = ChooseProgram(&kind);
  std::u16string language = u"0";
  if (auto translator = ServiceByName<YzITranslatorService>("TranslatorService")) {
    ComPtr<YzIString> current;
    if (SUCCEEDED(translator->GetCurrentLanguage(current.Put()))) language = GetStdStringFromInterface(current.Get(), u"0");
  }
  link_ = std::make_unique<OmbrixFSLink>();
  bool created = false;
  link_->EnsureProfile(ProfileDisplayName(), nullptr, &created);
  link_->PrepareProfile(created);
  link_->Start(program, kind, language);
  Sync(2);
  StartPoll();
  return S_OK;
}

HRESULT BookmarkOmbrixFS::Sync(INT mode) {
  if (!MirrorEnabled() || !link_) return S_OK;
  auto properties = Properties();
  std::u16string revision;
  host_.tree->GetRevision(revision);
  if (!revision.empty() && ReadSettingText(properties.Get(), u"client.BookmarkV3-Revision") == revision &&
      ReadSettingText(properties.Get(), u"client.BookmarkV3-FSLastModified") == link_->GetModifiedStamp())
    return S_OK;
  switch (mode) {
    case 1:
      link_->MergeNow(*host_.tree);
      return S_OK;
    case 2:
      if (IsExchangeRunning()) {
        *host_.exportPending = true;
        return E_FAIL;
      }
      StartExchange(true);
      return S_OK;
    case 3:
      if (IsExchangeRunning() || exportOwed_.load(std::memory_order_acquire)) return E_FAIL;
      StartExchange(false);
      return S_OK;
    default:
      return S_OK;
  }
}

void BookmarkOmbrixFS::StartExchange(bool exportToProfile) {
  std::u16string document;
  host_.tree->SerializeSyncPayload(document);
  // The stamps of an export name the revision it took: a change made while it runs has a later
  // one, and the next tick sends it out instead of taking it for exported.
  if (exportToProfile) host_.tree->GetRevision(exportedRevision_);
  // The last task has cleared its flag: its thread is ending or gone.
  if (exchange_.joinable()) exchange_.join();
  exchangeRunning_.store(true, std::memory_order_release);
  exchange_ = std::thread(&BookmarkOmbrixFS::RunExchange, this, std::move(document), ProfileDisplayName(), exportToProfile);
}

// The task's thread: a link of its own, so that no COM object crosses threads.
void BookmarkOmbrixFS::RunExchange(std::u16string document, std::u16string displayName, bool exportToProfile) {
  {
    OmbrixFSLink link;
    link.EnsureProfile(displayName, nullptr, nullptr);
    QuorwynBookmarkTree tree;
    tree.SetClientId(host_.tree->ClientId());
    tree.ParseSyncPayload(document, u"", false);
    document.clear();
    // A run back reads the stamp before the profile, an export after its import: either way an
    // edit the run may have missed leaves a later stamp.
    std::u16string stamp = exportToProfile ? u"" : link.GetModifiedStamp();
    const HRESULT result = link.ExchangeTree(tree, exportToProfile ? 1 : 0);
    if (exportToProfile) stamp = link.GetModifiedStamp();
    {
      std::lock_guard hold(stampLock_);
      exchangeStamp_ = stamp;
    }
    if (exportToProfile) {
      (SUCCEEDED(result) ? stampsPending_ : exportOwed_).store(true, std::memory_order_release);
    } else if (SUCCEEDED(result)) {
      // A failed refresh brings nothing: its copy is the store's older state.
      tree.SerializeSyncPayload(pendingPayload_);
      payloadPending_.store(true, std::memory_order_release);
    }
  }
  exchangeRunning_.store(false, std::memory_order_release);
}

std::u16string BookmarkOmbrixFS::ExchangeStamp() {
  std::lock_guard hold(stampLock_);
  return exchangeStamp_;
}

void BookmarkOmbrixFS::WriteStamps(const std::u16string& revision, const std::u16string& stamp) {
  auto properties = Properties();
  if (!properties) return;
  properties->SetValue(u"client.BookmarkV3-Revision", revision.c_str());
  // Without the task's own reading, OmbrixFS's present stamp.
  const std::u16string now = link_ ? link_->GetModifiedStamp() : u"";
  properties->SetValue(u"client.BookmarkV3-FSLastModified", (stamp.empty() ? now : stamp).c_str());
}

void BookmarkOmbrixFS::ApplyFinishedExchange() {
  if (stampsPending_.exchange(false, std::memory_order_acq_rel)) WriteStamps(exportedRevision_, ExchangeStamp());
  if (payloadPending_.exchange(false, std::memory_order_acq_rel)) WriteStamps(TakePendingPayload(), ExchangeStamp());
}

std::u16string BookmarkOmbrixFS::TakePendingPayload() {
  host_.tree->ParseSyncPayload(pendingPayload_, u"", false);
  pendingPayload_.clear();
  std::u16string revision;
  host_.tree->GetRevision(revision);
  return revision;
}

HRESULT BookmarkOmbrixFS::Disconnect() {
  if (!link_) return S_OK;
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kPollTask);
  WaitPeekingMessages([this] { return !IsExchangeRunning(); });
  if (exchange_.joinable()) exchange_.join();
  ApplyFinishedExchange();
  link_->Close();
  link_.reset();
  return S_OK;
}

HRESULT BookmarkOmbrixFS::GetValue(LPCWSTR key, YzIString** text) {
  if (!text) return E_POINTER;
  const bool status = key && std::u16string_view(key) == u"status";
  if (status && link_ && MirrorEnabled()) return HandOutText(text, link_->IsRunning() ? u"connected" : u"disconnected");
  return HandOutText(text, u"");
}

void BookmarkOmbrixFS::OnTestSync(YzIEvent* event) {
  long long type = 1;
  ComPtr<YzIStringDictionary> parameters;
  ComPtr<YzIString> value;
  if (event && SUCCEEDED(event->GetParameters(parameters.Put())) && parameters &&
      SUCCEEDED(parameters->GetValue(u"type", value.Put())) && value) {
    const std::string digits = tw::Utf16ToUtf8(GetStdStringFromInterface(value.Get(), u""));
    char* end = nullptr;
    const long long parsed = std::strtoll(digits.c_str(), &end, 10);
    if (!digits.empty() && end && *end == '\0') type = parsed;
  }
  Sync(type == 0 ? 3 : 2);
}

// The first phase waits until OmbrixFS runs, then hands over to the second under the same name.
void BookmarkOmbrixFS::StartPoll() { PostPoll(&BookmarkOmbrixFS::PollUntilRunning); }

void BookmarkOmbrixFS::PostPoll(void (BookmarkOmbrixFS::*phase)()) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  tasks->CancelTask(kPollTask);
  pollTask_ = ComPtr<YzITask>::Adopt(MakeTask([self = self_.Handle(), phase] {
    if (auto* me = self.Get()) (me->*phase)();
  }));
  tasks->PostDelayedTask(pollTask_.Get(), kPollTask, kPollMillis, true);
}

void BookmarkOmbrixFS::PollUntilRunning() {
  if (link_ && link_->IsRunning()) PostPoll(&BookmarkOmbrixFS::PollWhileRunning);
}

// Applies what a finished task brought, ends the connection when OmbrixFS has gone, and
// otherwise sends the store's commits out, or reads the profile back while the user works in
// OmbrixFS (its window in front).
void BookmarkOmbrixFS::PollWhileRunning() {
  if (!link_) return;
  auto properties = Properties();
  if (stampsPending_.exchange(false, std::memory_order_acq_rel)) WriteStamps(exportedRevision_, ExchangeStamp());
  if (payloadPending_.exchange(false, std::memory_order_acq_rel)) {
    const std::u16string revision = TakePendingPayload();
    if (properties) properties->SetValue(u"client.BookmarkV3-Revision", revision.c_str());
    const std::u16string stamp = link_->GetModifiedStamp();
    if (stamp.empty()) {
      Disconnect();
      return;
    }
    const std::u16string seen = ExchangeStamp();
    if (properties) properties->SetValue(u"client.BookmarkV3-FSLastModified", (seen.empty() ? stamp : seen).c_str());
  }
  if (!link_->IsRunning()) {
    Disconnect();
    return;
  }
  if (exportOwed_.exchange(false, std::memory_order_acq_rel)) *host_.exportPending = true;
  if (*host_.exportPending) {
    *host_.exportPending = false;
    Sync(2);
  } else if (CurrentOmbrixFsBackEnd().IsOmbrixFsInForeground()) {
    Sync(3);
  }
}

}  // namespace bookmark
