// The client started through the build's Core.yx as the host starts it: the process values and
// the directory table entered, then the "Client" plug-in's Initialize, Run and Finalize, on a
// profile expanded from the build's "base.yz".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core_library/CallableAdapters.h"
#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIClientProfile.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIWindow.h"
#include "core_library/testing/CoreResetBetweenTests.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace client_testing {

namespace fs = std::filesystem;

inline std::u16string Wide(const std::string& text) { return tw::Utf8ToUtf16(text); }
inline std::string Narrow(const std::u16string& text) { return tw::Utf16ToUtf8(text); }
inline std::string Text(YzIString* string) { return Narrow(GetStdStringFromInterface(string, u"")); }

inline std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

template <class Interface>
ComPtr<Interface> Service(const char* name) {
  return ServiceByName<Interface>(name);
}

template <class Interface>
ComPtr<Interface> Plugin(const char* name) {
  return PluginByName<Interface>(name);
}

// 6.5.0, packed as the host packs it.
constexpr unsigned long long kRunningVersion = 60500ull << 32;

struct FiredEvent {
  std::string name, id, windowId, timing;
};

class ClientStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    profile_ = fs::path(temp_.path()) / "profile";
    setting_ = profile_ / "setting";
    fs::create_directories(setting_ / "client");
    ConfigureCore();
  }

  // One process starts the client once: the legacy host's modules, once released at its end,
  // stay released for the rest of the process. A test that starts again meets a fresh core, as
  // a second start of the program would, on the same profile.
  void RestartCore() {
    listener_.Reset();
    directories_.Reset();
    properties_.Reset();
    core_testing::ResetCoreBetweenTests();
    ConfigureCore();
  }

  void ConfigureCore() {
    directories_ = Service<YzIDirectoryService>("DirectoryService");
    properties_ = Service<YzIPropertyService>("PropertyService");
    ASSERT_TRUE(directories_ && properties_);
    auto folder = [](const fs::path& path) { return Wide(path.string() + "/"); };
    const std::vector<std::pair<const char16_t*, std::u16string>> keys = {
        {u"client.modules", Wide(std::string(CLIENT_MODULE_DIR) + "/")},
        {u"client.exec", folder(fs::path(temp_.path()) / "install")},
        {u"client.translate", folder(setting_ / "translate")},
        {u"client.chrome", folder(setting_ / "chrome")},
        {u"user.exec", folder(profile_ / "plugins")},
        {u"user.setting", folder(setting_)},
        {u"user.setting.modules", folder(setting_ / "modules")},
        {u"user.setting.client", folder(setting_ / "client")},
        {u"user.setting.skin", folder(setting_ / "skin")},
        {u"user.temp", folder(profile_ / "temp")},
        {u"rc.skins", folder(setting_ / "skins")},
        {u"rc.skins.default", folder(setting_ / "skins" / "default")},
        {u"user.setting.base", folder(setting_)},
        {u"file.user.ini", Wide((setting_ / "user.ini").string())},
        {u"file.plugins.ini", Wide((setting_ / "plugins.ini").string())},
        {u"file.prefs.ini", Wide((profile_ / "prefs.ini").string())},
        {u"file.default.setting.ini", Wide((setting_ / "client" / "default_setting.ini").string())},
        {u"file.default.override.setting.ini", Wide((setting_ / "override" / "default_setting.ini").string())},
        {u"file.favorite3.json", Wide((setting_ / "client" / "favorite3.json").string())},
    };
    for (const auto& [key, path] : keys) ASSERT_EQ(directories_->SetPath(key, path.c_str()), S_OK);
    properties_->SetValue(u"app.ver.code64", tw::WideFormat(u"%I64u", kRunningVersion).c_str());
    properties_->SetValue(u"app.product.name", u"Tarnwick");
    properties_->SetValue(u"app.product.type", u"standard");
  }

  // The user's settings file as the terms page leaves it: this version's terms accepted.
  // A profile past its first start (whose import wizard would stand before the main window),
  // unless the test is about the first start.
  void WriteUserIni(const std::string& extra = "", bool firstStart = false) {
    std::ofstream(setting_ / "user.ini") << "[General]\r\nAgreeVersion64=\"" << kRunningVersion << "\"\r\n" << extra
                                          << (firstStart ? "" : kPastFirstStart);
  }
  static constexpr const char* kPastFirstStart = "[ClientSetting]\r\nFirstBooted=\"true\"\r\n";

  void Listen(std::initializer_list<const char16_t*> names) {
    auto events = Service<YzIEventService>("EventService");
    ASSERT_TRUE(events);
    listener_ = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR id, YzIEvent* event) {
      ComPtr<YzIStringDictionary> parameters;
      if (event) event->GetParameters(parameters.Put());
      auto get = [&](const char16_t* key) {
        StringPtr value;
        if (!parameters || FAILED(parameters->GetValue(key, value.Put()))) return std::string("<none>");
        return Text(value.Get());
      };
      fired_.push_back({Narrow(id), get(u"id"), get(u"window-id"), get(u"timing")});
      return S_OK;
    }));
    for (const char16_t* name : names) events->AddEventListener(name, listener_.Get(), true);
  }

  std::string Setting(const char16_t* key) {
    StringPtr value;
    if (properties_->GetValue(key, value.Put()) != S_OK) return "<none>";
    return Text(value.Get());
  }

  ComPtr<YzIClient> Client() { return Plugin<YzIClient>("Client"); }

  // The boxes the client showed from the index on. The build's Core.yx is not beside the test
  // program, so each module's first lookup of the core warns of it; those boxes are not the
  // client's.
  // The boxes shown so far, for a failure's message.
  std::string ShownBoxes() const {
    std::string text;
    for (const auto& box : boxes_.shown()) text += "[" + Narrow(box.caption) + ": " + Narrow(box.text) + "] ";
    return text;
  }

  std::vector<tw::ModalBoxInfo> ClientBoxesSince(std::size_t index) const {
    std::vector<tw::ModalBoxInfo> boxes;
    const auto shown = boxes_.shown();
    for (std::size_t i = index; i < shown.size(); ++i)
      if (shown[i].text != u"'Core.yx' is not exists in the same folder!") boxes.push_back(shown[i]);
    return boxes;
  }

  HWND MainWindowHandle() {
    auto widgets = Service<YzIWidgetService>("WidgetService");
    UnknownPtr found;
    if (!widgets || FAILED(widgets->Find(u"MainWindow", found.Put()))) return nullptr;
    auto window = found.As<YzIWindow>();
    ComPtr<YzIHandle> handle;
    HANDLE value = nullptr;
    if (!window || FAILED(window->GetHandle(handle.Put())) || !handle || FAILED(handle->GetValue(&value))) return nullptr;
    return reinterpret_cast<HWND>(value);
  }

  tw::testing::ScriptedBoxes boxes_;  // the build's Core.yx is not beside the test program
  tw::testing::ScopedTempDir temp_;
  fs::path profile_, setting_;
  ComPtr<YzIDirectoryService> directories_;
  ComPtr<YzIPropertyService> properties_;
  ComPtr<YzIEventListener> listener_;
  std::vector<FiredEvent> fired_;
};

}  // namespace client_testing
