// What a host of the WebBrowser control offers it beside the ambient properties: the command
// target through which the control asks whether to show its script-error and message dialogs,
// and the external UI handler's dispatch form. Declared in their Windows slot order and under
// their Windows ids.
#pragma once

#include "platform/web.h"

struct OLECMD {
  ULONG cmdID;
  DWORD cmdf;
};
struct OLECMDTEXT {
  DWORD cmdtextf;
  ULONG cwActual;
  ULONG cwBuf;
  WCHAR rgwz[1];
};

class IOleCommandTarget : public IUnknown {
 public:
  STDMETHOD(QueryStatus)(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) = 0;
  STDMETHOD(Exec)(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) = 0;
};
TW_DECLARE_INTERFACE_ID(IOleCommandTarget, "B722BCCB-4E68-101B-A2BC-00AA00404770")

#define OLECMDERR_E_UNKNOWNGROUP ((HRESULT)0x80040104L)

// The document's own commands (its command target's group): caret browsing, a toggle latched
// while it is on.
inline constexpr GUID CGID_MSHTML = tw::GuidFromText("DE4BA900-59CA-11CF-9592-444553540000");
inline constexpr DWORD IDM_CARETBROWSINGMODE = 2436;

// The command group of the control's questions to its host.
inline constexpr GUID CGID_DocHostCommandHandler = tw::GuidFromText("F38BC242-B950-11D1-8918-00C04FC2C836");

// The external UI handler in its automation form (the ATL host's IDocHostUIHandlerDispatch).
class IDocHostUIHandlerDispatch : public IDispatch {
 public:
  STDMETHOD(ShowContextMenu)(DWORD id, DWORD x, DWORD y, IUnknown* commandTarget, IDispatch* object,
                             HRESULT* result) = 0;
  STDMETHOD(GetHostInfo)(DWORD* flags, DWORD* doubleClick) = 0;
  STDMETHOD(ShowUI)(DWORD id, IUnknown* activeObject, IUnknown* commandTarget, IUnknown* frame, IUnknown* document,
                    HRESULT* result) = 0;
  STDMETHOD(HideUI)() = 0;
  STDMETHOD(UpdateUI)() = 0;
  STDMETHOD(EnableModeless)(VARIANT_BOOL enable) = 0;
  STDMETHOD(OnDocWindowActivate)(VARIANT_BOOL activate) = 0;
  STDMETHOD(OnFrameWindowActivate)(VARIANT_BOOL activate) = 0;
  STDMETHOD(ResizeBorder)(LONG left, LONG top, LONG right, LONG bottom, IUnknown* window, VARIANT_BOOL frame) = 0;
  STDMETHOD(TranslateAccelerator)(DWORD_PTR window, DWORD message, DWORD_PTR wParam, DWORD_PTR lParam, BSTR group,
                                  DWORD command, HRESULT* result) = 0;
  STDMETHOD(GetOptionKeyPath)(BSTR* key, DWORD reserved) = 0;
  STDMETHOD(GetDropTarget)(IUnknown* dropTarget, IUnknown** replacement) = 0;
  STDMETHOD(GetExternal)(IDispatch** external) = 0;
  STDMETHOD(TranslateUrl)(DWORD translation, BSTR address, BSTR* translated) = 0;
  STDMETHOD(FilterDataObject)(IUnknown* data, IUnknown** filtered) = 0;
};
TW_DECLARE_INTERFACE_ID(IDocHostUIHandlerDispatch, "425B5AF0-65F1-11D1-9611-0000F81E0D0D")

// The window an OLE object draws in.
class IOleWindow : public IUnknown {
 public:
  STDMETHOD(GetWindow)(HWND* window) = 0;
  STDMETHOD(ContextSensitiveHelp)(BOOL enterMode) = 0;
};
TW_DECLARE_INTERFACE_ID(IOleWindow, "00000114-0000-0000-C000-000000000046")

// The command group of the document view's own commands: 53 adds the registered menu extensions
// to a context menu (in: the menu as VT_INT_PTR, the kind as VT_I4), 27 answers the encoding menu
// (out: VT_INT_PTR).
inline constexpr GUID CGID_ShellDocView = tw::GuidFromText("000214D1-0000-0000-C000-000000000046");
enum : DWORD {
  SHDVID_GETMIMECSETMENU = 27,
  SHDVID_ADDMENUEXTENSIONS = 53,
};

// What a right click lies on, as the control tells its host's ShowContextMenu.
enum : DWORD {
  CONTEXT_MENU_DEFAULT = 0,
  CONTEXT_MENU_IMAGE = 1,
  CONTEXT_MENU_CONTROL = 2,
  CONTEXT_MENU_TABLE = 3,
  CONTEXT_MENU_TEXTSELECT = 4,
  CONTEXT_MENU_ANCHOR = 5,
  CONTEXT_MENU_UNKNOWN = 6,
  CONTEXT_MENU_VSCROLL = 9,
  CONTEXT_MENU_HSCROLL = 10,
};

// The command ids of the control's own context-menu items; the control carries each out as a
// WM_COMMAND sent to its page window.
enum : UINT {
  IDM_COPY = 15,
  IDM_CUT = 16,
  IDM_DELETE = 17,
  IDM_PASTE = 26,
  IDM_PRINT = 27,
  IDM_PROPERTIES = 28,
  IDM_SELECTALL = 31,
  IDM_UNDO = 43,
  IDM_FOLLOWLINKC = 2136,
  IDM_FOLLOWLINKN = 2137,
  IDM_VIEWSOURCE = 2139,
  IDM_ADDFAVORITES = 2261,
  IDM_COPYSHORTCUT = 2262,
  IDM_SAVEBACKGROUND = 2263,
  IDM_COPYBACKGROUND = 2264,
  IDM_SETWALLPAPER = 2265,
  IDM_CREATESHORTCUT = 2266,
  IDM_SAVETARGET = 2268,
  IDM_SHOWPICTURE = 2269,
  IDM_SAVEPICTURE = 2270,
  IDM_PRINTTARGET = 2273,
  IDM_SETDESKTOPITEM = 2278,
  IDM_GOBACKWARD = 2282,
  IDM_GOFORWARD = 2283,
  IDM_EMAILPICTURE = 2288,
  IDM_PRINTPICTURE = 2289,
  IDM_LANGUAGE = 2292,
};

// The menu resource that holds the control's context menus.
inline constexpr UINT kWebBrowserContextMenuResource = 24641;

namespace tw::web {

// The control's context menus (its menu resource `kWebBrowserContextMenuResource`): a menu whose
// popup at position N is the menu of context kind N, in the user's UI language (Japanese, else
// English). The caller destroys it. Any thread.
TW_PLATFORM_API HMENU LoadWebBrowserContextMenus();

}  // namespace tw::web
