// The legacy host started the way the client starts it, for tests of the built-in modules that a
// plug-in list names: the build's Core.yx gives every service (OmbrixLib finds its built-in
// modules through that core, so a test's own plug-in service would never be asked), the test's
// "plugins.ini" and settings live in a profile folder of its own, and the core's "V2Client" is
// initialised with a main window of the test. The modules then run inside Core.yx: the tests
// reach them through their interfaces, the core's services and their windows. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIHiddenWindowService.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIServices.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/utf16.h"

namespace legacy_testing {

class LegacyHostOnBuiltCore : public ::testing::Test {
 protected:
  LegacyHostOnBuiltCore() {
    namespace fs = std::filesystem;
    const fs::path root(root_.path());
    settings_ = root / "setting";
    fs::create_directories(settings_ / "client");
    fs::create_directories(root / "plugins");
  }
  ~LegacyHostOnBuiltCore() override {
    if (host_) host_->Terminate();
    host_.Reset();
  }

  // The profile's client settings folder ("user.setting.client"), where the stores keep their files.
  std::filesystem::path ClientFolder() const { return settings_ / "client"; }

  // Points the core's folders at the profile, writes the plug-in list and starts the host with
  // the test's main window. False when the host did not start.
  bool StartHost(const std::string& pluginsIni) {
    std::ofstream(settings_ / "plugins.ini", std::ios::binary) << pluginsIni;
    auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
    if (!directories) return false;
    auto folder = [](const std::filesystem::path& path) { return tw::Utf8ToUtf16(path.string() + "/"); };
    const std::filesystem::path root(root_.path());
    const std::pair<const char16_t*, std::u16string> keys[] = {
        {u"user.setting.base", folder(settings_)},
        {u"user.setting", folder(settings_)},
        {u"user.setting.client", folder(ClientFolder())},
        {u"file.plugins.ini", tw::Utf8ToUtf16((settings_ / "plugins.ini").string())},
        {u"file.user.ini", tw::Utf8ToUtf16((settings_ / "user.ini").string())},
        {u"client.plugins", folder(root / "plugins")},
        {u"client.chrome", folder(std::filesystem::path(LEGACY_HOST_RESOURCES) / "chrome")},
        {u"rc.skins", folder(std::filesystem::path(LEGACY_HOST_RESOURCES) / "skins")},
        {u"user.temp", folder(root / "temp")},
    };
    for (const auto& [key, path] : keys)
      if (FAILED(directories->SetPath(key, path.c_str()))) return false;
    host_ = PluginByName<YzIV2Client>("V2Client");
    if (!host_) return false;
    ComPtr<YziHandle> owner = YziHandle::Create(mainWindow_, 0, false, mainWindow_);
    return host_->Initialize(0, owner.Get()) == S_OK;
  }

  // The hidden window under which the host creates the plug-ins' windows.
  static HWND HiddenWindow() {
    auto hidden = ServiceByName<YzIHiddenWindowService>("HiddenWindowService");
    HandlePtr handle;
    HANDLE value = nullptr;
    if (!hidden || FAILED(hidden->GetHiddenWindow(u"HiddenWindow", handle.Put())) || !handle ||
        FAILED(handle->GetValue(&value)))
      return nullptr;
    return static_cast<HWND>(value);
  }

  // A plug-in window of the class, made by the host under its hidden window.
  static HWND PluginWindow(const char16_t* className) {
    HWND hidden = HiddenWindow();
    return hidden ? ::FindWindowExW(hidden, nullptr, className, nullptr) : nullptr;
  }

  static std::u16string Setting(const char16_t* key) {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    StringPtr value;
    if (!properties || properties->GetValue(key, value.Put()) != S_OK) return u"<none>";
    return GetStdStringFromInterface(value.Get(), u"");
  }

  tw::testing::ScriptedBoxes boxes_;  // the build's Core.yx is not beside the test program
  tw::testing::ScopedPlatformRoot root_;
  tw::testing::TestWindow mainWindow_;
  std::filesystem::path settings_;
  ComPtr<YzIV2Client> host_;
};

}  // namespace legacy_testing
