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
