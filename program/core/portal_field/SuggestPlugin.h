// The built-in plug-in "SuggestPlugin": fetches web search suggestions for a keyword from the
// endpoint of `client.Suggest-Request` (command "GetSuggestList"), one suggestion a line of the
// reply, and drives the one suggestion window of the process for another component's edit
// ("Update", "Show", "Hide", "Toggle"). The fetch blocks its caller and may run on any thread;
// the window is the UI thread's, and a call from another thread hands its changes of the
// window's state to the UI thread. Owns the window.
#pragma once

#include <optional>
#include <string>

#include "ServiceParts.h"
#include "SuggestWindow.h"
#include "core_library/YzIPlugin.h"
#include "platform/com/object.h"

namespace portal_field {

class SuggestPlugin final : public tw::ComObject<SuggestPlugin, CorePluginPart, YzIRunnablePlugin> {
 public:
  static constexpr int kTries = 4;
  static constexpr DWORD kRetryPause = 10;

  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP Run(YzIStringDictionary* arguments, IUnknown** result) override;

  // S_FALSE with an empty dictionary while suggestions are off or another engine is the
  // default; the request's failure after the tries, result untouched.
  static HRESULT GetSuggestList(const std::u16string& keyword, YzIStringDictionary** result);
  // The template with its first "%s" replaced by the escaped keyword and each "%%" by "%";
  // every other "%" stays as it is.
  static std::u16string BuildRequestAddress(const std::u16string& pattern, const std::u16string& keyword);
  // The list GetSuggestList answers for a reply's body (up to its first NUL), read as UTF-8 or in
  // the ANSI code page: "count" and the suggestions "item-0"..., one a line of the reply.
  static HRESULT ReadSuggestReply(const char* bytes, bool utf8, YzIStringDictionary** result);

  SuggestWindow* Window() const { return window_.Get(); }

 private:
  friend ComObject;
  SuggestPlugin();
  ~SuggestPlugin() override;
  void ApplyCommonArguments(const std::u16string& mode, const std::u16string& edit, std::optional<bool> shortcut);

  DWORD uiThread_;  // the thread the plug-in was made on, the window's
  ComPtr<SuggestWindow> window_ = SuggestWindow::Make();
};

}  // namespace portal_field

IUnknown* CreateSuggestPlugin();
