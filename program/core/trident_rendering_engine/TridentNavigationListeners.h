// Watchers of every HTTP and HTTPS request of the Trident pages. Components register a listener
// source; for each request the pass-through handler builds a listener set that asks every source
// for a listener and relays the request's start, progress, data, result and end to all of them
// in registration order. A header-query relay lets a listener read the response headers as the
// engine sees them. The source registry and the alive registry are process-wide, each with its
// own lock; a set is driven on the threads where the engine reports its request.
#pragma once

#include <mutex>
#include <vector>

#include "platform/com/object.h"
#include "platform/net/protocol.h"

// Reads the response headers of the request as IWinInetHttpInfo::QueryInfo answers them.
class ITridentHeaderQuery : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE QueryInfo(DWORD option, LPVOID buffer, DWORD* size, DWORD* flags) = 0;
};
TW_DECLARE_INTERFACE_ID(ITridentHeaderQuery, "81C36A37-AF77-423A-A68D-2A2AB025E199")

class ITridentNavigationListener : public IUnknown {
 public:
  virtual void STDMETHODCALLTYPE OnBeginRequest(LPCWSTR address) = 0;
  virtual void STDMETHODCALLTYPE OnTerminate() = 0;
  virtual void STDMETHODCALLTYPE OnProgress(ULONG status, LPCWSTR text) = 0;
  // Reserved: no request reports it.
  virtual void STDMETHODCALLTYPE OnValue(DWORD value) = 0;
};
TW_DECLARE_INTERFACE_ID(ITridentNavigationListener, "DC6C5818-14A8-4024-B01D-7E92D9847EAC")

class ITridentNavigationListenerEx : public ITridentNavigationListener {
 public:
  virtual void STDMETHODCALLTYPE OnBeginRequestEx(ITridentHeaderQuery* query, LPCWSTR address) = 0;
  virtual void STDMETHODCALLTYPE OnData(ITridentHeaderQuery* query, DWORD flags, ULONG progress, ULONG maximum) = 0;
  virtual void STDMETHODCALLTYPE OnResult(ITridentHeaderQuery* query, HRESULT result, DWORD error, LPCWSTR text) = 0;
};
TW_DECLARE_INTERFACE_ID(ITridentNavigationListenerEx, "3A091F3B-E92F-4DE2-AFBE-6171C8488530")

// A source gives a new listener for each request (null for none).
class ITridentNavigationListenerSource : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE CreateListener(ITridentNavigationListener** listener) = 0;
};
// The engine's own id of sources: the component that adds one knows it by its object alone.
TW_DECLARE_INTERFACE_ID(ITridentNavigationListenerSource, "F0C196A8-A5FB-4094-A329-784239BFA4D7")

// Registers the pass-through handler and appends the source (one reference) to the registry.
void AddNavigationListenerSource(ITridentNavigationListenerSource* source);
void ClearNavigationListenerSources();
bool HasNavigationListenerSources();

// The listeners of one request, one per source that gave one, in source order. Every text it
// passes on is non-null.
class NavigationListenerSet final : public tw::ComObject<NavigationListenerSet, ITridentNavigationListenerEx> {
 public:
  static tw::ComRef<NavigationListenerSet> Create();
  static bool IsAlive(const NavigationListenerSet* set);

  void STDMETHODCALLTYPE OnBeginRequest(LPCWSTR address) override;
  void STDMETHODCALLTYPE OnTerminate() override;
  void STDMETHODCALLTYPE OnProgress(ULONG status, LPCWSTR text) override;
  void STDMETHODCALLTYPE OnValue(DWORD value) override;
  void STDMETHODCALLTYPE OnBeginRequestEx(ITridentHeaderQuery* query, LPCWSTR address) override;
  void STDMETHODCALLTYPE OnData(ITridentHeaderQuery* query, DWORD flags, ULONG progress, ULONG maximum) override;
  void STDMETHODCALLTYPE OnResult(ITridentHeaderQuery* query, HRESULT result, DWORD error, LPCWSTR text) override;

 private:
  friend ComObject;
  NavigationListenerSet();
  ~NavigationListenerSet() override;

  std::vector<ITridentNavigationListener*> listeners_;
};

// The header query handed to listeners: the protocol object's own answers while it lives. The
// protocol tells it when it goes, since listeners may keep the relay longer than the request.
class HeaderQueryRelay final : public tw::ComObject<HeaderQueryRelay, ITridentHeaderQuery> {
 public:
  explicit HeaderQueryRelay(IWinInetHttpInfo* target) : target_(target) {}
  HRESULT STDMETHODCALLTYPE QueryInfo(DWORD option, LPVOID buffer, DWORD* size, DWORD* flags) override;
  void Detach();

 private:
  friend ComObject;
  ~HeaderQueryRelay() override = default;

  std::mutex lock_;
  IWinInetHttpInfo* target_;  // not held: the protocol object owns the relay
};
