#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core_library/ClientInfoTexts.h"
#include "core_library/ServiceControlManager.h"
#include "core_library/SystemFunctions.h"
#include "core_library/SystemInfo.h"
#include "platform/kernel.h"
#include "platform/kernel/process.h"
#include "platform/testing/ScopedSystemSettings.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using tw::testing::TestWindow;

// A window of the class and title; the walks find windows by both.
std::unique_ptr<TestWindow> MakeWindow(LPCWSTR className, LPCWSTR title, HWND parent, DWORD style = 0) {
  return std::make_unique<TestWindow>(tw::testing::TestWindowOptions{
      .style = style, .width = 10, .height = 10, .parent = parent, .text = title, .className = className});
}

TEST(WindowWalks, MessageOnlyWindowsMatchTheirClassAndTitleAndTheWalkCanStop) {
  const auto one = MakeWindow(u"TwWalkA", u"one", HWND_MESSAGE), two = MakeWindow(u"TwWalkA", u"two", HWND_MESSAGE),
             other = MakeWindow(u"TwWalkB", u"one", HWND_MESSAGE);
  const auto topLevel = MakeWindow(u"TwWalkA", u"one", nullptr, WS_OVERLAPPED);
  std::vector<HWND> seen;
  ForEachMessageOnlyWindow(u"TwWalkA", nullptr, [&](HWND window, bool&) { seen.push_back(window); });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(std::find(seen.begin(), seen.end(), one->hwnd()), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), two->hwnd()), seen.end());

  seen.clear();
  ForEachMessageOnlyWindow(nullptr, u"one", [&](HWND window, bool&) { seen.push_back(window); });
  EXPECT_EQ(seen.size(), 2u);  // the top-level window of that title is no message-only window

  seen.clear();
  ForEachMessageOnlyWindow(u"TwWalkA", nullptr, [&](HWND window, bool& stop) {
    seen.push_back(window);
    stop = true;
  });
  EXPECT_EQ(seen.size(), 1u);
}

TEST(WindowWalks, DescendantsComeDepthFirstEachParentBeforeItsChildren) {
  const auto rootWindow = MakeWindow(u"TwTree", u"root", nullptr, WS_OVERLAPPED);
  const HWND root = *rootWindow;
  const auto aWindow = MakeWindow(u"TwTree", u"a", root, WS_CHILD);
  const HWND a = *aWindow;
  const auto bWindow = MakeWindow(u"TwTree", u"b", root, WS_CHILD);
  const HWND b = *bWindow;
  const auto a1Window = MakeWindow(u"TwTree", u"a1", a, WS_CHILD);
  const HWND a1 = *a1Window;
  const auto a11Window = MakeWindow(u"TwTree", u"a11", a1, WS_CHILD);
  const HWND a11 = *a11Window;
  std::vector<HWND> seen;
  ForEachDescendantWindow(root, [&](HWND child) { seen.push_back(child); });
  ASSERT_EQ(seen.size(), 4u);
  const auto at = [&](HWND window) { return std::find(seen.begin(), seen.end(), window) - seen.begin(); };
  EXPECT_EQ(at(a1), at(a) + 1);
  EXPECT_EQ(at(a11), at(a1) + 1);
  EXPECT_NE(at(b), static_cast<long>(seen.size()));
  // Siblings come in z-order, as the window tree lists them.
  EXPECT_EQ(seen.front(), GetWindow(root, GW_CHILD));

  seen.clear();
  ForEachDescendantWindow(nullptr, [&](HWND child) { seen.push_back(child); });
  ForEachDescendantWindow(a11, [&](HWND child) { seen.push_back(child); });
  EXPECT_TRUE(seen.empty());
}

struct CopyDataSeen {
  ULONG_PTR dwData = 99;
  DWORD cbData = 0;
  std::u16string text;
  WPARAM wParam = 0;
};
CopyDataSeen* g_seen = nullptr;

LRESULT CopyDataProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA && g_seen) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_seen->dwData = data->dwData;
    g_seen->cbData = data->cbData;
    g_seen->text.assign(static_cast<const char16_t*>(data->lpData), data->cbData / sizeof(char16_t));
    g_seen->wParam = wParam;
    return 7;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(SendCopyDataString, SendsTheTextWithItsTerminatorToAnotherThreadsWindow) {
  CopyDataSeen seen;
  g_seen = &seen;
  std::atomic<HWND> target{nullptr};
  std::atomic<bool> quit{false};
  std::thread owner([&] {
    TestWindow window(&CopyDataProc, {.style = 0, .width = 10, .height = 10, .parent = HWND_MESSAGE});
    target = window;
    MSG msg;
    while (!quit) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  });
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return target.load() != nullptr; }));

  DWORD_PTR result = 0;
  EXPECT_NE(SendCopyDataString(target, u"Client.CopyData.OpenUris", 0x1234, &result), 0);
  EXPECT_EQ(result, 7u);
  EXPECT_EQ(seen.dwData, 0u);
  EXPECT_EQ(seen.cbData, (24u + 1) * 2);
  EXPECT_EQ(seen.text, std::u16string(u"Client.CopyData.OpenUris") + u'\0');
  EXPECT_EQ(seen.wParam, 0x1234u);
  EXPECT_NE(SendCopyDataString(target, u"", 0, nullptr), 0);
  EXPECT_EQ(seen.cbData, 2u);
  quit = true;
  owner.join();
  g_seen = nullptr;
}

