// How a Trident page hands a navigation to its WebBrowser control: "about:home" becomes the
// home page, a "javascript:" address runs as script in the page instead of loading, and a
// control busy with the previous request is asked again. Called on the thread of the control;
// borrows the control and owns nothing.
#pragma once

#include <functional>
#include <string>

#include "platform/web.h"

// The page's script entry (the document window's execScript in "JScript").
using RunPageScript = std::function<HRESULT(const std::u16string& script)>;

struct TridentNavigationRequest {
  std::u16string address;
  // A post with neither headers nor data is sent as a plain navigation.
  bool post = false;
  std::u16string headers;
  std::string postData;
};

// The address a navigation goes to: "about:home" is never loaded as such.
std::u16string ResolveHomeAddress(const std::u16string& address, const std::u16string& homePage);

// Runs a "javascript:" address as script: percent-decoded first when it holds "%", the text as
// it is when the decoded form is no script or when nothing is escaped. True when a script ran,
// which ends the navigation; false for any other address and when the script failed.
bool RunJavaScriptAddress(const std::u16string& address, const RunPageScript& runScript);

// Navigate, or Navigate2 with the post data and headers, retried every 100 ms while the control
// answers that it is busy, 150 calls at most. The last answer.
HRESULT NavigateControl(IWebBrowser2* control, const TridentNavigationRequest& request);
