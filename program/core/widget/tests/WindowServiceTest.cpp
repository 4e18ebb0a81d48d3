#include "WindowService.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core_library/Contract.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzWindow.h"
#include "platform/com/object.h"

namespace {

// WidgetService's window table, as the only service of a service core of its own.
class WindowTable final : public tw::UncountedComObject<YzIWidgetService, YzIService, YzIServiceCore> {
 public:
  WindowTable() { SetStoredServiceCore(this); }
  ~WindowTable() { SetStoredServiceCore(nullptr); }

  STDMETHODIMP Reserved() override { return S_OK; }
  STDMETHODIMP GetVersion(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetService(LPCSTR contract, YzIServiceCore*, IUnknown** out) override {
    *out = present && contract == MakeContract("WidgetService") ? static_cast<YzIWidgetService*>(this) : nullptr;
    return *out ? S_OK : E_FAIL;
  }
  STDMETHODIMP InitServices() override { return S_OK; }
  STDMETHODIMP TerminateServices() override { return S_OK; }

  STDMETHODIMP Register(LPCWSTR name, IUnknown* object) override {
    windows[name] = UnknownPtr(object);
    return S_OK;
  }
  STDMETHODIMP Unregister(LPCWSTR name) override { return windows.erase(name) ? S_OK : S_FALSE; }
  STDMETHODIMP Find(LPCWSTR name, IUnknown** object) override {
    auto it = windows.find(name);
    *object = it == windows.end() ? nullptr : UnknownPtr(it->second).Detach();
    return *object ? S_OK : E_FAIL;
  }
  STDMETHODIMP Register2(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP Unregister2(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Find2(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }

  bool present = true;
  std::map<std::u16string, UnknownPtr> windows;
};

// Answers IUnknown only: a registered object that is no window.
class NotAWindow final : public tw::UncountedComObject<IUnknown> {};

TEST(WindowService, GivesTheMainWindowOnceWidgetServiceHasIt) {
  WindowTable table;
  auto service = WindowService::Create();
  ComPtr<YzIWindow> window;
  EXPECT_EQ(service->GetMainWindow(window.Put()), E_FAIL);  // before the main window exists
  EXPECT_EQ(service->GetMainWindow(nullptr), E_POINTER);

  NotAWindow stranger;
  table.windows[u"MainWindow"] = UnknownPtr(&stranger);
  EXPECT_EQ(service->GetMainWindow(window.Put()), E_FAIL);
  EXPECT_FALSE(window);

  ComPtr<YzWindow> main = YzWindow::Make();
  table.windows[u"MainWindow"] = UnknownPtr(static_cast<YzIWindow*>(main.Get()));
  ASSERT_EQ(service->GetMainWindow(window.Put()), S_OK);
  EXPECT_EQ(window.Get(), static_cast<YzIWindow*>(main.Get()));

  table.present = false;
  EXPECT_EQ(service->GetMainWindow(window.Put()), E_FAIL);
  table.windows.clear();
}

TEST(WindowService, AnswersItsInterfaceAndTheServiceInterface) {
  auto service = WindowService::Create();
  EXPECT_TRUE(service.As<YzIWindowService>());
  ComPtr<YzIService> common = service.As<YzIService>();
  ASSERT_TRUE(common);
  ComPtr<YzIString> version;
  ASSERT_EQ(common->GetVersion(version.Put()), S_OK);
  LPCWSTR text = nullptr;
  version->GetBuffer(&text);
  EXPECT_EQ(std::u16string(text), u"3.0.0");
  EXPECT_FALSE(service.As<YzIWidgetService>());
}

}  // namespace
