#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXml.h"
#include "core_library/testing/FakeMainWindow.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/kernel.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"

namespace {

namespace fs = std::filesystem;

std::string SampleLog() {
  const char* log = std::getenv("TW_SAMPLE_PLUGIN_LOG");
  return log ? log : "";
}

// The real Core in a folder of its own, with the sample module copied owner-only into the user
// plug-in folder, where PluginService takes only modules it trusts.
class CoreLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("TW_SAMPLE_PLUGIN_LOG");
    const fs::path dir = folder_.path();
    const fs::path coreDir = dir / "core";
    userDir_ = dir / "plugin.user";
    fs::create_directories(coreDir);
    fs::create_directories(userDir_);
    fs::permissions(userDir_, fs::perms::owner_all);
    fs::copy_file(CORE_MODULE_PATH, coreDir / "Core.yx");
    fs::copy_file(PLATFORM_LIBRARY_PATH, coreDir / fs::path(PLATFORM_LIBRARY_PATH).filename());
    fs::copy_file(SAMPLE_MODULE_PATH, userDir_ / "SamplePlugins.yx");
    fs::permissions(userDir_ / "SamplePlugins.yx", fs::perms::owner_read | fs::perms::owner_write);

    module_ = LoadLibraryW(tw::Utf8ToUtf16((coreDir / "Core.yx").string()).c_str());
    ASSERT_TRUE(module_);
    auto getFunction = reinterpret_cast<void* (*)(LPCSTR)>(GetProcAddress(module_, "GetFunction"));
    ASSERT_TRUE(getFunction);
    auto getServiceCore = reinterpret_cast<GetServiceCoreFunction>(getFunction("GetServiceCore"));
    ASSERT_TRUE(getServiceCore);
    getServiceCore(core_.Put());
    ASSERT_TRUE(core_);
    events_ = Service<YzIEventService>("EventService");
    plugins_ = Service<YzIPluginService>("PluginService");
    factory_ = Service<YzIFactoryService>("FactoryService");
    ASSERT_TRUE(factory_);
    auto directories = Service<YzIDirectoryService>("DirectoryService");
    ASSERT_TRUE(events_ && plugins_ && directories);
    ASSERT_EQ(directories->SetPath(u"plugin.user", tw::Utf8ToUtf16(userDir_.string()).c_str()), S_OK);
  }
  void TearDown() override {
    events_.Reset();
    plugins_.Reset();
    factory_.Reset();
    if (core_) core_->TerminateServices();
    core_.Reset();
    // Core stays loaded: its reset handlers run with the platform root's.
  }

  template <class T>
  ComPtr<T> Service(const char* name) {
    UnknownPtr service;
    if (FAILED(core_->GetService(MakeContract(name).c_str(), core_.Get(), service.Put()))) return {};
    return service.As<T>();
  }

  void Fire(const char16_t* id) {
    UnknownPtr made;
    ASSERT_EQ(factory_->CreateInstance(tw::Utf8ToUtf16(MakeContract("YzIStringDictionary")).c_str(), made.Put()), S_OK);
    ComPtr<YzIStringArray> results;
    ASSERT_EQ(events_->FireEventNow(id, made.As<YzIStringDictionary>().Get(), results.Put()), S_OK)
        << tw::Utf16ToUtf8(id);
  }

  tw::testing::ScopedPlatformRoot root_;
  tw::testing::ScopedTempDir folder_;
  fs::path userDir_;
  HMODULE module_ = nullptr;
  ComPtr<YzIServiceCore> core_;
  ComPtr<YzIEventService> events_;
  ComPtr<YzIPluginService> plugins_;
  ComPtr<YzIFactoryService> factory_;
};

