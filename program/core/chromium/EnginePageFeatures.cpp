// The page features the engine reports besides navigation and tabs: feeds, search engines
// offered by a page, clicks on headline links and the results of asynchronous scripts. UI
// thread, from the dispatch of queued messages.
#include "ChromiumEngine.h"
#include "core_library/ServiceLookup.h"
#include "platform/utf16.h"
#include "core_library/ValueObjects.h"

using namespace engine_protocol;

namespace {

void FireNowWith(LPCWSTR name, std::initializer_list<std::pair<LPCWSTR, std::u16string>> values) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  for (const auto& [key, value] : values) parameters->SetValue(key, value.c_str());
  events->FireEventNow(name, parameters.Get(), nullptr);
}

}  // namespace

void ChromiumEngine::RegisterPageFeatureHandlers() {
  router_.SetHandler("RSSFeedFound", [this](const std::string& name, const std::shared_ptr<const EnginePayload>& message) {
    auto* found = PayloadAs<RSSFeedFoundPayload>(message);
    if (!found) return;
    ComPtr<ChromiumBrowser> browser = FindBrowserOrHold(found->tab_id, name, message);
    if (!browser) return;
    browser->OnFeedsFound(found->feeds);
    FireNowWith(u"ChromiumEngine.OnFeedFound", {{u"browser-id", browser->GetText(u"browser-id")}});
  });
  router_.SetHandler("FaviconChanged", [this](const std::string& name, const std::shared_ptr<const EnginePayload>& message) {
    auto* changed = PayloadAs<FaviconChangedPayload>(message);
    if (!changed) return;
    ComPtr<ChromiumBrowser> browser = FindBrowserOrHold(changed->tab_id, name, message);
    if (!browser) return;
    // A page without an address has no icon to link.
    const std::u16string page = browser->GetText(u"uri");
    if (!page.empty()) browser->OnFaviconChanged(page, changed->favicon_uri);
  });
  router_.SetHandler("AddOpenSearch", [](const std::string&, const std::shared_ptr<const EnginePayload>& message) {
    auto* offered = PayloadAs<AddOpenSearchPayload>(message);
    // Asking for SearchManager makes it, so that its listener exists before the event.
    if (!offered || offered->uri.empty() || !PluginByName<IUnknown>("SearchManager")) return;
    FireNowWith(u"SearchManagerHelper.AddOpenSearch", {{u"name", offered->name},
                                                       {u"uri", tw::Utf8ToUtf16(offered->uri)},
                                                       {u"icon", tw::Utf8ToUtf16(offered->icon)}});
  });
  router_.SetHandler("SendHeadlineParams", [this](const std::string&, const std::shared_ptr<const EnginePayload>& message) {
    auto* clicked = PayloadAs<SendHeadlineParamsPayload>(message);
    if (!clicked) return;
    ComPtr<ChromiumBrowser> browser = FindBoundBrowser(clicked->tab_id);
    if (!browser) return;
    FireNowWith(u"Headline.LinkClick",
                {{u"uri", clicked->uri}, {u"link-uri", clicked->link_uri}, {u"browser-id", browser->GetText(u"browser-id")}});
  });
  router_.SetHandler("ExecuteJavascriptAsyncResult", [this](const std::string&, const std::shared_ptr<const EnginePayload>& message) {
    auto* result = PayloadAs<ExecuteJavascriptAsyncResultPayload>(message);
    if (!result) return;
    ComPtr<ChromiumBrowser> browser = FindBoundBrowser(result->tab_id);
    if (!browser) return;
    FireNowWith(u"Browser.ExecuteJavascript", {{u"event", u"Result"},
                                               {u"browser-id", browser->GetText(u"browser-id")},
                                               {u"result", result->result},
                                               {u"script-id", result->script_id}});
  });
}
