#include "ConfirmDialogPlugin.h"

#include <string>

#include "ClientSettings.h"
#include "ServiceParts.h"
#include "core_library/CallableAdapters.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/HResultGuard.h"
#include "core_library/MessageBoxes.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"

namespace client {

namespace {

#define TR(text) TranslateText(text, "ConfirmDialogPlugin.cpp", __LINE__)

// A storage value that is a YzIVariant boolean; anything else counts as false.
bool StorageFlag(YzIDictionary* storage, const char16_t* key) {
  UnknownPtr value;
  if (!storage || FAILED(storage->GetValue(key, value.Put())) || !value) return false;
  ComPtr<YzIVariant> variant = value.As<YzIVariant>();
  bool isBool = false, flag = false;
  if (!variant || FAILED(variant->IsBool(&isBool)) || !isBool) return false;
  return SUCCEEDED(variant->GetBool(&flag, false)) && flag;
}

// A browser property that is a boolean: a YzIVariant, or the text "true".
bool BrowserFlag(YzIBrowser* browser, const char16_t* name) {
  UnknownPtr value;
  if (!browser || FAILED(browser->GetProperty(name, value.Put())) || !value) return false;
  if (ComPtr<YzIVariant> variant = value.As<YzIVariant>()) {
    bool flag = false;
    return SUCCEEDED(variant->GetBool(&flag, false)) && flag;
  }
  if (ComPtr<YzIString> text = value.As<YzIString>()) return GetStdStringFromInterface(text.Get(), u"") == u"true";
  return false;
}

// Any page of the tab model downloading a file. Every page is visited, so that a page that
// cannot answer does not hide a later one.
bool AnyBrowserDownloading(YzITabManager* tabs) {
  INT count = 0;
  tabs->GetTabCount(&count);
  bool downloading = false;
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    ComPtr<YzIBrowser> browser;
    if (FAILED(tabs->GetTabAt(i, tab.Put())) || !tab || FAILED(tab->GetBrowser(browser.Put())) || !browser) continue;
    if (BrowserFlag(browser.Get(), u"downloading")) downloading = true;
  }
  return downloading;
}

class ConfirmDialogPlugin final : public tw::ComObject<ConfirmDialogPlugin, CorePluginPart> {
 public:
  ConfirmDialogPlugin() : subscriptions_(EventSubscriptions::Make()) {
    ComPtr<YzIEventListener> listener = ComPtr<YzIEventListener>::Adopt(
        MakeEventListener([](LPCWSTR, YzIEvent* event) { return GuardHResult([&] { return ConfirmClosing(event); }); }));
    if (subscriptions_) subscriptions_->Add(u"Client.Closing", listener.Get(), 0);
  }
  STDMETHODIMP GetGUID(YzIString** guid) override { return HandOutText(guid, u"{FFF26D0C-54B8-4EF1-8C30-4A5721D4BCC6}"); }

 private:
  ~ConfirmDialogPlugin() override {
    if (subscriptions_) subscriptions_->RemoveAll();
  }
  ComPtr<EventSubscriptions> subscriptions_;
};

}  // namespace

HRESULT ConfirmClosing(YzIEvent* event) {
  if (DictionaryText(EventParameters(event).Get(), u"timing") != u"before") return S_OK;
  ComPtr<YzIDictionary> storage;
  if (auto global = ServiceByName<YzIGlobalStorageService>("GlobalStorageService")) {
    if (FAILED(global->GetStorage(storage.Put()))) storage.Reset();
  }
  const bool endingSession = StorageFlag(storage.Get(), u"system.endsession");
  const bool restarting = StorageFlag(storage.Get(), u"system.restart");

  // The pages are reached through the tab model: the browser manager lists none itself.
  auto browsers = PluginByName<YzIBrowserManager>("BrowserManager");
  auto tabs = PluginByName<YzITabManager>("TabManager");
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!browsers || !tabs || !properties) return E_FAIL;
  const bool confirmDownloading = ReadSettingFlag(properties.Get(), u"client.StdActions-ConfirmDownloading", true);
  const bool confirmClose = ReadSettingFlag(properties.Get(), u"client.ClientSetting-ConfirmClose", false);

  auto ask = [](const char16_t* question, UINT type) {
    const CStringW text = ExpandAppPlaceholders(question);
    return ShowMessageBox(text, type, 0, nullptr, 0, nullptr);
  };
  if (confirmDownloading && AnyBrowserDownloading(tabs.Get())) {
    // A session end or a restart still loses the downloads: the question stands.
    if (ask(TR(u"ファイルをダウンロード中です。\n{appdisp} を終了するとダウンロードはキャンセルされます。\n\n{appdisp} を終了しますか?"),
            MB_YESNO | MB_ICONWARNING) == IDNO && event)
      event->AddResult(u"canceled");
    return S_OK;
  }
  if (confirmClose && !endingSession && !restarting) {
    if (ask(TR(u"{appdisp} を終了しますか？"), MB_YESNO) == IDNO && event) event->AddResult(u"canceled");
  }
  return S_OK;
}

}  // namespace client

IUnknown* CreateConfirmDialogPlugin() { return static_cast<YzIPlugin*>(client::ConfirmDialogPlugin::Make().Detach()); }
