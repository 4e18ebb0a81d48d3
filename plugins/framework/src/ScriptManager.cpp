#include "framework/ScriptManager.h"

#include <charconv>
#include <map>
#include <memory>
#include <mutex>

#include "framework/ServiceCoreWrap.h"
#include "framework/ValueWrappers.h"
#include "platform/com/object.h"
#include "platform/crypt.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

// Standard event 11, "Browser.ExecuteJavascript".
constexpr INT kScriptResultEvent = 11;

// What the result listener shares with its manager: the listener may still be called after the
// manager has gone (a delivery already queued to the UI thread), so it holds this, never the
// manager.
struct TScriptResults {
  TScriptResults() : stored(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~TScriptResults() {
    if (stored) CloseHandle(stored);
  }
  TScriptResults(const TScriptResults&) = delete;
  TScriptResults& operator=(const TScriptResults&) = delete;

  std::u16string browserId;
  std::u16string guid;
  std::mutex lock;
  std::map<std::u16string, std::u16string> values;
  // Set by every result taken in, from whichever thread delivers it: it wakes the wait.
  const HANDLE stored;

  void Take(YzIEvent* event);
  bool Find(const std::u16string& scriptId, std::u16string& result) {
    std::lock_guard guard(lock);
    auto found = values.find(scriptId);
    if (found == values.end()) return false;
    result = found->second;
    return true;
  }
};

void TScriptResults::Take(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || browserId.empty() || guid.empty()) return;
  ComPtr<IYzIStringDictionaryWrap> read = WrapStringDictionary(parameters.Get());
  if (!read || tw::WideCompareNoCase(read->GetValue(u"event"), u"Result") != 0 ||
      tw::WideCompareNoCase(read->GetValue(u"browser-id"), browserId) != 0)
    return;
  // A script of this manager starts with its GUID.
  const std::u16string scriptId = read->GetValue(u"script-id");
  const std::size_t n = std::min(scriptId.size(), guid.size());
  if (scriptId.empty() || tw::WideCompareNoCase(std::u16string_view(scriptId).substr(0, n), std::u16string_view(guid).substr(0, n)) != 0)
    return;
  {
    std::lock_guard guard(lock);
    values[scriptId] = read->GetValue(u"result");
  }
  if (stored) SetEvent(stored);
}

std::u16string NewGuidText() {
  GUID guid{};
  WCHAR text[40] = {};
  if (FAILED(CoCreateGuid(&guid)) || !StringFromGUID2(guid, text, 40)) return {};
  return text;
}

class TWebkitScriptManagerImpl final : public tw::ComObject<TWebkitScriptManagerImpl, IWebkitScriptManager> {
 public:
  TWebkitScriptManagerImpl(IServiceCoreWrap* serviceCore, YzIBrowser* browser, bool unblockScript)
      : serviceCore_(serviceCore), browser_(browser), unblockScript_(unblockScript) {
    results_->browserId = serviceCore_->GetBrowserProperty(u"browser-id", browser);
    std::shared_ptr<TScriptResults> results = results_;
    serviceCore_->AddStandardEventHandler(
        false, kScriptResultEvent, listener_.Put(), false,
        [results](const std::u16string&, YzIEvent* event) { results->Take(event); });
    results_->guid = NewGuidText();
  }
  ~TWebkitScriptManagerImpl() override { serviceCore_->RemoveStandardEventListener(kScriptResultEvent, listener_.Get()); }

  STDMETHODIMP_(bool) ExecuteScriptNoMessages(const std::u16string& code, std::u16string& result) override {
    return Run(code, result, false);
  }
  STDMETHODIMP_(bool) ExecuteScript(const std::u16string& code, std::u16string& result) override {
    return Run(code, result, true);
  }
  STDMETHODIMP_(void) PostScript(const std::u16string& code) override {
    serviceCore_->ExecuteJavascript(browser_.Get(), code.c_str(), u"", unblockScript_);
  }
  STDMETHODIMP_(std::u16string) ExecuteScriptText(const std::u16string& code) override {
    std::u16string result;
    return ExecuteScript(code, result) ? result : std::u16string();
  }
  STDMETHODIMP_(double) ExecuteScriptFloat(const std::u16string& code) override {
    std::u16string text;
    if (!ExecuteScript(code, text)) return 0;
    const std::string bytes = tw::Utf16ToUtf8(text);
    double value = 0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    return error == std::errc() && end == bytes.data() + bytes.size() ? value : 0;
  }

 private:
  bool Run(const std::u16string& code, std::u16string& result, bool handleMessages);

  const ComPtr<IServiceCoreWrap> serviceCore_;
  const ComPtr<YzIBrowser> browser_;
  const bool unblockScript_;
  const std::shared_ptr<TScriptResults> results_ = std::make_shared<TScriptResults>();
  ComPtr<YzIEventListener> listener_;
  unsigned seqNo_ = 0;
};

// A result that comes after the wait gave up stays in the map and is never handed out.
bool TWebkitScriptManagerImpl::Run(const std::u16string& code, std::u16string& result, bool handleMessages) {
  result.clear();
  const std::u16string scriptId = results_->guid + u"_" + tw::Utf8ToUtf16(std::to_string(++seqNo_));
  serviceCore_->ExecuteJavascript(browser_.Get(), code.c_str(), scriptId.c_str(), unblockScript_);
  const DWORD started = GetTickCount();
  for (;;) {
    if (handleMessages) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    if (serviceCore_->GetFinalizing()) return false;
    if (results_->Find(scriptId, result)) return true;
    const DWORD waited = GetTickCount() - started;
    if (waited > kScriptResultWaitMs) return false;
    // Until a result is taken in, a message comes or the bound has passed, on the platform's
    // clock: a wait that wakes for what it waits for instead of looking every millisecond.
    const DWORD left = kScriptResultWaitMs + 1 - waited;
    if (handleMessages) {
      MsgWaitForMultipleObjects(results_->stored ? 1 : 0, &results_->stored, FALSE, left, QS_ALLINPUT);
    } else if (results_->stored) {
      WaitForSingleObject(results_->stored, left);
    } else {
      Sleep(left);
    }
  }
}

}  // namespace

ComPtr<IWebkitScriptManager> CreateWebkitScriptManager(IServiceCoreWrap* serviceCore, YzIBrowser* browser,
                                                       bool unblockScript) {
  if (!serviceCore) return {};
  return ComPtr<IWebkitScriptManager>(TWebkitScriptManagerImpl::Make(serviceCore, browser, unblockScript));
}
