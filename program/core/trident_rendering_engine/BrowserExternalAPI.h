// The object a Trident page's script reaches as window.external: 25 members by a fixed table,
// most of them facts about the client, Internet Explorer and Windows, three that open the
// browser's own UI (the add-bookmark dialog, the home-page question, adding a search engine) and
// two for the core's and the maker's own pages only (the client report and the private page
// interface, "BrowserExternalAPI.ombrixPrivateAPI").
//
// Lives on the UI thread, where it is made and every member runs; the page's thread reaches it
// through its marshalled interface. It borrows the page object, whose address decides what the
// caller may do, until the page's control host lets it go (DetachPage), since a script may keep
// the object longer than the page lives; the count is atomic.
#pragma once

#include <memory>
#include <string>

#include "core_library/RefHolder.h"
#include "ombrixlib/YIBrowser.h"
#include "platform/com/automation.h"

class BrowserExternalAPI final : public tw::DispatchObject {
 public:
  enum : DISPID {
    kAddFavorite = 0,
    kSetHomePage = 2,
    kAddSearchProvider = 3,
    kAppName = 4,
    kAppMajorVersion = 5,
    kAppMinorVersion = 6,
    kAppReleaseNumber = 7,
    kAppBuildNumber = 8,
    kAppSite = 9,
    kAppUnicode = 10,
    kIeVersionString = 11,
    kIeMajorVersion = 12,
    kIeMinorVersion = 13,
    kOsVersionString = 14,
    kOsMajorVersion = 15,
    kOsMinorVersion = 16,
    kAppOemString = 17,
    kAppClientInformation = 18,
    kMsIsSiteMode = 19,
    kAppLocaleString = 20,
    kAppLocaleId = 21,
    kOsLocaleString = 22,
    kOsLocaleId = 23,
    kOmbrixPrivateApi = 26,
  };

  // A new object (count 1) for the page; null when there is no memory.
  static ComPtr<IDispatch> Create(YIBrowser* page);
  // Lets the page go: later members act as for a page without an address. UI thread.
  static void DetachPage(IDispatch* external);

  // A DISPID outside the table gives DISP_E_UNKNOWNINTERFACE, as scripts of this control expect.
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* argumentError) override;

 protected:
  HRESULT InvokeMember(DISPID id, tw::DispatchCall& call) override;

 private:
  explicit BrowserExternalAPI(YIBrowser* page);
  ~BrowserExternalAPI() override = default;

  std::u16string PageAddress() const;
  HRESULT AddFavorite(tw::DispatchCall& call);
  HRESULT SetHomePage(tw::DispatchCall& call);
  HRESULT AddSearchProvider(tw::DispatchCall& call);
  HRESULT ClientInformation(tw::DispatchCall& call);
  HRESULT PrivateApi(tw::DispatchCall& call);
  HRESULT Fact(DISPID id, tw::DispatchCall& call);

  YIBrowser* page_;
  // A home-page question is waiting for its box or dialog to close; a second one is refused.
  // Shared with the posted task, which may run after the object is gone.
  std::shared_ptr<bool> homePagePending_;
};
