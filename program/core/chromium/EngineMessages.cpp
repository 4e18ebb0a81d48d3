// The UI-thread steps of the engine link's own messages: a new tab's answer, the main frame's
// load, the address and the title of a page, and the messages held for browsers that do not
// yet know their engine tab.
#include "ChromiumEngine.h"
#include "IpcToken.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

using namespace engine_protocol;

void ChromiumEngine::HoldForUnboundBrowser(const std::string& name, std::shared_ptr<const EnginePayload> message) {
  if (browsers_.AnyWaiting()) router_.Hold(name, std::move(message));
}

// --- the UI-thread steps of the link's own messages ---

void ChromiumEngine::OnNewTabAck(const NewTabAckPayload& ack) {
  ChromiumBrowser* browser = browsers_.FindByKey(ack.request_id);
  std::shared_ptr<EngineChannel> channel = processHost_.GetChannelOf(browser);
  if (!browser || !browsers_.HasRequest(ack.request_id)) {
    // No browser waits for this engine tab any more.
    TabCommand close;
    close.tab_id = ack.tab_id;
    channel->Send("CloseTab", close);
    return;
  }
  browsers_.DropRequest(ack.request_id);
  ComPtr<ChromiumBrowser> keep(browser);
  browsers_.Bind(browser, ack.tab_id);
  browser->UpdateSecurity();
  commands_.FlushPending(browser);
  if (GetEngineIndex(processHost_.GetIpcTokenOf(browser)) != 1) commands_.SetActiveTab(browser);
  // Messages for this tab that overtook the acknowledgement wait in the held list; they are
  // this tab's news and must not wait for an unrelated adoption.
  router_.RunHeld();
}

void ChromiumEngine::OnLoadCompletedMainFrame(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* loaded = dynamic_cast<const TabIdPayload*>(message.get());
  if (!loaded || loaded->tab_id == 0) return;
  ComPtr<ChromiumBrowser> browser = browsers_.FindByTabId(loaded->tab_id);
  if (!browser) return;
  browser->OnLoadCompletedMainFrame();
}

namespace {
bool IsBlank(const std::u16string& text) { return text.empty() || text == u"about:blank"; }
}  // namespace

void ChromiumEngine::FireBrowserChanged(ChromiumBrowser* browser, const char16_t* subEvent, const std::u16string& uri,
                                        const std::u16string& title) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"event", subEvent);
  parameters->SetValue(u"frame-no", tw::Utf8ToUtf16(std::to_string(GetEngineIndex(processHost_.GetIpcTokenOf(browser)))).c_str());
  parameters->SetValue(u"browser-id", browser->GetText(u"browser-id").c_str());
  parameters->SetValue(u"uri", uri.c_str());
  parameters->SetValue(u"title", title.c_str());
  events->FireEventNow(u"Browser.Changed", parameters.Get(), nullptr);
}

void ChromiumEngine::OnURLChanged(const std::string& name, const std::shared_ptr<const EnginePayload>& message) {
  auto* changed = dynamic_cast<const URLChangedPayload*>(message.get());
  if (!changed) return;
  ComPtr<ChromiumBrowser> browser = FindBrowserOrHold(changed->tab_id, name, message);
  if (!browser) return;
  if (!browser->HasLoadedPage() && IsBlank(changed->url)) return;
  browser->SetText(u"uri", changed->url);
  browser->SetText(u"navigating-uri", changed->url);
  browser->OnSecurityStatusChanged(changed->security_status);
  browser->OnUriChanged(changed->url);
  FireBrowserChanged(browser.Get(), u"SetURI", changed->url, browser->GetText(u"title"));
}

void ChromiumEngine::OnTitleChanged(const std::string& name, const std::shared_ptr<const EnginePayload>& message) {
  auto* changed = dynamic_cast<const TitleChangedPayload*>(message.get());
  if (!changed) return;
  ComPtr<ChromiumBrowser> browser = FindBrowserOrHold(changed->tab_id, name, message);
  if (!browser) return;
  if (!browser->HasLoadedPage() && IsBlank(changed->title)) return;
  browser->SetText(u"title", changed->title);
  FireBrowserChanged(browser.Get(), u"SetTitle", browser->GetText(u"uri"), changed->title);
}
