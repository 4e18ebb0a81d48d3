// The container side of an embedded object and the object's answers to it: the client site a
// container gives its object (IOleClientSite, whose IDispatch answers the ambient properties),
// the object's IOleObject through which it is given the site, IOleControl through which it
// hears that an ambient property changed, and the sink of property changes an object reports
// through its connection point (IPropertyNotifySink).
#pragma once

#include "platform/com/automation.h"
#include "platform/com/moniker.h"

struct MSG;
struct SIZEL;
struct LOGPALETTE;
struct RECT;
class IDataObject;
class IAdviseSink;
class IEnumSTATDATA;
class IEnumOLEVERB;
class IOleContainer;

class IOleClientSite : public IUnknown {
 public:
  STDMETHOD(SaveObject)() = 0;
  STDMETHOD(GetMoniker)(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  STDMETHOD(GetContainer)(IOleContainer** container) = 0;
  STDMETHOD(ShowObject)() = 0;
  STDMETHOD(OnShowWindow)(BOOL show) = 0;
  STDMETHOD(RequestNewObjectLayout)() = 0;
};
TW_DECLARE_INTERFACE_ID(IOleClientSite, "00000118-0000-0000-C000-000000000046")
inline constexpr IID IID_IOleClientSite = tw::GuidFromText("00000118-0000-0000-C000-000000000046");

class IOleObject : public IUnknown {
 public:
  // The site holds no reference back: the object keeps one of the site until it is given
  // another (or null).
  STDMETHOD(SetClientSite)(IOleClientSite* site) = 0;
  STDMETHOD(GetClientSite)(IOleClientSite** site) = 0;
  STDMETHOD(SetHostNames)(LPCOLESTR application, LPCOLESTR document) = 0;
  STDMETHOD(Close)(DWORD saveOption) = 0;
  STDMETHOD(SetMoniker)(DWORD which, IMoniker* moniker) = 0;
  STDMETHOD(GetMoniker)(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  STDMETHOD(InitFromData)(IDataObject* data, BOOL creation, DWORD reserved) = 0;
  STDMETHOD(GetClipboardData)(DWORD reserved, IDataObject** data) = 0;
  STDMETHOD(DoVerb)(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent, const RECT* bounds) = 0;
  STDMETHOD(EnumVerbs)(IEnumOLEVERB** verbs) = 0;
  STDMETHOD(Update)() = 0;
  STDMETHOD(IsUpToDate)() = 0;
  STDMETHOD(GetUserClassID)(CLSID* clsid) = 0;
  STDMETHOD(GetUserType)(DWORD form, LPOLESTR* type) = 0;
  STDMETHOD(SetExtent)(DWORD aspect, SIZEL* size) = 0;
  STDMETHOD(GetExtent)(DWORD aspect, SIZEL* size) = 0;
  STDMETHOD(Advise)(IAdviseSink* sink, DWORD* connection) = 0;
  STDMETHOD(Unadvise)(DWORD connection) = 0;
  STDMETHOD(EnumAdvise)(IEnumSTATDATA** advises) = 0;
  STDMETHOD(GetMiscStatus)(DWORD aspect, DWORD* status) = 0;
  STDMETHOD(SetColorScheme)(LOGPALETTE* palette) = 0;
};
TW_DECLARE_INTERFACE_ID(IOleObject, "00000112-0000-0000-C000-000000000046")
inline constexpr IID IID_IOleObject = tw::GuidFromText("00000112-0000-0000-C000-000000000046");

struct CONTROLINFO;

class IOleControl : public IUnknown {
 public:
  STDMETHOD(GetControlInfo)(CONTROLINFO* info) = 0;
  STDMETHOD(OnMnemonic)(MSG* message) = 0;
  // The site's ambient property `id` (DISPID_UNKNOWN: any of them) may have changed.
  STDMETHOD(OnAmbientPropertyChange)(DISPID id) = 0;
  STDMETHOD(FreezeEvents)(BOOL freeze) = 0;
};
TW_DECLARE_INTERFACE_ID(IOleControl, "B196B288-BAB4-101A-B69C-00AA00341D07")
inline constexpr IID IID_IOleControl = tw::GuidFromText("B196B288-BAB4-101A-B69C-00AA00341D07");

class IPropertyNotifySink : public IUnknown {
 public:
  // The property `id` (DISPID_READYSTATE for a document's ready state) changed.
  STDMETHOD(OnChanged)(DISPID id) = 0;
  STDMETHOD(OnRequestEdit)(DISPID id) = 0;
};
TW_DECLARE_INTERFACE_ID(IPropertyNotifySink, "9BFBBC02-EFF1-101A-84ED-00AA00341D07")
inline constexpr IID IID_IPropertyNotifySink = tw::GuidFromText("9BFBBC02-EFF1-101A-84ED-00AA00341D07");
