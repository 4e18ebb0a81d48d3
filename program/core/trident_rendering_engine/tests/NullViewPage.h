// The page object as a browser view sees it, for the views' tests and benchmarks: the legacy
// browser's null page with the view's page part and its fields, uncounted (the caller owns it).
#pragma once

#include "TridentBrowserView.h"
#include "browser/NullBrowser.h"

class NullViewPage final : public NullBrowser, public BrowserViewPage {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = iid == __uuidof(IUnknown) || iid == __uuidof(YIBrowser) ? static_cast<YIBrowser*>(this) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  TridentPageFields& PageFields() override { return fields; }
  void ApplyPendingTabState() override {}
  bool ApplyPendingTravelLog() override { return false; }
  IUnknown* ParentBrowser() override { return nullptr; }

  TridentPageFields fields;
};
