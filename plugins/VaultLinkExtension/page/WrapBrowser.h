// One view of the page in the active tab, whichever engine shows it: the WebBrowser control and
// its document reached in-process through their automation interfaces (Trident), or the
// Chromium engine reached only by scripts run in the page through the core. The views are
// short-lived reference-counted objects, one implementation per engine; coordinates handed out
// are screen pixels of the browser window (the page zoom, and for Trident the screen DPI,
// applied). UI thread only: the Trident objects belong to its apartment and the Chromium script
// waits handle its messages (so they may re-enter).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "platform/com/automation.h"
#include "platform/base.h"

class IServiceCoreWrap;
class IWebBrowser2;
class IWebkitScriptManager;
class YzIBrowser;

// Which extra members a Chromium element snapshot carries (bits 0 to 3); Trident ignores it.
enum TWrapBrowserElementCacheOptionFlag : unsigned {
  coIncludeParent = 1u << 0,
  coIncludeInnerHTML = 1u << 1,
  coIncludeOuterHTML = 1u << 2,
  coIncludeBoundingClientRect = 1u << 3,
};
using TWrapBrowserElementCacheOption = unsigned;

class IWrapBrowser;
class IWrapBrowserDocument;
class IWrapBrowserElement;
class IWrapBrowserElementCollection;

class IWrapBrowserWindow : public IUnknown {
 public:
  STDMETHOD_(HWND, GetWindowHandle)() = 0;
  // The Chromium view when the core reports a Chromium browser, else the Trident view over the
  // browser's IWebBrowser2; null when there is neither.
  STDMETHOD_(ComPtr<IWrapBrowser>, GetBrowser)() = 0;
};
TW_DECLARE_INTERFACE_ID(IWrapBrowserWindow, "13D4C3FB-81AC-42DA-A6E2-79C505F7D1DD")

class IWrapBrowser : public IUnknown {
 public:
  STDMETHOD_(ComPtr<IWrapBrowserDocument>, GetDocument)(TWrapBrowserElementCacheOption option) = 0;
  STDMETHOD_(bool, IsBusy)() = 0;
  // Percent; 100 when it cannot be read.
  STDMETHOD_(int, GetZoom)() = 0;
  STDMETHOD_(bool, IsTrident)() = 0;
  STDMETHOD_(bool, IsChromium)() = 0;
};
TW_DECLARE_INTERFACE_ID(IWrapBrowser, "BABF278D-1B67-47B6-8E21-FD206D634D0A")

// Handed out only by GetDocument; the identifier is the module's own, never asked for.
class IWrapBrowserDocument : public IUnknown {
 public:
  STDMETHOD_(int, GetDocumentMode)() = 0;
  STDMETHOD_(std::u16string, GetCompatMode)() = 0;
  // The element whose scroll moves the page; the viewport element on both engines.
  STDMETHOD_(ComPtr<IWrapBrowserElement>, GetScrollingElement)() = 0;
  // The documentElement in standards mode ("CSS1Compat"), else the body.
  STDMETHOD_(ComPtr<IWrapBrowserElement>, GetViewportElement)() = 0;
  STDMETHOD_(std::u16string, GetURL)() = 0;
  STDMETHOD_(ComPtr<IWrapBrowserElementCollection>, GetElementsByTagName)(const std::u16string& tag,
                                                                          TWrapBrowserElementCacheOption option) = 0;
  STDMETHOD_(ComPtr<IWrapBrowserElement>, ElementFromPoint)(int x, int y, TWrapBrowserElementCacheOption option) = 0;
  STDMETHOD_(ComPtr<IWrapBrowserElementCollection>, ElementsFromPoints)(const std::vector<POINT>& points,
                                                                        TWrapBrowserElementCacheOption option) = 0;
  STDMETHOD_(ComPtr<IWrapBrowserElement>, CreateElement)(const std::u16string& tag,
                                                         TWrapBrowserElementCacheOption option) = 0;
  STDMETHOD_(void, ClearCache)() = 0;
  STDMETHOD_(bool, IsDirectAccess)() = 0;
  // Sends the script without waiting.
  STDMETHOD_(void, ExecuteScript)(const std::u16string& script) = 0;
  // The script's value as text, waiting at most 2500 ms while messages are handled; false and
  // an empty text when none came.
  STDMETHOD_(bool, EvaluateScript)(const std::u16string& script, std::u16string& result) = 0;
};
TW_DECLARE_INTERFACE_ID(IWrapBrowserDocument, "A9BA2801-AA79-4A40-88CB-B89842076AB0")

