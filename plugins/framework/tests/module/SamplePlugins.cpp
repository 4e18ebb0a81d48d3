// A plug-in module on the framework, for the tests: "SamplePlugin" follows the client's life
// cycle and appends each event it receives to TW_SAMPLE_PLUGIN_LOG; "QuietPlugin" asks for no
// client events; "ThrowingPlugin" fails in its constructor and "FailingSetupPlugin" in its set-up,
// after its client listeners are added. On "Client.Loaded" the sample logs
// which of the core's services its wrapper reached ("reached:EventService,...").
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "core_library/YzIActionManager.h"
#include "core_library/YzIBasicToolBarManager.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIGraphicsService.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/YzIInputHandler.h"
#include "core_library/YzIPageDataManager.h"
#include "core_library/YzISearchHistoryManager.h"
#include "core_library/YzISearchManager.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITranslatorService.h"
#include "core_library/YzIUriAction.h"
#include "core_library/YzIUserAgentManager.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIWindowOrderManager.h"
#include "core_library/YzIWindowService.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "framework/PluginModule.h"
#include "platform/utf16.h"

namespace {

// Only declared, never defined: a getter that is not a void member function with one argument
// stops the build instead of being called wrongly.
template <class Member>
struct FirstArgument;
// Takes the argument type out of a pointer to a member function: for void (Owner::*)(X**) the type
// is X**.
template <class Owner, class Argument>
struct FirstArgument<void (Owner::*)(Argument)> {
  using type = Argument;
};

// The log is a list in an environment variable, each entry ended by ";", so two events read
// "Client.Loaded;Sample.Hello;". The old value is copied into a string before setenv, because the
// pointer from getenv may no longer be valid once the variable changes.
void Log(const std::u16string& event) {
  const char* old = std::getenv("TW_SAMPLE_PLUGIN_LOG");
  std::string text = old ? old : "";
  text += tw::Utf16ToUtf8(event) + ";";
  setenv("TW_SAMPLE_PLUGIN_LOG", text.c_str(), 1);
}

// Base of the other three plug-ins as well, so what is logged here is logged for them too, as far
// as they get that far.
class TSamplePlugin : public TYzIPluginImpl {
 public:
  using TYzIPluginImpl::TYzIPluginImpl;

