#include "DataRecovery.h"

#include <algorithm>

#include "ClientSettings.h"
#include "core_library/BackupNames.h"
#include "core_library/MessageBoxes.h"
#include "core_library/TextTranslation.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace client {

namespace {

// The "backup" folder beside the file DirectoryService names by the key; empty without it.
std::u16string BackupFolder(const char16_t* fileKey) {
  const std::u16string file = DirectoryPath(fileKey);
  if (file.empty()) return {};
  WCHAR folder[MAX_PATH] = {};
  tw::WideFormatTo(folder, MAX_PATH, u"%s", file.c_str());
  PathRemoveFileSpecW(folder);
  WCHAR backup[MAX_PATH] = {};
  PathCombineW(backup, folder, u"backup");
  return backup;
}

std::vector<std::u16string> FindBackups(const std::u16string& folder, const char16_t* pattern,
                                        bool (*accept)(std::u16string_view), bool fullPaths) {
  std::vector<std::u16string> found;
  if (folder.empty()) return found;
  WCHAR search[MAX_PATH] = {};
  PathCombineW(search, folder.c_str(), pattern);
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileExW(search, FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return found;
  do {
    const std::u16string name = data.cFileName;
    if (!accept(name)) continue;
    if (fullPaths) {
      WCHAR path[MAX_PATH] = {};
      PathCombineW(path, folder.c_str(), name.c_str());
      found.emplace_back(path);
    } else {
      found.push_back(name);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

std::vector<std::u16string> ListTabBackups() {
  return FindBackups(BackupFolder(u"file.tab.json"), u"tab_????????_???0.json", &backup_names::IsTabBackupName, true);
}

std::vector<std::u16string> ListBookmarkBackups() {
  return FindBackups(BackupFolder(u"file.favorite3.json"), u"favorite3_????????.json", &backup_names::IsBookmarkBackupName, false);
}

void OpenRecoveryManager(bool recoverTab, bool recoverBookmark) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  ComPtr<YzIStringDictionary> parameters = YziStringDictionary::Create();
  if (!parameters) return;
  std::u16string mode = u"folder";
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
    mode = ReadSettingText(properties.Get(), u"client.ClientSetting-BookmarkManagementMode");
  // Held while the event is delivered, so that the manager exists and listens.
  UnknownPtr manager = PluginByName<IUnknown>("RecoveryManager");
  // Nobody would answer the event: the user is told so rather than nothing happening.
  if (!manager) return ShowNotInstalledMessage();
  parameters->SetValue(u"recover-tab", BoolText(recoverTab));
  parameters->SetValue(u"recover-bookmark", BoolText(recoverBookmark));
  parameters->SetValue(u"bookmark-management-mode", mode.c_str());
  events->FireEventNow(u"ClientWidgetFactory.OpenRecoveryManager", parameters.Get(), nullptr);
}

HRESULT OfferDataRecovery(std::set<std::u16string>& collapsedDataTypes) {
  if (collapsedDataTypes.empty()) return S_OK;
  const bool tabDamaged = collapsedDataTypes.count(u"tab") != 0;
  const bool bookmarkDamaged = collapsedDataTypes.count(u"bookmark") != 0;
  collapsedDataTypes.clear();
  const bool offerTab = tabDamaged && !ListTabBackups().empty();
  const bool offerBookmark = bookmarkDamaged && !ListBookmarkBackups().empty();
  if (!offerTab && !offerBookmark) return S_OK;
  std::u16string text = offerTab && offerBookmark ? TranslateText(u"ブックマークとタブが開けません。", "ClientWidgetFactory", 1360)
                        : offerTab               ? TranslateText(u"タブが開けません。", "ClientWidgetFactory", 1364)
                                                 : TranslateText(u"ブックマークが開けません。", "ClientWidgetFactory", 1368);
  text += u"\n";
  text += CStringToStdString(ExpandAppPlaceholders(
      TranslateText(u"データが破損している可能性があります。データの復元マネージャを開きますか？", "ClientWidgetFactory", 1376)));
  const CStringW caption = ExpandAppPlaceholders(TranslateText(u"{appdisp}", "ClientWidgetFactory", 1377));
  if (ShowMessageBox(text.c_str(), MB_YESNO, 0, caption, 0, nullptr) == IDYES) OpenRecoveryManager(offerTab, offerBookmark);
  collapsedDataTypes.clear();
  return S_OK;
}

HRESULT OnDataRecoveryMenuClicked() {
  OpenRecoveryManager(!ListTabBackups().empty(), !ListBookmarkBackups().empty());
  return S_OK;
}

HRESULT OnRecoveryUserData(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  const std::u16string tabFile = DictionaryText(parameters.Get(), u"tab-file");
  const std::u16string bookmarkFile = DictionaryText(parameters.Get(), u"bookmark-file");
  if (tabFile.empty() && bookmarkFile.empty()) return S_OK;
  // The names are joined to the backup folder and copied over the live files at the next start:
  // only a bare backup name of ours is taken, and a refused one stores nothing.
  if ((!tabFile.empty() && !backup_names::IsTabBackupName(tabFile)) || (!bookmarkFile.empty() && !backup_names::IsBookmarkBackupName(bookmarkFile)))
    return S_OK;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return S_OK;
  if (!tabFile.empty()) properties->SetValue(u"client.Recovery-TabBackup", tabFile.c_str());
  if (!bookmarkFile.empty()) properties->SetValue(u"client.Recovery-BookmarkBackup", bookmarkFile.c_str());
  const CStringW text = ExpandAppPlaceholders(TranslateText(
      u"バックアップデータを反映するには {appdisp} の再起動が必要です。\nいますぐ再起動しますか？", "ClientWidgetFactory", 1237));
  if (ShowMessageBox(text, MB_YESNO, 0, TranslateText(u"データの復元", "ClientWidgetFactory", 1238), 0, nullptr) != IDYES)
    return S_OK;
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_FAIL;
  ComPtr<YzIStringDictionary> none = YziStringDictionary::Create();
  events->FireEvent(u"Client.Action.Restart", u"", none.Get(), false, false, nullptr);
  return S_OK;
}

}  // namespace client