class IWrapBrowserElement : public IUnknown {
 public:
  STDMETHOD_(int, GetScrollTop)() = 0;
  STDMETHOD_(int, GetScrollLeft)() = 0;
  STDMETHOD_(int, GetScrollWidth)() = 0;
  STDMETHOD_(int, GetScrollHeight)() = 0;
  STDMETHOD_(int, GetClientTop)() = 0;
  STDMETHOD_(int, GetClientLeft)() = 0;
  STDMETHOD_(int, GetClientWidth)() = 0;
  STDMETHOD_(int, GetClientHeight)() = 0;
  STDMETHOD_(std::u16string, GetTagName)() = 0;
  STDMETHOD_(std::u16string, GetClassName)() = 0;
  STDMETHOD_(std::u16string, GetId)() = 0;
  STDMETHOD_(ComPtr<IWrapBrowserElement>, GetParentElement)() = 0;
  STDMETHOD_(std::u16string, GetInnerHTML)() = 0;
  STDMETHOD_(std::u16string, GetOuterHTML)() = 0;
  STDMETHOD_(void, SetScrollTop)(int value) = 0;
  STDMETHOD_(void, SetScrollLeft)(int value) = 0;
  STDMETHOD_(void, SetClassName)(const std::u16string& value) = 0;
  STDMETHOD_(void, SetInnerHTML)(const std::u16string& value) = 0;
  STDMETHOD_(void, SetOuterHTML)(const std::u16string& value) = 0;
  // Unscaled page coordinates; an empty rectangle when unknown.
  STDMETHOD_(RECT, GetBoundingClientRect)() = 0;
  STDMETHOD_(void, AppendChild)(IWrapBrowserElement* element) = 0;
  STDMETHOD_(void, Refresh)() = 0;
};
TW_DECLARE_INTERFACE_ID(IWrapBrowserElement, "329E5647-B656-4551-8B88-69D541B0C940")

class IWrapBrowserElementCollection : public IUnknown {
 public:
  STDMETHOD_(int, GetCount)() = 0;
  // Null outside 0 to count - 1 and for an empty entry.
  STDMETHOD_(ComPtr<IWrapBrowserElement>, GetItem)(int index) = 0;
};
TW_DECLARE_INTERFACE_ID(IWrapBrowserElementCollection, "0356D517-A0CD-4487-ADCD-DB87C91EE1C6")

class IWrapBrowserTridentElement : public IUnknown {
 public:
  // The DOM element (its IDispatch); null for none.
  STDMETHOD_(ComPtr<IDispatch>, GetElement)() = 0;
};
TW_DECLARE_INTERFACE_ID(IWrapBrowserTridentElement, "ABE39997-AFE8-488A-8683-1D07DDB670A0")

class IWrapBrowserWebkitElement : public IUnknown {
 public:
  // The script expression that names the element in the page: window["guid"].
  STDMETHOD_(std::u16string, GetElementExpression)() = 0;
};
TW_DECLARE_INTERFACE_ID(IWrapBrowserWebkitElement, "1ADDB6A7-C88E-4482-8345-CE89B776C256")

// A script error inside the page: the "[ERROR] ..." text the element script gave.
class EWrapBrowserWebkitElementJsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The element script gave no object.
class EWrapBrowserWebkitElementJsEmptyResultError : public std::runtime_error {
 public:
  EWrapBrowserWebkitElementJsEmptyResultError() : std::runtime_error("empty") {}
};

// The window view of the active tab's browser; null when there is none. `unblockScript` goes
// with every script run (the core's "force-enable-script").
ComPtr<IWrapBrowserWindow> CreateActiveBrowserWindow(IServiceCoreWrap* serviceCore, bool unblockScript);

// The two engines' views on their own, for a browser already at hand.
ComPtr<IWrapBrowser> CreateTridentBrowser(IWebBrowser2* webBrowser);
ComPtr<IWrapBrowser> CreateWebkitBrowser(IServiceCoreWrap* serviceCore, YzIBrowser* browser, bool unblockScript);
