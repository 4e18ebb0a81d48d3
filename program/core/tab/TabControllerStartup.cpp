/*
 * Brings the tabs up when the client starts. OnClientInitialize settles from settings, the Ctrl
 * key and handed-over parameters whether to restore, then loads the session, opens the handed-over
 * addresses, fills the groups still empty and shows the front tab. That order matters, as each
 * step works on what the one before left in the groups. OnClientInitialized follows with work that
 * can wait: the startup cabinet, a reserved tab and the eco snapshot. The helpers use the
 * controller's owner without a check and rely on the caller having made sure of it.
 */
#include "TabControllerStartup.h"

#include "TabController.h"
#include "TabControllerEco.h"
#include "TabControllerOpener.h"
#include "TabControllerRegistry.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "core_library/CorePages.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ReservedNames.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ShellHelpers.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXmlWidgetWindow.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace tab {
namespace {

// A tab backup is named by a bare file name in "backup\": anything that could reach another
// folder ("..", separators, a drive) copies nothing.
bool IsBareFileName(const std::u16string& name) {
  // "." and ".." hold no separator, so the loop below would let them through.
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (c == u'\\' || c == u'/' || c == u':') return false;
  return true;
}

// The backup replaces the session whole and on disk before it is loaded, so that a crash right
// after start-up never finds a half-copied session file.
bool CopyFileDurably(const std::u16string& source, const std::u16string& target) {
  std::string bytes;
  // Nothing is written unless the source was read whole, so a failed read leaves the target as it
  // was.
  return tw::ReadWholeFile(source.c_str(), bytes) && tw::ReplaceFileContents(target.c_str(), bytes);
}

std::u16string RelocateUrl(LPCWSTR id) {
  CStringW url = MakeRelocateUrl(id);
  return std::u16string(url.GetString(), url.GetLength());
}

}  // namespace

// An empty result means that there is no address to offer. With site updates off, every kind but
// "newtab_blank" ends at the home page, even an unknown one; with them on, an unknown kind gives
// empty text.
std::u16string TabStartup::ResolveNewTabUri(const std::u16string& kind) {
  if (!ServiceByName<YzIPropertyService>("PropertyService") || !ServiceByName<YzIDirectoryService>("DirectoryService"))
    return {};
  bool siteUpdates = ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                     u"client.SiteUpdates-EnableSiteUpdates", false);
  if (kind == u"newtab_blank") return u"about:blank";
  if (kind == u"newtab_homepage" || !siteUpdates) {
    std::u16string home =
        ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"client.ClientSetting-HomePage");
    // The build's own site on a name nobody can reach would greet every user with an error page:
    // such a home page counts as none.
    return IsUnreachableVendorAddress(home) ? std::u16string() : home;
  }
  if (kind == u"newtab_siteupdates")
    return DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), kSiteUpdatesPageKey);
  return {};
}

void TabStartup::UpdateHomeUrl() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  // The result is stored even when empty, so an address from an earlier setting does not linger.
  // OnClientInitialize reads it back from this key.
  properties->SetValue(u"app.tab.home-url",
                       ResolveNewTabUri(ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                                        u"client.ClientSetting-NewTab"))
                           .c_str());
}

std::u16string TabStartup::StartupParameterAddress(const std::u16string& item) {
  std::u16string address;
  if (EndsWithNoCase(item, u".url") || EndsWithNoCase(item, u".website")) {
    CStringW read = ReadInternetShortcutUrl(CStringW(item.c_str()));
    address.assign(read.GetString(), read.GetLength());
  }
  // Also reached by a shortcut that gave no address: the path of the shortcut is then opened
  // itself.
  if (address.empty()) address = item;
  // Tested after the shortcut is resolved, so a script address inside a shortcut file is refused
  // like one passed directly. Refusal is an empty text, which OpenAddresses skips.
  if (IsJavascriptUri(address)) return {};
  return address;
}

// A null group stands for the current one, here and in OpenWaitingTab. The activated tab has to be
// both blank and old enough; failing to find a group or a tab counts as no.
bool TabStartup::TakesBlankTab(YzITabGroup* group) {
  ComPtr<YzITabGroup> target(group);
  if (!target && FAILED(controller_.Owner()->GetCurrentGroupOrFirst(target.Put()))) return false;
  ComPtr<YzITab> activated;
  return target && SUCCEEDED(target->GetActivatedTab(activated.Put())) && activated &&
         controller_.Opener().IsBlankReusable(activated.Get()) &&
         TabOpener::IsOldEnoughToReuse(activated.Get(), target.Get());
}

