// Opening the option dialog to its first painted client page: the modal window, the pages
// built from the shipped definitions, the web control made, loaded and painted. Against the
// least the same page asks for: the same page file loaded and painted by a bare web control in
// a window of its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchMain.h"
#include "OptionDialog.h"
#include "OptionLoader.h"
#include "OptionValueStore.h"
#include "XmlService.h"
#include "core_library/TextTranslation.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/com.h"
#include "platform/root.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

namespace fs = std::filesystem;

struct World {
  fs::path folder = fs::path(tw::PlatformRoot()) / "option-dialog-bench";
  core_library::testing::FakePropertyService properties;
  core_library::testing::FakeDirectoryService directories;
  TestServiceCore core;
  std::u16string clientPage;

  World() {
    const fs::path options = folder / "option";
    fs::create_directories(options);
    fs::copy(OPTION_RESOURCES_DIR, options, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    directories.paths[u"client.option"] = tw::Utf8ToUtf16(options.string() + "/");
    directories.paths[u"user.option"] = tw::Utf8ToUtf16((folder / "pages").string() + "/");
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
    core.Add("XmlService", ComPtr<YzIXmlService>(XmlService::Create().Get()).Detach());
    ForgetKeptServicesForTesting();
    ForgetOptionManifestForTesting();
  }
};

std::unique_ptr<World> world;

bool Loaded(IWebBrowser2* browser) {
  READYSTATE state = READYSTATE_UNINITIALIZED;
  return browser && SUCCEEDED(browser->get_ReadyState(&state)) && state == READYSTATE_COMPLETE;
}

// Pumps the thread's messages until the control has its page, then paints it.
bool PaintWhenLoaded(IWebBrowser2* browser) {
  MSG message;
  while (!Loaded(browser)) {
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) return false;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  HWND server = tw::web::WebBrowserServerWindow(browser);
  InvalidateRect(server, nullptr, FALSE);
  UpdateWindow(server);
  return true;
}

bool g_painted = false;

void OpenDialogToPaintedClientPage(benchmark::State& state) {
  for (auto _ : state) {
    g_painted = false;
    // Once the dialog is up: its page painted, then closed as Esc closes it.
    SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR timer, DWORD) {
      KillTimer(nullptr, timer);
      g_painted = PaintWhenLoaded(CurrentOptionDialogBrowser());
      PostMessageW(CurrentOptionDialogWindow(), WM_COMMAND, IDCANCEL, 0);
    });
    ShowOptionDialog(u"");
    if (!g_painted) state.SkipWithError("the client page was not painted");
  }
}
BENCHMARK(OpenDialogToPaintedClientPage)->Unit(benchmark::kMillisecond);

void BareControlPaintsTheClientPageFloor(benchmark::State& state) {
  const std::u16string url = u"file://" + world->clientPage;
  for (auto _ : state) {
    HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 675, 492, nullptr, nullptr, nullptr, nullptr);
    IWebBrowser2* browser = nullptr;
    CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
    tw::web::AttachWebBrowser(browser, window, RECT{0, 0, 675, 492}, nullptr);
    BSTR address = SysAllocString(reinterpret_cast<LPCOLESTR>(url.c_str()));
    browser->Navigate(address, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(address);
    if (!PaintWhenLoaded(browser)) state.SkipWithError("the page was not painted");
    tw::web::AttachWebBrowser(browser, window, RECT{0, 0, 0, 0}, nullptr);
    browser->Release();
    DestroyWindow(window);
  }
}
BENCHMARK(BareControlPaintsTheClientPageFloor)->Unit(benchmark::kMillisecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread, which runs the dialog's modal loop",
    .threads = 1,
    .setUp =
        [] {
          CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
          // The dialog waits for the benchmark's timer, as for a user, instead of being answered.
          tw::SetModalBoxScript([](const tw::ModalBoxInfo&) {});
          world = std::make_unique<World>();
          OptionValueStore store;
          OptionLoader loader(&store);
          if (FAILED(loader.BuildPage(OptionPageKind::Client, nullptr))) return false;
          world->clientPage = loader.GetPagePath();
          return true;
        },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nThe option dialog opened to its painted client page, to a bare control painting the page:\n");
          tw::bench::PrintTimeRatio(times, "Option dialog", "OpenDialogToPaintedClientPage",
                                    "BareControlPaintsTheClientPageFloor");
        },
    .tearDown =
        [] {
          std::error_code ignored;
          if (world) fs::remove_all(world->folder, ignored);
          world.reset();
          tw::SetModalBoxScript(nullptr);
          CoUninitialize();
        },
});

}  // namespace