TEST_F(CoreLoadingTest, ASampleModuleInTheUserFolderLoadsByContractAndFollowsTheClient) {
  UnknownPtr plugin;
  ASSERT_EQ(plugins_->GetPlugin(MakeContract("SamplePlugin").c_str(), core_.Get(), plugin.Put()), S_OK);
  ASSERT_TRUE(plugin.As<YzIPlugin>());

  for (const char16_t* id : {u"Client.Loaded", u"Client.Visible", u"Client.Initialize", u"Client.Initialized",
                             u"Client.Closing", u"Client.Finalize"})
    Fire(id);
  ASSERT_TRUE(tw::testing::PumpUntil([] { return SampleLog().find("Client.Finalize;") != std::string::npos; }))
      << SampleLog();
  EXPECT_EQ(SampleLog(),
            // Every service and built-in plug-in Core has, through the wrapper's getters.
            "Client.Loaded;reached:PluginService,GraphicsService,FactoryService,WindowService,EventService,"
            "PropertyService,GraphicResourceService,WidgetService,TranslatorService,GlobalStorageService,"
            "ActionManager,TabManager,BrowserManager,PageDataManager,BookmarkManagerV3,XmlWidgetManager,UriAction,"
            "FaviconManagerV3,HistoryManager,SearchManager,SearchHistoryManager,WindowOrderManager,"
            "BasicToolBarManager,UserAgentManager,XmlWidgetPopup,InputHandler,"
            "DirectoryService,StringBuilder,;"
            "Client.Visible;Client.Initialize;Client.Initialized;Client.Closing;Client.Finalize;");
  // Every listener went at "Client.Finalize": a later client event reaches nothing.
  Fire(u"Client.Closing");
  tw::testing::PumpMessages();
  EXPECT_EQ(SampleLog().find("Client.Finalize;Client.Closing"), std::string::npos);
  plugin.Reset();
}

// The wrapper finds the main window's elements in the layout the real XML service read: by id
// for their rectangle (the browser area's too) and by an attribute for their id.
TEST_F(CoreLoadingTest, TheWrapperReadsTheMainWindowsLayout) {
  auto xml = Service<YzIXmlService>("XmlService");
  auto widgets = Service<YzIWidgetService>("WidgetService");
  ASSERT_TRUE(xml && widgets);
  auto window = core_library::testing::FakeMainWindow::Make();
  ASSERT_EQ(xml->CreateDocument(u"<layout id='root'><bar id='Bar' role='Tools'/><area>"
                                u"<page id='BrowserAreaWidget' rect='10,80,1190,780' role='page'/></area></layout>",
                                window->tree.Put()),
            S_OK);
  ASSERT_EQ(widgets->Register(u"MainWindow", static_cast<YzIXmlWidgetWindow*>(window.Get())), S_OK);
  ComPtr<IServiceCoreWrap> wrap = CreateServiceCoreWrap(core_.Get(), false);

  UnknownPtr layout;
  wrap->GetWidgetWindowElement(u"MainWindow", layout.Put());
  EXPECT_EQ(layout.As<YzIXmlDocument>().Get(), window->tree.Get());
  RECT rect{1, 1, 1, 1};
  wrap->GetWidgetRect(u"BrowserAreaWidget", 1, &rect);
  EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<LONG>{10, 80, 1190, 780}));
  // Without a main window handle (no window service's main window here) the browser area is
  // the element's rectangle as it is; an element of no such id leaves an empty one.
  wrap->GetBrowserAreaRect(&rect);
  EXPECT_EQ(rect.bottom, 780);
  wrap->GetWidgetRect(u"Missing", 1, &rect);
  EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<LONG>{0, 0, 0, 0}));
  // Depth first, letter case aside; an element without an id is passed over.
  EXPECT_EQ(wrap->FindElementIdByAttribute(u"role", u"PAGE"), u"BrowserAreaWidget");
  EXPECT_EQ(wrap->FindElementIdByAttribute(u"role", u"tools"), u"Bar");
  EXPECT_EQ(wrap->FindElementIdByAttribute(u"role", u"none"), u"");
  ComPtr<YzIXmlElement> page;
  ASSERT_EQ(window->tree->FindElementById(u"BrowserAreaWidget", page.Put()), S_OK);
  EXPECT_EQ(wrap->GetElementAttribute(page.Get(), u"role"), u"page");
  EXPECT_EQ(wrap->GetElementAttribute(page.Get(), u"absent"), u"");
  widgets->Unregister(u"MainWindow");
  wrap.Reset();
}

}  // namespace