ComPtr<YzITab> TabStartup::OpenWaitingTab(const std::u16string& address, YzITabGroup* group) {
  ComPtr<YzITabGroup> target(group);
  if (!target && FAILED(controller_.Owner()->GetCurrentGroupOrFirst(target.Put()))) return {};
  ComPtr<YzITab> tab;
  if (!target || FAILED(controller_.Owner()->NewWaitingTab(target.Get(), tab.Put())) || !tab) return {};
  // What the delayed loader gives the page when the tab is first shown.
  SetTabText(tab.Get(), u"uri", address);
  // The title is emptied for a real address, so the tab does not carry a title that belongs to no
  // page.
  SetTabText(tab.Get(), u"title", address == u"about:blank" ? u"about:blank" : u"");
  return tab;
}

ComPtr<YzITab> TabStartup::OpenAddresses(const std::vector<std::u16string>& addresses, YzITabGroup* group,
                                         bool activate) {
  ComPtr<YzITab> last;
  bool waited = false;
  // Trailing empty texts are cut off, so that the last real address is the one brought to the
  // front. For {a, "", b, ""} end becomes 3, and b at 2 is the front one.
  std::size_t end = addresses.size();
  while (end > 0 && addresses[end - 1].empty()) --end;
  for (std::size_t i = 0; i < end; ++i) {
    if (addresses[i].empty()) continue;
    // "First" means place 0 and not the first address opened: in {"", a} nothing takes the blank
    // tab.
    const bool first = i == 0, front = activate && i + 1 == end;
    ComPtr<YzITab> opened;
    // Two cases are opened at once: the first address when a blank tab can take it, and the last
    // when activation is asked for. Those between become waiting tabs without a page load. With
    // {a, b, c}, activation and no blank tab, a and b wait and c is opened.
    if ((first && TakesBlankTab(group)) || front) {
      auto options = MakeParameters(
          {{u"new", u"true"}, {u"reuseblank", first ? u"true" : u"false"}, {u"activate", activate ? u"true" : u"false"}});
      if (FAILED(controller_.Opener().OpenUri(addresses[i].c_str(), group, options.Get(), opened.Put()))) opened.Reset();
    } else {
      opened = OpenWaitingTab(addresses[i], group);
      waited = waited || opened;
    }
    // A failed address does not clear the result, so the caller gets the last tab that did open,
    // or null when none did.
    if (opened) last = opened;
  }
  // The tab strip shows the waiting tabs at once, as it shows a tab opened in the background.
  if (waited) {
    auto empty = YziStringDictionary::Create();
    FireNow(u"XmlWidget.UpdateNow", empty.Get());
  }
  return last;
}

// Both values are removed from the global storage as they are read, so a second call finds nothing
// and the same addresses are not opened twice.
TabStartup::Handover TabStartup::TakeHandover() {
  Handover handover;
  if (auto storageService = ServiceByName<YzIGlobalStorageService>("GlobalStorageService")) {
    ComPtr<YzIDictionary> storage;
    if (SUCCEEDED(storageService->GetStorage(storage.Put())) && storage) {
      UnknownPtr value;
      if (SUCCEEDED(storage->GetValue(u"client.startup.params", value.Put())) && value) {
        handover.parameters = value.As<YzIStringArray>();
        storage->Remove(u"client.startup.params");
      }
      UnknownPtr dde;
      // The value itself is not looked at: its presence is the signal.
      if (SUCCEEDED(storage->GetValue(u"client.dde.start", dde.Put())) && dde) {
        storage->Remove(u"client.dde.start");
        handover.ddeStart = true;
      }
    }
  }
  if (handover.parameters) handover.parameters->GetCount(&handover.count);
  return handover;
}

// True only when the backup has taken the place of the session file; every other way out is false,
// and the caller's restore decision then stands.
bool TabStartup::RestoreTabBackup(YzIPropertyService* properties) {
  std::u16string backup =
      ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"client.Recovery-TabBackup");
  if (backup.empty()) return false;
  // Forgotten before it is tried, so a backup that is missing or fails to copy is not tried again
  // at each start.
  properties->RemoveValue(u"client.Recovery-TabBackup");
  std::u16string session = controller_.Owner()->SessionFilePath();
  if (!IsBareFileName(backup) || session.empty()) return false;
  std::u16string source = JoinPath(FolderOfPath(session), {u"backup", backup});
  if (source.empty() || !PathFileExistsW(source.c_str())) return false;
  // Has to come before the copy, which overwrites the session file.
  controller_.Owner()->KeepBackupsBeforeRestore();
  return CopyFileDurably(source, session);
}

