/*
 * Loads a plug-in module built for the tests and makes its plug-ins the way a client would:
 * GetProcAddress finds GetFunction, and that returns the listing and making functions by name. The
 * tests pass in a FrameworkTestCore, fire client events on it and count the listeners left. What
 * the plug-in did inside the module comes back as text in an environment variable, so the fixture
 * clears that variable before it loads the module.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FrameworkTestCore.h"
#include "core_library/YzIPlugin.h"
#include "platform/kernel.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

using YzEnumPluginFunction = HRESULT (*)(INT* count, const char* const** contracts);
using YzGetPluginFunction = HRESULT (*)(LPCSTR contract, YzIServiceCore* core, IUnknown** out);
using GetFunctionFunction = void* (*)(LPCSTR name);

// An unset variable reads as empty text, because a std::string must not be built from the null
// that getenv then returns.
std::string SampleLog() {
  const char* log = std::getenv("TW_SAMPLE_PLUGIN_LOG");
  return log ? log : "";
}

class PluginModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable belongs to the process, so text left by an earlier test would be read as this
    // one's.
    unsetenv("TW_SAMPLE_PLUGIN_LOG");
    module_ = LoadLibraryW(tw::Utf8ToUtf16(SAMPLE_MODULE_PATH).c_str());
    // A fatal failure here skips the test body but not TearDown, which is why TearDown checks for
    // a null module.
    ASSERT_TRUE(module_);
    getFunction_ = reinterpret_cast<GetFunctionFunction>(GetProcAddress(module_, "GetFunction"));
    ASSERT_TRUE(getFunction_);
    enumPlugin_ = reinterpret_cast<YzEnumPluginFunction>(getFunction_("YzEnumPlugin"));
    getPlugin_ = reinterpret_cast<YzGetPluginFunction>(getFunction_("YzGetPlugin"));
    ASSERT_TRUE(enumPlugin_ && getPlugin_);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  HRESULT Get(const std::string& contract, UnknownPtr& out, YzIServiceCore* core) {
    return getPlugin_(contract.c_str(), core, out.Put());
  }

  // Members are destroyed after TearDown, so the module is unloaded while the platform root still
  // stands.
  tw::testing::ScopedPlatformRoot root_;
  HMODULE module_ = nullptr;
  GetFunctionFunction getFunction_ = nullptr;
  YzEnumPluginFunction enumPlugin_ = nullptr;
  YzGetPluginFunction getPlugin_ = nullptr;
};

TEST_F(PluginModuleTest, ExportsListTheTableAndMakeANewObjectPerContractInAnyLetterCase) {
  EXPECT_EQ(getFunction_("YzGetPlugin"), reinterpret_cast<void*>(getPlugin_));
  EXPECT_EQ(getFunction_("YzUnknown"), nullptr);
  EXPECT_EQ(getFunction_(nullptr), nullptr);

  // A start value no listing would give shows that the failing call below leaves the count alone.
  INT count = -1;
  const char* const* names = nullptr;
  EXPECT_EQ(enumPlugin_(&count, nullptr), E_FAIL);
  EXPECT_EQ(count, -1);
  ASSERT_EQ(enumPlugin_(&count, &names), S_OK);
  // Fatal on a mismatch, since the names are indexed up to 2 below.
  ASSERT_EQ(count, 4);
  EXPECT_EQ(std::string(names[0]), MakeContract("SamplePlugin"));
  EXPECT_EQ(std::string(names[2]), MakeContract("ThrowingPlugin"));

  FrameworkTestCore core;
  // Declared after the core and therefore destroyed before it.
  UnknownPtr first, second, none;
  // The table lists the name as SamplePlugin; the lower-case spelling has to find the same entry.
  ASSERT_EQ(Get(MakeContract("sampleplugin"), first, &core.core), S_OK);
  ASSERT_EQ(Get(MakeContract("SamplePlugin"), second, &core.core), S_OK);
  EXPECT_NE(first.Get(), second.Get());
  auto plugin = first.As<YzIPlugin>();
  ASSERT_TRUE(plugin);
  StringPtr version;
  ASSERT_EQ(plugin->GetVersion(version.Put()), S_OK);
  LPCWSTR text = nullptr;
  version->GetBuffer(&text);
  EXPECT_EQ(std::u16string(text), u"0.1.0");

  // The bare name, without what MakeContract adds to it, is not a contract.
  EXPECT_EQ(Get("SamplePlugin", none, &core.core), E_FAIL);
  EXPECT_EQ(Get(MakeContract("Unknown"), none, &core.core), E_FAIL);
  // A null core fails and clears the caller's pointer.
  IUnknown* given = reinterpret_cast<IUnknown*>(&core);
  // Called directly rather than through Get, so the pointer starts non-null and its clearing can
  // be seen.
  EXPECT_EQ(getPlugin_(MakeContract("SamplePlugin").c_str(), nullptr, &given), E_FAIL);
  EXPECT_EQ(given, nullptr);
  first.Reset();
  second.Reset();
}

TEST_F(PluginModuleTest, APluginThatFailsToBeMadeGivesEFailAndLeavesNothingRegistered) {
  for (const char* name : {"ThrowingPlugin", "FailingSetupPlugin"}) {
    FrameworkTestCore core;
    IUnknown* out = reinterpret_cast<IUnknown*>(&core);
    EXPECT_EQ(getPlugin_(MakeContract(name).c_str(), &core.core, &out), E_FAIL) << name;
    EXPECT_EQ(out, nullptr) << name;
    // A listener still counted here would belong to a plug-in its caller never received.
    EXPECT_EQ(core.events.ListenerCount(), 0u) << name;
  }
}

TEST_F(PluginModuleTest, APluginFollowsTheClientLifeCycleAndLeavesNothingRegisteredAtFinalize) {
  FrameworkTestCore core;
  UnknownPtr plugin;
  ASSERT_EQ(Get(MakeContract("SamplePlugin"), plugin, &core.core), S_OK);
  EXPECT_EQ(core.events.ListenerCount(), 5u);

  // Client.Finalize comes last because the plug-in detaches on it; the log below shows the events
  // in this same order.
  for (const char16_t* id : {u"Client.Loaded", u"Client.Visible", u"Client.Initialize", u"Client.Initialized",
                             u"Client.Closing", u"Client.Finalize"})
    core.events.Fire(id, {});
  // Only the services this core has are reached.
  EXPECT_EQ(SampleLog(),
            "Client.Loaded;reached:PluginService,FactoryService,EventService,ActionManager,StringBuilder,;Client.Visible;"
            "Client.Initialize;"
            "Client.Initialized;Client.Closing;Client.Finalize;");
  // The listener and the action the plug-in added on its own went with the client's.
  EXPECT_EQ(core.events.ListenerCount(), 0u);
  EXPECT_TRUE(core.actions.actions.empty());

  // Detached: later client events reach nothing.
  core.events.Fire(u"Client.Closing", {});
  // The log grows at its end, so a Client.Closing delivered after Client.Finalize would produce
  // exactly this run of names.
  EXPECT_EQ(SampleLog().find("Client.Closing;Client.Finalize;Client.Closing"), std::string::npos);
}

TEST_F(PluginModuleTest, APluginThatDeclinesClientEventsReceivesNone) {
  FrameworkTestCore core;
  UnknownPtr plugin;
  ASSERT_EQ(Get(MakeContract("QuietPlugin"), plugin, &core.core), S_OK);
  // Counted before any event is fired: the plug-in never registered, rather than ignoring what it
  // receives.
  EXPECT_EQ(core.events.ListenerCount(), 0u);
  core.events.Fire(u"Client.Loaded", {});
  core.events.Fire(u"Client.Finalize", {});
  EXPECT_EQ(SampleLog(), "");
  // It still has its wrapper, so it still answers through it.
  StringPtr guid;
  EXPECT_EQ(plugin.As<YzIPlugin>()->GetGUID(guid.Put()), S_OK);
}

}  // namespace
