/*
 * Loads a private copy of Core from a temporary folder and asks its PluginService for plug-ins by
 * contract, checking which source answers, that the object is kept for later requests, and when it
 * is let go. The fixture's Get passes the loaded service core along with a contract, and GuidOf
 * turns the result into text that shows who made it. Test modules report back through an
 * environment variable read by ModuleLog, so it is cleared before Core is loaded. The termination
 * test adds two probes that write to one shared list, and the last test bypasses PluginService to
 * call Core's exported plug-in table directly.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIExtensionManager.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWidgetService.h"
#include "platform/com/object.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

namespace fs = std::filesystem;

using YzEnumPluginFunction = HRESULT (*)(INT* count, const char* const** contracts);
using YzGetPluginFunction = HRESULT (*)(LPCSTR contract, YzIServiceCore* core, IUnknown** out);

// The environment belongs to the whole process, so text that a loaded module puts there can be
// read here. An unset variable counts as an empty log, because a std::string must not be built
// from a null pointer.
std::string ModuleLog() {
  const char* log = std::getenv("TW_PLUGIN_MODULE_LOG");
  return log ? log : "";
}

// The two bracketed results keep a null object apart from an object that lacks YzIPlugin, so a
// failed comparison shows which of them happened.
std::u16string GuidOf(IUnknown* plugin) {
  if (!plugin) return u"<null>";
  ComPtr<YzIPlugin> identity;
  if (FAILED(plugin->QueryInterface(__uuidof(YzIPlugin), identity.PutVoid()))) return u"<no plug-in>";
  StringPtr guid;
  identity->GetGUID(guid.Put());
  return TextOf(guid.Get());
}

// A copy of Core with the test module "BesidePlugins" beside it, and a user plug-in folder with
// "UserPlugins", which DirectoryService does not name until a test says so.
class PluginServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable outlives a single test, so entries left by an earlier one would otherwise
    // satisfy or spoil the log checks here.
    unsetenv("TW_PLUGIN_MODULE_LOG");
    fs::path dir = folder_.path();
    coreDir_ = dir / "core";
    userDir_ = dir / "user";
    fs::create_directories(coreDir_);
    fs::create_directories(userDir_);
    // Modes are set outright after creating or copying, so they do not depend on the umask or on
    // the mode of the source file. The baseline leaves group and others without write access,
    // which the test of a writable module then changes.
    fs::permissions(userDir_, fs::perms(0755));
    fs::copy_file(CORE_MODULE_PATH, coreDir_ / "Core.yx");
    fs::copy_file(PLATFORM_LIBRARY_PATH, coreDir_ / fs::path(PLATFORM_LIBRARY_PATH).filename());
    fs::copy_file(fs::path(PLUGIN_MODULE_DIR) / "BesidePlugins.yx", coreDir_ / "BesidePlugins.yx");
    fs::copy_file(fs::path(PLUGIN_MODULE_DIR) / "UserPlugins.yx", userDir_ / "UserPlugins.yx");
    fs::permissions(userDir_ / "UserPlugins.yx", fs::perms(0644));
    // Both the plug-in module and the platform library must already lie beside Core at this point.
    // Loading by full path makes the temporary folder the one that Core's own location leads to.
    core_ = std::make_unique<LoadedCore>((coreDir_ / "Core.yx").string());
    ASSERT_TRUE(core_->Ready());
    plugins_ = core_->Service<YzIPluginService>("PluginService");
    ASSERT_TRUE(plugins_);
  }

  // Kept out of SetUp so that a test can ask for a contract both before and after the folder is
  // known: "UserPlugin" goes from E_FAIL to S_OK across this call.
  void NameUserFolder() {
    auto directories = core_->Service<YzIDirectoryService>("DirectoryService");
    ASSERT_TRUE(directories);
    ASSERT_EQ(directories->SetPath(u"plugin.user", tw::Utf8ToUtf16(userDir_.string()).c_str()), S_OK);
  }

  HRESULT Get(const std::string& contract, UnknownPtr& out) {
    return plugins_->GetPlugin(contract.c_str(), core_->core.Get(), out.Put());
  }

  // Members are destroyed in reverse order: the plug-in service reference goes first, then the
  // loaded Core it came from, and the folder holding the files last.
  tw::testing::ScopedTempDir folder_;
  fs::path coreDir_;
  fs::path userDir_;
  std::unique_ptr<LoadedCore> core_;
  ComPtr<YzIPluginService> plugins_;
};

TEST_F(PluginServiceTest, BuiltInTableWinsAndEveryContractIsMadeOnce) {
  UnknownPtr first, second;
  ASSERT_EQ(Get(MakeContract("ThemeManager"), first), S_OK);
  ASSERT_EQ(Get(MakeContract("ThemeManager"), second), S_OK);
  // Pointer equality shows that the second request was answered with the object kept from the
  // first, not with an equal new one.
  EXPECT_EQ(first.Get(), second.Get());
  // The module beside Core lists the contract too, and is never asked for it.
  EXPECT_EQ(GuidOf(first.Get()), u"{C4699725-AD26-4A45-ABB2-0618032374E6}");
  auto theme = first.As<YzIThemeManager>();
  ASSERT_TRUE(theme);
  void* out = nullptr;
  // With somewhere to put a result the answer is E_NOTIMPL; a null result pointer is noticed first
  // and gives E_POINTER instead.
  EXPECT_EQ(theme->Unsupported(nullptr, nullptr, &out), E_NOTIMPL);
  EXPECT_EQ(theme->Unsupported(nullptr, nullptr, nullptr), E_POINTER);
}

TEST_F(PluginServiceTest, ModulesBesideCoreAndInTheUserFolderMakeTheirContracts) {
  UnknownPtr plugin;
  // Before DirectoryService names "plugin.user" only Core's folder is scanned.
  ASSERT_EQ(Get(MakeContract("BesidePlugin"), plugin), S_OK);
  // The text reads module, contract, then a running number: 1 marks the first object this module
  // has made.
  EXPECT_EQ(GuidOf(plugin.Get()), u"BesidePlugins:BesidePlugin@tarnwick.example:1");
  // This failure must not be remembered for the contract, since the same request succeeds below
  // once the folder is named.
  EXPECT_EQ(Get(MakeContract("UserPlugin"), plugin), E_FAIL);

  NameUserFolder();
  UnknownPtr user, again;
  ASSERT_EQ(Get(MakeContract("UserPlugin"), user), S_OK);
  ASSERT_EQ(Get(MakeContract("UserPlugin"), again), S_OK);
  EXPECT_EQ(user.Get(), again.Get());
  EXPECT_EQ(GuidOf(user.Get()), u"UserPlugins:UserPlugin@tarnwick.example:1");
  // The module met first keeps a contract that both list.
  UnknownPtr shared;
  ASSERT_EQ(Get(MakeContract("SharedPlugin"), shared), S_OK);
  // The number is 2 because "BesidePlugin" took 1 in this module, while "UserPlugin" was counted
  // by its own module.
  EXPECT_EQ(GuidOf(shared.Get()), u"BesidePlugins:SharedPlugin@tarnwick.example:2");

  // A factory's null object is a success, and so is every later request.
  UnknownPtr none;
  EXPECT_EQ(Get(MakeContract("NullPlugin"), none), S_OK);
  EXPECT_FALSE(none);
  EXPECT_EQ(Get(MakeContract("NullPlugin"), none), S_OK);
  EXPECT_FALSE(none);
}

TEST_F(PluginServiceTest, ModuleContractsEndingInTheModuleExtensionAreLowerCased) {
  UnknownPtr plugin;
  // The contract reaches the factory already lowered: "BesidePlugins.YX" comes back in the text as
  // "besideplugins.yx". The object is also kept under that form, so the lower-case request below
  // finds it.
  ASSERT_EQ(Get("BesidePlugins.YX", plugin), S_OK);
  EXPECT_EQ(GuidOf(plugin.Get()), u"BesidePlugins:besideplugins.yx:1");
  UnknownPtr cached;
  ASSERT_EQ(Get("besideplugins.yx", cached), S_OK);
  EXPECT_EQ(cached.Get(), plugin.Get());
  // Only the ending counts: elsewhere in the contract the extension is left as written.
  EXPECT_EQ(Get("Mixed.Yx.Plugin", plugin), S_OK);
  // Fails although the object for the mixed-case spelling was just made, so contracts are
  // otherwise compared with case.
  EXPECT_EQ(Get("mixed.yx.plugin", plugin), E_FAIL);
}

TEST_F(PluginServiceTest, ReleasedContractsFailForTheRestOfTheService) {
  UnknownPtr plugin;
  ASSERT_EQ(Get(MakeContract("BesidePlugin"), plugin), S_OK);
  // The test's own reference has to go first. Otherwise the plug-in would survive ReleasePlugin
  // and its "gone" entry would not be in the log yet.
  plugin.Reset();
  EXPECT_EQ(plugins_->ReleasePlugin(MakeContract("BesidePlugin").c_str()), S_OK);
  EXPECT_NE(ModuleLog().find("gone:BesidePlugin@tarnwick.example=0"), std::string::npos) << ModuleLog();
  // A released contract is not made anew, yet releasing it a second time still succeeds.
  EXPECT_EQ(Get(MakeContract("BesidePlugin"), plugin), E_FAIL);
  EXPECT_EQ(plugins_->ReleasePlugin(MakeContract("BesidePlugin").c_str()), S_OK);

  // Releasing a contract nobody asked for leaves nothing behind.
  EXPECT_EQ(plugins_->ReleasePlugin(MakeContract("SharedPlugin").c_str()), S_OK);
  // Succeeds because the release above came before any request. Once the object exists,
  // ReleaseAllPlugins closes the contract just as ReleasePlugin does for a single one.
  EXPECT_EQ(Get(MakeContract("SharedPlugin"), plugin), S_OK);
  EXPECT_EQ(plugins_->ReleaseAllPlugins(), S_OK);
  EXPECT_EQ(Get(MakeContract("SharedPlugin"), plugin), E_FAIL);
  EXPECT_EQ(plugins_->ReleasePlugin(nullptr), E_INVALIDARG);
}

TEST_F(PluginServiceTest, ArgumentsAreCheckedCoreBeforeOutPointer) {
  UnknownPtr plugin;
  EXPECT_EQ(plugins_->GetPlugin(nullptr, core_->core.Get(), plugin.Put()), E_INVALIDARG);
  // Both the core and the out pointer are null here, so E_INVALIDARG rather than E_POINTER shows
  // which check comes first. The next line supplies the core and reaches the second check.
  EXPECT_EQ(plugins_->GetPlugin(MakeContract("ThemeManager").c_str(), nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(plugins_->GetPlugin(MakeContract("ThemeManager").c_str(), core_->core.Get(), nullptr), E_POINTER);
  EXPECT_EQ(Get(MakeContract("NobodysPlugin"), plugin), E_FAIL);
}

TEST_F(PluginServiceTest, AModuleOthersCanWriteIsNotLoadedFromTheUserFolder) {
  // Compared with the 0644 set in SetUp, only the write bit for others is added, so that bit alone
  // accounts for the refusal.
  fs::permissions(userDir_ / "UserPlugins.yx", fs::perms(0646));
  NameUserFolder();
  UnknownPtr plugin;
  EXPECT_EQ(Get(MakeContract("UserPlugin"), plugin), E_FAIL);
  // Beside Core the installation decides what is there.
  EXPECT_EQ(Get(MakeContract("BesidePlugin"), plugin), S_OK);
}

// Kept by a service; records the moment it is let go.
class OrderProbe final : public tw::OwnedComObject<IUnknown> {
 public:
  OrderProbe(std::vector<std::string>& order, std::string name) : order_(order), name_(std::move(name)) {}
  // The probe lives on the test's stack and holds one reference of its own, so a count of 1 means
  // the service has dropped the last reference it held.
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = OwnedComObject::Release();
    // The log is captured at the moment of release. An empty log gives plain "widget", while a
    // plug-in that has already gone gives "widget after gone:...", so one string records both the
    // event and what preceded it.
    if (left == 1) order_.push_back(name_ + (ModuleLog().empty() ? "" : " after " + ModuleLog()));
    return left;
  }

 private:
  std::vector<std::string>& order_;
  std::string name_;
};

// A task that waits in TaskService's queue; records the moment it is let go.
class TaskProbe final : public tw::OwnedComObject<YzITask> {
 public:
  explicit TaskProbe(std::vector<std::string>& order) : order_(order) {}
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = OwnedComObject::Release();
    if (left == 1) order_.push_back("task after " + ModuleLog());
    return left;
  }
  STDMETHODIMP Execute() override { return S_OK; }

 private:
  std::vector<std::string>& order_;
};

TEST_F(PluginServiceTest, TerminationReleasesPluginsTasksAndWidgetsFirstWhileOtherServicesAnswer) {
  std::vector<std::string> order;
  OrderProbe widget(order, "widget"), property(order, "property");
  TaskProbe task(order);
  {
    // These pointers live in an inner block so that their references end before termination; a
    // reference still held here would keep a service or the plug-in alive past it.
    auto tasks = core_->Service<YzITaskService>("TaskService");
    ASSERT_TRUE(tasks);
    // The long delay keeps the task queued, so its release comes from termination and not from
    // having run.
    ASSERT_EQ(tasks->PostDelayedTask(&task, u"Test.Probe", 3600000, false), S_OK);
    UnknownPtr plugin;
    ASSERT_EQ(Get(MakeContract("BesidePlugin"), plugin), S_OK);
    auto widgets = core_->Service<YzIWidgetService>("WidgetService");
    ASSERT_TRUE(widgets);
    ASSERT_EQ(widgets->Register(u"MainWindow", &widget), S_OK);
    auto properties = core_->Service<YzIPropertyService>("PropertyService");
    ASSERT_EQ(properties->SetObject(u"probe", &property), S_OK);
  }
  // The fixture's reference would likewise keep PluginService from being destroyed during the call
  // below.
  plugins_.Reset();
  ASSERT_EQ(core_->core->TerminateServices(), S_OK);
  // The plug-in still found PropertyService (S_OK is 0) while PluginService let it go.
  const std::string gone = "gone:BesidePlugin@tarnwick.example=0;";
  // Comparing the whole list fixes the order task, widget, property, and also catches a probe that
  // is let go twice or not at all. The identical suffix shows that the plug-in had gone before the
  // first of them.
  EXPECT_EQ(order, (std::vector<std::string>{"task after " + gone, "widget after " + gone, "property after " + gone}));
}

TEST(BuiltInPluginTable, EachListedPluginIsMadeAsANewPluginObjectEachTime) {
  LoadedCore core;
  ASSERT_TRUE(core.Ready());
  auto enumPlugin = reinterpret_cast<YzEnumPluginFunction>(core.getFunction("YzEnumPlugin"));
  auto getPlugin = reinterpret_cast<YzGetPluginFunction>(core.getFunction("YzGetPlugin"));
  ASSERT_TRUE(enumPlugin && getPlugin);
  INT count = 0;
  const char* const* contracts = nullptr;
  ASSERT_EQ(enumPlugin(&count, &contracts), S_OK);
  // Copied into strings so that the duplicate check compares text instead of addresses. The list
  // must not be empty, or the loop would pass without testing anything.
  std::vector<std::string> listed(contracts, contracts + count);
  ASSERT_FALSE(listed.empty());
  for (const std::string& contract : listed) {
    EXPECT_EQ(std::count(listed.begin(), listed.end(), contract), 1) << contract;  // listed once
    UnknownPtr plugin;
    // The table accepts a null core, unlike PluginService, which answers E_INVALIDARG for one.
    ASSERT_EQ(getPlugin(contract.c_str(), nullptr, plugin.Put()), S_OK) << contract;
    EXPECT_TRUE(plugin.As<YzIPlugin>()) << contract;
  }
  EXPECT_EQ(enumPlugin(nullptr, &contracts), E_INVALIDARG);

  UnknownPtr a, b;
  ASSERT_EQ(getPlugin(MakeContract("ThemeManager").c_str(), nullptr, a.Put()), S_OK);
  ASSERT_EQ(getPlugin(MakeContract("ThemeManager").c_str(), nullptr, b.Put()), S_OK);
  // Keeping one object per contract is PluginService's work; the table beneath it builds another
  // on each call.
  EXPECT_NE(a.Get(), b.Get());
  // A result of 2 means the object was handed over with exactly one reference, the one that the
  // smart pointer owns. The extra one is given back at once.
  EXPECT_EQ(a->AddRef(), 2u);
  a->Release();
  EXPECT_EQ(getPlugin(MakeContract("thememanager").c_str(), nullptr, a.Put()), E_FAIL);
  EXPECT_EQ(getPlugin(MakeContract("ThemeManager").c_str(), nullptr, nullptr), E_INVALIDARG);
}

}  // namespace
