#include "account/AccountSyncMenu.h"

#include <ctime>
#include <cstdio>
#include <cstdlib>

#include "TitleMenuBuilders.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIServices.h"
#include "platform/utf16.h"

namespace bookmark {
namespace {

struct SyncMenuState {
  bool connected = false;
  bool autoSync = false;
  bool merging = false;
  bool enabled = true;
  std::u16string errorText;  // empty: no error
  std::u16string syncTime;
};

std::u16string Text(YzIString* text) { return GetStdStringFromInterface(text, u""); }

// The "OmbrixPass.Error" entry of the global storage: its message when "error" is "yes".
std::u16string AccountErrorText(YzIGlobalStorageService* storage) {
  ComPtr<YzIDictionary> values;
  ComPtr<IUnknown> entry;
  if (FAILED(storage->GetStorage(values.Put())) || !values || FAILED(values->GetValue(u"OmbrixPass.Error", entry.Put())))
    return {};
  auto error = entry.As<YzIStringDictionary>();
  if (!error) return {};
  ComPtr<YzIString> flag, message;
  error->GetValue(u"error", flag.Put());
  error->GetValue(u"message", message.Put());
  if (Text(flag.Get()) != u"yes" || Text(message.Get()).empty()) return {};
  return Text(message.Get()) + u"(&E)...";
}

bool ReadState(SyncMenuState& state) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  auto storage = ServiceByName<YzIGlobalStorageService>("GlobalStorageService");
  if (!properties || !store || !storage) return false;
  ComPtr<YzIString> status;
  state.connected = SUCCEEDED(store->GetStatus(u"status", status.Put())) && Text(status.Get()) == u"connected";
  state.autoSync = ReadSettingFlag(properties.Get(), u"client.OnlineBookmark-AutoUpdate", false);
  state.merging = ReadSettingFlag(properties.Get(), u"Bookmark.Marging", false, SettingLayer::User);
  state.enabled = ReadSettingFlag(properties.Get(), u"client.OmbrixPass-UseOmbrixBookmark", true);
  state.syncTime = ReadSettingText(properties.Get(), u"client.BookmarkV3-Pass3SyncTime");
  state.errorText = AccountErrorText(storage.Get());
  return true;
}

std::u16string LastSyncLine(const std::u16string& seconds) {
  const std::time_t time = std::strtoll(tw::Utf16ToUtf8(seconds).c_str(), nullptr, 10);
  std::tm local{};
  int month = -1, day = -1, hour = -1, minute = -1;
  if (localtime_r(&time, &local)) {
    month = local.tm_mon + 1;
    day = local.tm_mday;
    hour = local.tm_hour;
    minute = local.tm_min;
  }
  char text[64];
  std::snprintf(text, sizeof text, ":%02d/%02d %02d:%02d", month, day, hour, minute);
  return TranslateText(u"最終同期", __FILE__, __LINE__) + tw::Utf8ToUtf16(text);
}

ComPtr<YzIXmlElement> Append(YzIXmlElement* menu, const char16_t* id, const std::u16string& name) {
  ComPtr<YzIXmlDocument> document;
  ComPtr<YzIXmlElement> end, item;
  if (FAILED(menu->GetDocument(document.Put())) || !document || FAILED(document->GetEndMarker(end.Put())) ||
      FAILED(document->CreateElement(menu, end.Get(), item.Put())) || !item)
    return nullptr;
  item->SetTextByName(u"@tagname", u"item");
  if (id) item->SetTextByName(u"id", id);
  item->SetTextByName(u"name", name.c_str());
  return item;
}

}  // namespace

void BuildAccountSyncMenu(YzIXmlElement* menu) {
  SyncMenuState state;
  if (!menu || !ReadState(state)) return;
  auto tr = [](const char16_t* text) { return std::u16string(TranslateText(text, __FILE__, __LINE__)); };
  ComPtr<YzIXmlElement> first = state.connected ? Append(menu, u"ombrixpass-sync-start", tr(u"今すぐ同期(&Y)"))
                                                : Append(menu, nullptr, tr(u"ログイン(&L)..."));
  if (first) {
    first->SetTextByName(u"event", state.connected ? u"OmbrixPass.SyncStart" : u"OmbrixPass.Login");
    if (state.merging) first->SetBoolByName(u"enabled", false);
  }
  if (!state.errorText.empty()) {
    if (auto error = Append(menu, nullptr, state.errorText)) {
      error->SetTextByName(u"icon", u"skin://widget/toolbar/CommandBar/OmbrixPass_Error.png");
      error->SetTextByName(u"event", u"CommandBarWidget.OmbrixPass.ShowError");
    }
  } else {
    const std::u16string line = state.connected && !state.syncTime.empty() ? LastSyncLine(state.syncTime)
                                : state.enabled ? tr(u"ブックマークを同期できます")
                                                : tr(u"Ombrix Pass Bookmark が無効です");
    if (auto status = Append(menu, nullptr, line)) status->SetBoolByName(u"enabled", false);
  }
  Append(menu, nullptr, u"-");
  if (auto toggle = Append(menu, nullptr, tr(u"自動同期する(&A)"))) {
    toggle->SetTextByName(u"event", u"OmbrixPass.ToggleAutoSync");
    toggle->SetBoolByName(u"check", state.autoSync);
  }
}

void BuildAccountMenu(YzIXmlElement* menu) {
  SyncMenuState state;
  if (!menu || !ReadState(state)) return;
  auto tr = [](const char16_t* text) { return std::u16string(TranslateText(text, __FILE__, __LINE__)); };
  ComPtr<YzIXmlElement> first;
  if (state.connected) {
    const std::u16string user = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                                u"client.BookmarkV3-Pass3UserName");
    std::u16string line = tr(u"%s をログアウト(&O)");
    if (const std::size_t at = line.find(u"%s"); at != std::u16string::npos) line.replace(at, 2, user);
    first = Append(menu, nullptr, line);
    if (first) first->SetTextByName(u"event", u"OmbrixPass.Logout");
  } else {
    first = Append(menu, nullptr, tr(u"ログイン(&L)..."));
    if (first) first->SetTextByName(u"event", u"OmbrixPass.Login");
  }
  if (first && state.merging) first->SetBoolByName(u"enabled", false);
  Append(menu, nullptr, u"-");
  if (auto create = Append(menu, nullptr, tr(u"新規アカウント作成(&C)...")))
    create->SetTextByName(u"event", u"OmbrixPass.NewAccount");
  if (!state.connected) return;
  if (auto edit = Append(menu, nullptr, tr(u"アカウントを編集(&E)..."))) edit->SetTextByName(u"event", u"OmbrixPass.EditAccount");
}

void RegisterAccountSyncMenu() { client::SetAccountSyncItemsBuilder(&BuildAccountSyncMenu); }

}  // namespace bookmark