 protected:
  std::u16string GetVersionText() override { return u"0.1.0"; }
  // None of the derived plug-ins overrides this, so all four report the same GUID.
  std::u16string GetGUIDText() override { return u"{5E1E2F0A-3C47-4F57-9B1D-0C2A6A4E7D11}"; }
  void OnClientInitialize(const std::u16string& id, YzIEvent*) override { Log(id); }
  void OnClientVisible(const std::u16string& id, YzIEvent*) override { Log(id); }
  void OnClientClosing(const std::u16string& id, YzIEvent*) override { Log(id); }
  // Logs the event first, then the services reached, and registers its own handlers last. Without
  // a wrapper the list is left out, but the handlers are still registered.
  void OnClientLoaded() override {
    Log(u"Client.Loaded");
    if (const ComPtr<IServiceCoreWrap>& wrap = ServiceCoreWrap()) {
      std::u16string reached = u"reached:";
      auto note = [&](const char16_t* name, const auto& service) {
        if (service) reached += std::u16string(name) + u",";
      };
      // Every getter of a service or built-in plug-in, in slot order.
      auto ask = [&](const char16_t* name, auto getter) {
        using Pointer = std::remove_pointer_t<std::remove_pointer_t<typename FirstArgument<decltype(getter)>::type>>;
        // The getter takes an X**, and removing both pointers gives the interface X. The pointer
        // starts empty, so a service the getter does not supply adds nothing to the list; one that
        // it does supply is released when the lambda ends.
        ComPtr<Pointer> service;
        (wrap.Get()->*getter)(service.Put());
        note(name, service);
      };
      // The order of these calls is the order of the names in the log. With just two services
      // present the entry would read "reached:PluginService,EventService,".
      ask(u"PluginService", &IServiceCoreWrap::GetPluginService);
      ask(u"GraphicsService", &IServiceCoreWrap::GetGraphicsService);
      ask(u"FactoryService", &IServiceCoreWrap::GetFactoryService);
      ask(u"WindowService", &IServiceCoreWrap::GetWindowService);
      ask(u"EventService", &IServiceCoreWrap::GetEventService);
      ask(u"PropertyService", &IServiceCoreWrap::GetPropertyService);
      ask(u"GraphicResourceService", &IServiceCoreWrap::GetGraphicResourceService);
      ask(u"WidgetService", &IServiceCoreWrap::GetWidgetService);
      ask(u"TranslatorService", &IServiceCoreWrap::GetTranslatorService);
      ask(u"GlobalStorageService", &IServiceCoreWrap::GetGlobalStorageService);
      ask(u"ActionManager", &IServiceCoreWrap::GetActionManager);
      ask(u"TabManager", &IServiceCoreWrap::GetTabManager);
      ask(u"BrowserManager", &IServiceCoreWrap::GetBrowserManager);
      ask(u"PageDataManager", &IServiceCoreWrap::GetPageDataManager);
      ask(u"BookmarkManagerV3", &IServiceCoreWrap::GetBookmarkManagerV3);
      ask(u"XmlWidgetManager", &IServiceCoreWrap::GetXmlWidgetManager);
      ask(u"UriAction", &IServiceCoreWrap::GetUriAction);
      ask(u"FaviconManagerV3", &IServiceCoreWrap::GetFaviconManagerV3);
      ask(u"HistoryManager", &IServiceCoreWrap::GetHistoryManager);
      ask(u"SearchManager", &IServiceCoreWrap::GetSearchManager);
      ask(u"SearchHistoryManager", &IServiceCoreWrap::GetSearchHistoryManager);
      ask(u"WindowOrderManager", &IServiceCoreWrap::GetWindowOrderManager);
      ask(u"BasicToolBarManager", &IServiceCoreWrap::GetBasicToolBarManager);
      ask(u"UserAgentManager", &IServiceCoreWrap::GetUserAgentManager);
      ask(u"XmlWidgetPopup", &IServiceCoreWrap::GetXmlWidgetPopup);
      ask(u"InputHandler", &IServiceCoreWrap::GetInputHandler);
      ask(u"DirectoryService", &IServiceCoreWrap::GetDirectoryService);
      // A string is made rather than fetched, so it does not fit the helper above. It is noted
      // only if CreateString really delivered one.
      StringPtr text;
      wrap->CreateString(u"made", text.Put());
      note(u"StringBuilder", text);
      // The names are separated by commas and logged in one go, because ";" ends an entry.
      Log(reached);
    }
    // Both handlers capture nothing and write only through Log, so they hold no pointer to the
    // plug-in.
    AddStandardEventHandler(false, 7, [](const std::u16string& id, YzIEvent*) { Log(id); }, nullptr);
    RegisterActionHandler(u"Sample.Hello", [](YzIStringDictionary*) { Log(u"Sample.Hello"); });
  }
  void HandleClientFinalize(const std::u16string& id, YzIEvent* event) override {
    // The event is logged before the base class does its own finalising. That call must stay,
    // since this override replaces the base's handling instead of adding to it.
    Log(id);
    TYzIPluginImpl::HandleClientFinalize(id, event);
  }
};

// Changes only two switches and keeps the logging hooks. Being virtual, the switches have effect
// only when they are asked after the base constructors have run.
class TQuietPlugin final : public TSamplePlugin {
 public:
  using TSamplePlugin::TSamplePlugin;

 protected:
  bool UseEventDelayTask() override { return false; }
  bool AutoRegisterClientEvents() override { return false; }
};

class TThrowingPlugin final : public TSamplePlugin {
 public:
  // The base parts are fully built when this throws, so their destructors run, but the one of
  // TThrowingPlugin does not. Whoever creates the plug-in gets an exception and no object.
  explicit TThrowingPlugin(YzIServiceCore* core) : TSamplePlugin(core) { throw std::runtime_error("no sample today"); }
};

class TFailingSetupPlugin final : public TSamplePlugin {
 public:
  using TSamplePlugin::TSamplePlugin;

 protected:
  void RegisterClientEvents() override {
    // The base call must come first: the point of this plug-in is to fail while the listeners are
    // already in place, so that cleaning up has something to remove.
    TSamplePlugin::RegisterClientEvents();
    throw std::runtime_error("set-up failed");
  }
};

// Ties each contract name to the function that creates its plug-in. A new plug-in class needs a
// row here to be offered by the module.
const TPluginTableEntry kPlugins[] = {
    {TARNWICK_PLUGIN_CONTRACT("SamplePlugin"), &CreatePluginOf<TSamplePlugin>},
    {TARNWICK_PLUGIN_CONTRACT("QuietPlugin"), &CreatePluginOf<TQuietPlugin>},
    {TARNWICK_PLUGIN_CONTRACT("ThrowingPlugin"), &CreatePluginOf<TThrowingPlugin>},
    {TARNWICK_PLUGIN_CONTRACT("FailingSetupPlugin"), &CreatePluginOf<TFailingSetupPlugin>},
};

}  // namespace

// Stands outside the unnamed namespace, whose contents are not visible to other modules, but in
// the same source as the table, which can be named only here.
TARNWICK_PLUGIN_MODULE(kPlugins)