// Painting of the main window is held back while the session's tabs are made, and let go again
// even when nothing is loaded. The memory restart mark is cleared after the load, so a start that
// ends during it still finds the mark next time.
void TabStartup::LoadSession(bool loadSession, bool clearMemoryRestart, YzIPropertyService* properties) {
  ComPtr<YzIXmlWidgetWindow> window;
  if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService")) {
    UnknownPtr found;
    if (SUCCEEDED(widgets->Find(u"MainWindow", found.Put())) && found) window = found.As<YzIXmlWidgetWindow>();
  }
  if (window) window->SuspendPaint(true);
  if (loadSession) {
    controller_.Owner()->LoadSession();
    if (clearMemoryRestart) properties->SetValue(u"client.Information-MemoryWarningRestart", u"false");
  }
  if (window) window->SuspendPaint(false);
}

// Called only when the count is above zero, which implies that there is an array to read from.
void TabStartup::OpenHandedOver(const Handover& handover, YzITabGroup* defaultGroup) {
  const bool activate = ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                        u"client.ClientSetting-ActivateWhenParam", false);
  std::vector<std::u16string> addresses;
  for (UINT i = 0; i < handover.count; ++i) {
    StringPtr item;
    // An item that cannot be read leaves no entry, unlike a refused one, so the item after it
    // moves up a place.
    if (FAILED(handover.parameters->GetAt(i, item.Put()))) continue;
    // A refused item still counts as the first: the blank tab is only ever taken by item one.
    addresses.push_back(StartupParameterAddress(TextOf(item.Get())));
  }
  // The default group becomes current only if an address really opened in it.
  if (OpenAddresses(addresses, defaultGroup, activate) && defaultGroup) controller_.Owner()->SetCurrentGroup(defaultGroup);
}

void TabStartup::ScheduleDdeTimeoutTab(const std::u16string& address) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  // The task runs after this method has returned, so the address is captured by value. The null
  // group lets the opener choose where the tab goes.
  auto task = ComPtr<YzITask>::Adopt(MakeTask([this, address] {
    auto options = MakeParameters({{u"new", u"true"}, {u"activate", u"true"}, {u"reuseblank", u"false"}});
    controller_.Opener().OpenUri(address.c_str(), nullptr, options.Get(), nullptr);
  }));
  if (task) tasks->PostDelayedTask(task.Get(), u"YzTabController.TimeoutDDE", 1000, false);
}

// Gives each empty group one tab and each group without an activated tab its first one. Groups
// that already have tabs, from the session or from handed-over addresses, get no extra page except
// on a first start.
void TabStartup::FillEmptyGroups(const std::u16string& emptyGroupUri) {
  TabManager* owner = controller_.Owner();
  bool firstBoot =
      ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"app.status.firstboot", false);
  INT groups = 0;
  owner->GetGroupCount(&groups);
  for (INT i = 0; i < groups; ++i) {
    ComPtr<YzITabGroup> group;
    // Groups are fetched by index, and one that cannot be had is skipped without ending the loop.
    if (FAILED(owner->GetGroup(i, group.Put())) || !group) continue;
    // The first-run pages are on the build's own site, left out where that cannot be reached.
    bool firstStartPages = i == 1 && firstBoot && IsVendorSiteReachable();
    INT count = 0;
    group->GetTabCount(&count);
    if (count == 0) {
      ComPtr<YzITab> tab;
      if (SUCCEEDED(owner->NewTab(tab.Put())) && tab) {
        std::u16string uri = emptyGroupUri;
        if (firstStartPages) {
          uri = RelocateUrl(u"6111");
          SetTabText(tab.Get(), u"first-tab", u"true");
        }
        // The address is set before the tab joins the group, so the group never holds it without
        // one.
        SetTabText(tab.Get(), u"uri", uri);
        group->AddTab(tab.Get());
      }
    }
    ComPtr<YzITab> activated;
    // Quiet activation, as no browser is wanted for every group at start-up; ShowFrontTab makes
    // the one for the current group.
    if (FAILED(group->GetActivatedTab(activated.Put())) || !activated) {
      ComPtr<YzITab> firstTab;
      if (SUCCEEDED(group->GetTab(0, firstTab.Put())) && firstTab)
        if (TabGroup* own = owner->FindGroupObject(group.Get())) own->SetActiveTabQuietly(firstTab.Get());
    }
    // After the activation step on purpose: the extra page is placed next to the active tab, so
    // there should be one by now. It is added whether or not the group was empty.
    if (firstStartPages) {
      ComPtr<YzITab> tab;
      if (SUCCEEDED(owner->NewTab(tab.Put())) && tab) {
        SetTabText(tab.Get(), u"uri", RelocateUrl(u"7109"));
        group->AddTabAfterActive(tab.Get(), 0);
      }
    }
  }
}

