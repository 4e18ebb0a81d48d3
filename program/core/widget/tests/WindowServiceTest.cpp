#include "WindowService.h"

#include <gtest/gtest.h>

#include <string>

#include "core_library/YzIWidgetService.h"
#include "core_library/YzWindow.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/com/object.h"

namespace {

using core_library::testing::FakeWidgetService;

// Answers IUnknown only: a registered object that is no window.
class NotAWindow final : public tw::UncountedComObject<IUnknown> {};

TEST(WindowService, GivesTheMainWindowOnceWidgetServiceHasIt) {
  FakeWidgetService table;  // outlives the core that hands it out
  TestServiceCore core;
  core.Add("WidgetService", static_cast<YzIWidgetService*>(&table));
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

  core.Remove("WidgetService");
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
