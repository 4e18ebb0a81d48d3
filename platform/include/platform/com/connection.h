// Connection points: how an object hands its outgoing calls (events) to the sinks that asked for
// them. A sink Advises with the IUnknown of its event interface and gets a cookie back for Unadvise.
#pragma once

#include "platform/com/unknown.h"

class IConnectionPointContainer;
class IEnumConnections;

struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};

#define CONNECT_E_NOCONNECTION static_cast<HRESULT>(0x80040200L)
#define CONNECT_E_ADVISELIMIT static_cast<HRESULT>(0x80040201L)
#define CONNECT_E_CANNOTCONNECT static_cast<HRESULT>(0x80040202L)

class IConnectionPoint : public IUnknown {
 public:
  STDMETHOD(GetConnectionInterface)(IID* iid) = 0;
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** container) = 0;
  STDMETHOD(Advise)(IUnknown* sink, DWORD* cookie) = 0;
  STDMETHOD(Unadvise)(DWORD cookie) = 0;
  STDMETHOD(EnumConnections)(IEnumConnections** connections) = 0;
};
TW_DECLARE_INTERFACE_ID(IConnectionPoint, "B196B286-BAB4-101A-B69C-00AA00341D07")
inline constexpr IID IID_IConnectionPoint = tw::GuidFromText("B196B286-BAB4-101A-B69C-00AA00341D07");

class IEnumConnectionPoints : public IUnknown {
 public:
  STDMETHOD(Next)(ULONG count, IConnectionPoint** points, ULONG* fetched) = 0;
  STDMETHOD(Skip)(ULONG count) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumConnectionPoints** copy) = 0;
};
TW_DECLARE_INTERFACE_ID(IEnumConnectionPoints, "B196B285-BAB4-101A-B69C-00AA00341D07")

class IConnectionPointContainer : public IUnknown {
 public:
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** points) = 0;
  STDMETHOD(FindConnectionPoint)(REFIID iid, IConnectionPoint** point) = 0;
};
TW_DECLARE_INTERFACE_ID(IConnectionPointContainer, "B196B284-BAB4-101A-B69C-00AA00341D07")
inline constexpr IID IID_IConnectionPointContainer = tw::GuidFromText("B196B284-BAB4-101A-B69C-00AA00341D07");
