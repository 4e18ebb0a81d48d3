// Stand-ins for a Trident page's surroundings: a WebBrowser control that records what it is
// asked and can stay busy, and a browser view over a test window that hands out either that
// control or the web area's real one. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "TridentPageView.h"
#include "base/LegacyHelpers.h"
#include "platform/com.h"
#include "platform/registry.h"
#include "platform/testing/TestWindow.h"

namespace trident_testing {

constexpr HRESULT kBusy = HRESULT(0x800700AA);

// Records every call it is asked by name, with the address or command; answers busy for its
// first `busyAnswers` navigations.
class RecordingControl final : public NullDispatch<IWebBrowser2> {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IWebBrowser2 && iid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IWebBrowser2*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }  // the test owns it
  STDMETHODIMP Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
    navigations.push_back({u"Navigate", url ? url : u"", {}, {}});
    calls.push_back(u"Navigate " + navigations.back().address);
    return ++answered <= busyAnswers ? kBusy : S_OK;
  }
  STDMETHODIMP Navigate2(VARIANT* url, VARIANT*, VARIANT*, VARIANT* postData, VARIANT* headers) override {
    Navigation navigation{u"Navigate2", url->bstrVal ? url->bstrVal : u"", headers->bstrVal ? headers->bstrVal : u"", {}};
    void* bytes = nullptr;
    if (postData->vt == (VT_ARRAY | VT_UI1) && SUCCEEDED(SafeArrayAccessData(postData->parray, &bytes))) {
      navigation.postData.assign(static_cast<const char*>(bytes), postData->parray->rgsabound[0].cElements);
      SafeArrayUnaccessData(postData->parray);
    }
    navigations.push_back(navigation);
    calls.push_back(u"Navigate2 " + navigation.address);
    return ++answered <= busyAnswers ? kBusy : S_OK;
  }
  STDMETHODIMP ExecWB(OLECMDID command, OLECMDEXECOPT option, VARIANT* in, VARIANT* out) override {
    calls.push_back(u"ExecWB " + std::u16string(tw::WideFormat(u"%d %d", int(command), int(option))));
    if (command == OLECMDID_OPTICAL_ZOOM && out && in) {
      out->vt = VT_I4;
      out->lVal = in->lVal;
    }
    return S_OK;
  }
  STDMETHODIMP GoBack() override { return Record(u"GoBack"); }
  STDMETHODIMP GoForward() override { return Record(u"GoForward"); }
  STDMETHODIMP GoHome() override { return Record(u"GoHome"); }
  STDMETHODIMP GoSearch() override { return E_NOTIMPL; }
  STDMETHODIMP Refresh() override { return Record(u"Refresh"); }
  STDMETHODIMP Refresh2(VARIANT* level) override { return Record(tw::WideFormat(u"Refresh2 %d", int(level->lVal))); }
  STDMETHODIMP Stop() override { return Record(u"Stop"); }
  STDMETHODIMP get_Application(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Parent(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Container(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Document(IDispatch** document) override {
    *document = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP get_TopLevelContainer(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Type(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Left(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Left(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP get_Top(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Top(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP get_Width(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Width(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP get_Height(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Height(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP get_LocationName(BSTR* name) override {
    *name = SysAllocString(locationName.c_str());
    return S_OK;
  }
  STDMETHODIMP get_LocationURL(BSTR* url) override {
    *url = SysAllocString(location.c_str());
    return S_OK;
  }
  STDMETHODIMP get_Busy(VARIANT_BOOL* value) override {
    *value = busy ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  STDMETHODIMP Quit() override { return E_NOTIMPL; }
  STDMETHODIMP ClientToWindow(int*, int*) override { return E_NOTIMPL; }
  STDMETHODIMP PutProperty(BSTR, VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(BSTR, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Name(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_HWND(SHANDLE_PTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_FullName(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Path(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Visible(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_StatusBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_StatusBar(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_StatusText(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP put_StatusText(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP get_ToolBar(int*) override { return E_NOTIMPL; }
  STDMETHODIMP put_ToolBar(int) override { return E_NOTIMPL; }
  STDMETHODIMP get_MenuBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_MenuBar(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_FullScreen(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_FullScreen(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP QueryStatusWB(OLECMDID, OLECMDF*) override { return E_NOTIMPL; }
  STDMETHODIMP ShowBrowserBar(VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP get_ReadyState(READYSTATE*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Offline(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Offline(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_Silent(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Silent(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_RegisterAsBrowser(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_RegisterAsBrowser(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_RegisterAsDropTarget(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_TheaterMode(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_TheaterMode(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_AddressBar(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_AddressBar(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_Resizable(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Resizable(VARIANT_BOOL) override { return E_NOTIMPL; }

  HRESULT Record(std::u16string call) {
    calls.push_back(std::move(call));
    return S_OK;
  }

  struct Navigation {
    std::u16string method;
    std::u16string address;
    std::u16string headers;
    std::string postData;
  };
  std::vector<std::u16string> calls;
  std::vector<Navigation> navigations;
  std::atomic<ULONG> refs{0};
  int busyAnswers = 0;
  std::atomic<int> answered{0};
  std::u16string location = u"about:blank";
  std::u16string locationName;
  bool busy = false;
};

// A view whose frame is a test window under the parent and whose control is the one handed to
// it (or the web area's own, placed in the frame); it records what the page asks of it.
class FakePageView final : public TridentPageView {
 public:
  struct Shared {
    IWebBrowser2* control = nullptr;  // null: the web area's control
    std::vector<std::u16string> calls;
    std::u16string selectionText, selectionMarkup;
    std::u16string title;
    std::u16string address;
    // Grows the selection the next time the page reads it.
    std::u16string markupAfterFirstRead;
    bool ended = false;
    int made = 0;
    int live = 0;
  };
  explicit FakePageView(Shared& shared) : shared_(shared) { ++shared_.live; }
  ~FakePageView() override { --shared_.live; }

  HWND CreateFrame(const TridentFrameRequest& request, IWebBrowser2** control) override {
    shared_.calls.push_back(u"CreateFrame " + request.className + tw::WideFormat(u" %u", request.controlId));
    frame_ = std::make_unique<tw::testing::TestWindow>(tw::testing::TestWindowOptions{
        .style = request.style, .width = 400, .height = 300, .parent = request.parent});
    if (shared_.control) {
      control_ = ComPtr<IWebBrowser2>(shared_.control);
    } else {
      CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2, control_.PutVoid());
      RECT bounds{0, 0, 400, 300};
      if (control_) tw::web::AttachWebBrowser(control_.Get(), *frame_, bounds, nullptr);
    }
    *control = ComPtr<IWebBrowser2>(control_).Detach();
    return *control ? HWND(*frame_) : nullptr;
  }
  void DestroyFrame() override {
    shared_.calls.push_back(u"DestroyFrame");
    control_.Reset();
    frame_.reset();
  }
  HWND FrameWindow() const override { return frame_ ? HWND(*frame_) : nullptr; }
  bool Ended() const override { return shared_.ended; }
  void End() override { shared_.calls.push_back(u"End"); }
  void SetAddress(const std::u16string& address) override { shared_.address = address; }
  std::u16string Title() const override { return shared_.title; }
  IWebBrowser2* ControlForThisThread() override { return ComPtr<IWebBrowser2>(control_).Detach(); }
  HWND DocumentWindow() const override { return FrameWindow(); }
  void Focus(HWND window) override { ::SetFocus(window); }
  std::u16string SelectionText() override { return shared_.selectionText; }
  std::u16string SelectionMarkup() override {
    std::u16string markup = shared_.selectionMarkup;
    if (!shared_.markupAfterFirstRead.empty()) shared_.selectionMarkup = std::exchange(shared_.markupAfterFirstRead, {});
    return markup;
  }
  bool RunOnBrowserThread(const std::function<void()>& work) override {
    if (shared_.ended) return false;
    work();
    return true;
  }
  bool RunOnMainThread(const std::function<void()>& work) override { return RunOnBrowserThread(work); }
  bool PostToBrowserThread(YyxBrowserCallback function, void* context) override {
    function(context);
    return true;
  }
  bool PostToMainThread(YyxBrowserCallback function, void* context) override {
    function(context);
    return true;
  }
  void SetDownloadControl(DWORD value) override { shared_.calls.push_back(tw::WideFormat(u"SetDownloadControl %x", value)); }
  void ApplyDownloadControl(DWORD value, int apply) override {
    shared_.calls.push_back(tw::WideFormat(u"ApplyDownloadControl %x %d", value, apply));
  }
  void SetUserAgent(const std::u16string& agent, bool notify) override {
    shared_.calls.push_back(u"SetUserAgent " + agent + (notify ? u" notify" : u""));
  }
  bool RefreshTimerRunning() const override { return timer_; }
  void StartRefreshTimer(int seconds) override {
    timer_ = true;
    shared_.calls.push_back(tw::WideFormat(u"StartRefreshTimer %d", seconds));
  }
  void StopRefreshTimer() override {
    timer_ = false;
    shared_.calls.push_back(u"StopRefreshTimer");
  }
  void ClearPageCounters() override { shared_.calls.push_back(u"ClearPageCounters"); }
  void SetViewValue(int value) override { shared_.calls.push_back(tw::WideFormat(u"SetViewValue %d", value)); }
  void ShowPrivacyReport(const std::u16string& address) override { shared_.calls.push_back(u"PrivacyReport " + address); }

 private:
  Shared& shared_;
  std::unique_ptr<tw::testing::TestWindow> frame_;
  ComPtr<IWebBrowser2> control_;
  bool timer_ = false;
};

inline TridentPageViewMaker FakeViewMaker(FakePageView::Shared& shared) {
  return [&shared](DWORD downloadControl, IEBrowserSettings*, bool multiThread) {
    ++shared.made;
    shared.calls.push_back(tw::WideFormat(u"MakeView %x %d", downloadControl, int(multiThread)));
    return std::make_unique<FakePageView>(shared);
  };
}

// Internet Explorer of the version as the test's registry names it, for what the engine reads of
// the installed version after this.
inline void InstallIeVersion(const std::u16string& version) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"svcVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                                          DWORD((version.size() + 1) * 2)));
  RegCloseKey(key);
}

}  // namespace trident_testing