void TabStartup::ShowFrontTab() {
  ComPtr<YzITabGroup> current;
  ComPtr<YzITab> active;
  if (SUCCEEDED(controller_.Owner()->GetCurrentGroupOrFirst(current.Put())) && current &&
      SUCCEEDED(current->GetActivatedTab(active.Put())) && active) {
    controller_.Registry().EnsureBrowserExists(active.Get());
    // The tab in front was activated quietly: a browser made for it now hears that it is the
    // active one from the SetBrowser reaction, but one made before (a start-up address opened
    // in the background) would never be told, and its page would never be shown.
    if (auto browser = BrowserOf(active.Get())) SetBrowserBool(browser.Get(), u"active", true);
  }
}

// Each way out passes through complete(), so the event gets its answer even when the services or
// the owner are missing; startupDone_ then stays as it was.
HRESULT TabStartup::OnClientInitialize(LPCWSTR, YzIEvent* event) {
  auto complete = [&] { return event ? event->Reserved() : S_OK; };
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  TabManager* owner = controller_.Owner();
  if (!properties || !owner) return complete();
  // controller_ is a plain reference, so this holds the controller for as long as the calls below
  // run.
  ComPtr<TabController> self(&controller_);
  // Must precede the reading of "app.tab.home-url" below, which would otherwise give the value of
  // an earlier setting.
  UpdateHomeUrl();
  std::u16string restoreSetting = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                                  u"client.TabManager-RestoreLastSession", u"all");
  // Read before LoadSession, which may reset it. A memory restart restores the tabs whatever the
  // restore setting says.
  bool memoryRestart = ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                       u"client.Information-MemoryWarningRestart", false);
  // "tablet" is what a start after unfinished ones uses when the user declined to restore: the
  // stored tabs are kept for a later start, untouched, and this one shows the home page.
  bool keepStoredTabs = restoreSetting == u"tablet" && !memoryRestart;
  bool restore = restoreSetting == u"all" || memoryRestart;
  if (keepStoredTabs) owner->KeepStoredSession();
  bool stopWhenControl = ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                         u"client.StdActions-StopBootWhenControl", true);
  bool stopWhenParam = ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                       u"client.StdActions-StopBootWhenParam", false);
  bool control = IsControlKeyDown();
  bool homeWhenBlankOnly = ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                           u"client.StdActions-OpenHomePageWhenBlankOnly", true);
  std::u16string home =
      ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"app.tab.home-url");
  // Has to run before the session is loaded, because it replaces the file that the load reads. A
  // backup put in place forces a restore even when the setting is against it.
  if (RestoreTabBackup(properties.Get())) restore = true;

  ComPtr<YzITabGroup> defaultGroup;
  owner->GetDefaultGroup(defaultGroup.Put());
  const Handover handover = TakeHandover();
  bool hasParameters = handover.count > 0;
  // Both the stored signal and the setting are needed. The session is then not loaded and no group
  // is filled; a delayed tab is scheduled instead.
  bool ddeStop = handover.ddeStart && stopWhenParam;
  if (restore) {
    // A stop request does not skip the load, which ddeStop alone decides. It keeps the memory
    // restart mark, so that the next start restores as well.
    bool stopRequested = (control && stopWhenControl) || (hasParameters && stopWhenParam);
    LoadSession(!ddeStop, memoryRestart && !stopRequested, properties.Get());
  }
  // After the session, so the addresses join the restored tabs, and before the filling, so a group
  // that received one no longer counts as empty.
  if (hasParameters) OpenHandedOver(handover, defaultGroup.Get());
  // The home page is the usual filler. Blank pages replace it when tabs were to be restored and
  // the setting for blank-only starts is off.
  if (ddeStop) ScheduleDdeTimeoutTab(homeWhenBlankOnly ? home : u"about:blank");
  else FillEmptyGroups((!homeWhenBlankOnly && restore) ? std::u16string(u"about:blank") : home);
  ShowFrontTab();
  owner->Recent().LoadRecentlyClosed();
  startupDone_ = true;
  return complete();
}

// Marked as initialized even without an owner; the cabinet and the reserved tab need one, while
// the snapshot is scheduled either way.
HRESULT TabStartup::OnClientInitialized(LPCWSTR, YzIEvent* event) {
  initialized_ = true;
  if (TabManager* owner = controller_.Owner()) {
    owner->OpenStartupCabinet();
    owner->Reserve().ScheduleReservedTab(5000);
  }
  controller_.Eco().ScheduleSnapshotSave();
  return event ? event->Reserved() : S_OK;
}

}  // namespace tab