// A service of its own process in the stand-in's database.
ServiceControlManagerStandIn::Entry ServiceEntry(const char16_t* name, const char16_t* display, DWORD state) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  return ServiceControlManagerStandIn::Entry{name, display, status};
}

TEST(EnumActiveServices, RunningServicesAreListedInOrderWithTheirNamesAndStoppedOnesAreLeftOut) {
  ServiceControlManagerStandIn::SetServices({ServiceEntry(u"first", u"First Service", SERVICE_RUNNING),
                                             ServiceEntry(u"stopped", u"Stopped Service", 1 /* stopped */),
                                             ServiceEntry(u"second", u"Second Service", SERVICE_RUNNING)});
  const std::vector<ActiveService> listed = EnumActiveServices();
  ServiceControlManagerStandIn::SetServices({});
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name, u"first");
  EXPECT_EQ(listed[0].displayName, u"First Service");
  EXPECT_EQ(listed[1].name, u"second");
  EXPECT_EQ(listed[1].displayName, u"Second Service");
  EXPECT_EQ(listed[1].status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_TRUE(EnumActiveServices().empty());  // an empty database lists nothing
}

TEST(EnumActiveServices, MoreServicesThanTheFirstBufferHoldsAreAllListed) {
  std::vector<ServiceControlManagerStandIn::Entry> database;
  for (int i = 0; i < 1500; ++i) {
    SERVICE_STATUS status{};
    status.dwServiceType = i % 2 ? SERVICE_WIN32_OWN_PROCESS : SERVICE_KERNEL_DRIVER;
    status.dwCurrentState = i % 100 == 99 ? 1 : SERVICE_RUNNING;  // every hundredth one stopped
    database.push_back({tw::Utf8ToUtf16("svc" + std::to_string(i)), tw::Utf8ToUtf16("Service " + std::to_string(i)), status});
  }
  ServiceControlManagerStandIn::SetServices(database);
  const std::vector<ActiveService> listed = EnumActiveServices();
  ServiceControlManagerStandIn::SetServices({});
  ASSERT_EQ(listed.size(), 1485u);
  EXPECT_EQ(listed.front().name, u"svc0");
  EXPECT_EQ(listed.back().name, u"svc1498");
  EXPECT_EQ(listed.back().displayName, u"Service 1498");
  EXPECT_EQ(listed.back().status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
}

TEST(SecurityServiceNames, TheRunningKnownServiceAmongTheFirstThousandIsNamed) {
  ServiceControlManagerStandIn::SetServices(
      {ServiceEntry(u"ekrn", u"ESET Service", 1), ServiceEntry(u"other", u"Other", SERVICE_RUNNING),
       ServiceEntry(u"MsMpSvc", u"Microsoft Antimalware Service", SERVICE_RUNNING)});
  EXPECT_EQ(GetSecurityServiceNames(), CStringW(u"Microsoft Antimalware Service"));

  std::vector<ServiceControlManagerStandIn::Entry> many;
  for (int i = 0; i < 1000; ++i)
    many.push_back(ServiceEntry(tw::Utf8ToUtf16("svc" + std::to_string(i)).c_str(), u"Plain", SERVICE_RUNNING));
  many.push_back(ServiceEntry(u"ekrn", u"ESET Service", SERVICE_RUNNING));
  ServiceControlManagerStandIn::SetServices(many);
  EXPECT_TRUE(GetSecurityServiceNames().IsEmpty());
  ServiceControlManagerStandIn::SetServices({});
  EXPECT_TRUE(GetSecurityServiceNames().IsEmpty());
}

TEST(ProcessorTopology, CoresAndLogicalProcessorsComeFromTheTopology) {
  tw::testing::ScopedSystemSettings settings;
  settings->processorCount = 8;
  settings->processorPackages = 1;
  settings->coresPerPackage = 4;
  settings.Apply();
  int packages = 0, cores = 0, logical = 0;
  ASSERT_TRUE(GetLogicalProcessorInformationDynamic(&packages, &cores, &logical));
  EXPECT_EQ(packages, 1);
  EXPECT_EQ(cores, 4);
  EXPECT_EQ(logical, 8);
  EXPECT_EQ(GetCpuDescription().Left(8), CStringW(u"4(8) of "));
  settings->processorCount = 2;
  settings->coresPerPackage = 2;
  settings.Apply();
  EXPECT_EQ(GetCpuDescription().Left(5), CStringW(u"2 of "));
  EXPECT_FALSE(GetLogicalProcessorInformationDynamic(nullptr, &cores, &logical));
}

TEST(ProcessMemory, WorkingSetAndPrivateBytesOfThisProcess) {
  const SIZE_T workingSet = GetProcessWorkingSetBytes();
  EXPECT_GT(workingSet, 0u);
  EXPECT_GT(GetProcessPrivateBytes(), 0u);
  // Touching fresh memory shows in both.
  std::vector<char> block(64 << 20, 1);
  EXPECT_GE(GetProcessWorkingSetBytes(), workingSet + (32 << 20));
  EXPECT_GT(block[12345], 0);
  PROCESS_MEMORY_COUNTERS counters{};
  EXPECT_FALSE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, 3));
}

}  // namespace
