// A legacy client over the test's own service core for the built-in modules' tests: OmbrixLib is
// started with it, PluginService makes the modules by file name (one object per name, as the
// real one keeps them), GraphicResourceService resolves "skin://" addresses into the test's
// default skin folder, and pictures and INI files are written there. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LegacyTestSupport.h"
#include "client/LegacyClient.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzITaskService.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/testing/QueuedTaskService.h"
#include "host/LegacyModuleFactories.h"
#include "ombrixlib/YyxInit.h"
#include "platform/gdi/gdiplus.h"
#include "platform/utf16.h"

namespace legacy_testing {

using core_library::testing::FakeServicePart;

class FakePluginService final : public tw::UncountedComObject<YzIPluginService, FakeServicePart> {
 public:
  STDMETHODIMP GetPlugin(LPCSTR contract, YzIServiceCore*, IUnknown** out) override {
    *out = nullptr;
    auto made = made_.find(contract);
    if (made == made_.end()) {
      auto factory = factories.find(contract);
      if (factory == factories.end()) return E_NOTIMPL;
      made = made_.emplace(contract, UnknownPtr::Adopt(factory->second())).first;
    }
    if (!made->second) return E_FAIL;
    *out = UnknownPtr(made->second.Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP ReleasePlugin(LPCSTR contract) override { return made_.erase(contract) ? S_OK : S_FALSE; }
  STDMETHODIMP ReleaseAllPlugins() override {
    // Each module may still reach the others while it goes.
    for (auto& entry : made_) entry.second.Reset();
    made_.clear();
    return S_OK;
  }

  std::map<std::string, IUnknown* (*)()> factories;

 private:
  std::map<std::string, UnknownPtr> made_;
};

using FakeGraphicResourceService = core_library::testing::FakeSkinResources;

// Pixels as 0x00RRGGBB, top row first.
struct PixelTable {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

class LegacyModuleTest : public LegacyServicesTest {
 protected:
  LegacyModuleTest() {
    namespace fs = std::filesystem;
    skinsFolder_ = fs::path(root_.path()) / "skins";
    defaultSkin_ = skinsFolder_ / "default";
    fs::create_directories(defaultSkin_ / "widget" / "common");
    directories_.paths[u"rc.skins"] = tw::Utf8ToUtf16(skinsFolder_.string() + "/");
    directories_.paths[u"rc.skins.default"] = tw::Utf8ToUtf16(defaultSkin_.string() + "/");
    graphics_.skinFolder = tw::Utf8ToUtf16(defaultSkin_.string() + "/");
    plugins_.factories = {{"resourcemanager.yx", &CreateResourceManagerModule},
                          {"skinmanager.yx", &CreateSkinManagerModule},
                          {"eventmanager.yx", &CreateEventManagerModule},
                          {"threadmanager.yx", &CreateThreadManagerModule},
                          {"databasemanager.yx", &CreateDatabaseManagerModule},
                          {"colormanager.yx", &CreateColorManagerModule},
                          {"dragdropmanager.yx", &CreateDragDropManagerModule}};
    core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    core_.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&graphics_));
    // The legacy modules' timers do not run in these tests.
    tasks_.refusesDelayedTasks = true;
    core_.Add("TaskService", static_cast<YzITaskService*>(&tasks_));
    client_ = LegacyClient::Make(nullptr).Detach();
    YyxInit(client_->AsClient(), client_->AsMemory());
  }
  ~LegacyModuleTest() override {
    plugins_.ReleaseAllPlugins();
    tasks_.RunPending();
    EXPECT_TRUE(tasks_.WaitUntilUnheld()) << "a worker still holds the task service";
    YyxTerminate();
    client_->Release();
    // The fakes are members here and go before the core does.
    core_.Remove("PluginService");
    core_.Remove("GraphicResourceService");
    core_.Remove("TaskService");
  }

  // The module of the id through the client, as old code gets it; one reference for the caller.
  template <class T>
  ComPtr<T> Module(const IID& id) {
    void* object = nullptr;
    client_->GetModuleInterface(id, &object);
    ComPtr<T> module = ComPtr<T>::Adopt(static_cast<T*>(object));
    return module;
  }

  // The module of the file name as the module table makes it, with one reference.
  template <class T>
  ComPtr<T> ModuleByName(const char* name) {
    UnknownPtr module;
    plugins_.GetPlugin(name, nullptr, module.Put());
    return module.As<T>();
  }

  // A file under the default skin's "widget/" folder.
  std::filesystem::path WidgetFile(const std::string& relative) const { return defaultSkin_ / "widget" / relative; }
  void WriteSkinFile(const std::string& text) const {
    std::ofstream(WidgetFile("common/default_skin.ini"), std::ios::binary) << text;
  }
  // Writes the pixels as a picture; the format follows the extension (".bmp" or ".png").
  static void WritePicture(const std::filesystem::path& path, const PixelTable& table) {
    std::vector<std::uint32_t> argb(table.pixels);
    for (auto& p : argb) p |= 0xFF000000u;
    Gdiplus::Bitmap bitmap(table.width, table.height, table.width * 4, Gdiplus::PixelFormat32bppARGB,
                           reinterpret_cast<BYTE*>(argb.data()));
    const bool png = path.extension() == ".png";
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, encoders);
    for (UINT i = 0; i < count; ++i)
      if (std::u16string(encoders[i].MimeType) == (png ? u"image/png" : u"image/bmp")) {
        ASSERT_EQ(Gdiplus::Ok, bitmap.Save(tw::Utf8ToUtf16(path.string()).c_str(), &encoders[i].Clsid));
        return;
      }
    FAIL() << "no encoder";
  }

  LegacyClient* client_ = nullptr;
  FakePluginService plugins_;
  FakeGraphicResourceService graphics_;
  QueuedTaskService tasks_;
  std::filesystem::path skinsFolder_;
  std::filesystem::path defaultSkin_;
};

}  // namespace legacy_testing
