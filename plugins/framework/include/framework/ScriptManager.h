// Running a script in a page of the Chromium engine and waiting for its result: each script is
// sent with an id of its manager, and the result event of the browser that carries that id ends
// the wait, which lasts at most 2500 ms and ends at once when the framework is finalizing.
// Made and used on the UI thread.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"

class IServiceCoreWrap;

class IWebkitScriptManager : public IUnknown {
 public:
  // Waits without handling messages: only a result delivered while the command was sent, or one
  // another thread stores, is seen.
  STDMETHOD_(bool, ExecuteScriptNoMessages)(const std::u16string& code, std::u16string& result) = 0;
  // Waits handling the calling thread's messages, through which the result arrives.
  STDMETHOD_(bool, ExecuteScript)(const std::u16string& code, std::u16string& result) = 0;
  // Sends the script without an id: no result comes back.
  STDMETHOD_(void, PostScript)(const std::u16string& code) = 0;
  STDMETHOD_(std::u16string, ExecuteScriptText)(const std::u16string& code) = 0;
  // The result as a number ('.' as decimal separator); 0 when the script failed or gave none.
  STDMETHOD_(double, ExecuteScriptFloat)(const std::u16string& code) = 0;
};
TW_DECLARE_INTERFACE_ID(IWebkitScriptManager, "E8272DAE-45ED-4255-A6F1-DB53AB3A955C")

// The longest wait for a result.
inline constexpr DWORD kScriptResultWaitMs = 2500;

ComPtr<IWebkitScriptManager> CreateWebkitScriptManager(IServiceCoreWrap* serviceCore, YzIBrowser* browser,
                                                       bool unblockScript);
