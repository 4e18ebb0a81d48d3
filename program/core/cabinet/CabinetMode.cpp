// Entering and leaving the cabinet, and the page's commands that act on tabs and settings.
#include <algorithm>
#include <utility>

#include "BarDragDrop.h"
#include "BrowserSupport.h"
#include "CabinetManager.h"
#include "CabinetPageArguments.h"
#include "CabinetThumbnails.h"
#include "CabinetWindow.h"
#include "TabModelSupport.h"
#include "core_library/CorePages.h"
#include "core_library/DibImage.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FunctionTask.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel/file.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace cabinet {
namespace {

// Gives digits with at most a leading minus, so the result can stand in JSON without quotes or
// escaping.
std::u16string Number(long long value) { return tw::Utf8ToUtf16(std::to_string(value)); }

// False also when the property service is missing or the setting was never stored.
bool SettingFlag(const char16_t* key) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  return properties && ReadSettingFlag(properties.Get(), key, false);
}

// Null when the tab manager or the cabinet tab is missing; callers have to test for it.
ComPtr<YzIBrowser> CabinetBrowser() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> cabinetTab;
  if (!tabs || FAILED(tabs->GetCabinetTab(cabinetTab.Put())) || !cabinetTab) return {};
  return tab::BrowserOf(cabinetTab.Get());
}

// The cabinet browser's window in screen pixels; empty when it has none.
RECT CabinetBrowserWindowRect(YzIBrowser* browser) {
  RECT rect{0, 0, 0, 0};
  auto values = YziDictionary::Create();
  if (!browser || !values) return rect;
  // The command answers into the dictionary. `out` takes no reference of its own: `values` keeps
  // the object alive, and the answer is read from `values` afterwards.
  IUnknown* out = static_cast<YzIDictionary*>(values.Get());
  browser->ExecuteCommand(u"GetProcessHwnd", nullptr, &out);
  UnknownPtr handle;
  if (FAILED(values->GetValue(u"hwnd", handle.Put())) || !handle) return rect;
  // The handle arrives as decimal text and is widened to pointer size before the cast. A text that
  // parses to 0 gives a null window, and the rectangle stays empty.
  HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(tab::ParseDecimal(tab::ValueText(handle.Get()))));
  if (window && !GetWindowRect(window, &rect)) rect = RECT{0, 0, 0, 0};
  return rect;
}

}  // namespace

// `now` selects the event's name only; both events are sent with FireEventNow. E_FAIL means that
// nothing was sent, for want of the event service or the parameters.
HRESULT FireXmlWidgetUpdate(const std::u16string& target, const std::u16string& window, bool now) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = tab::MakeParameters({{u"target-id", target}, {u"window-id", window}});
  if (!events || !parameters) return E_FAIL;
  return events->FireEventNow(now ? u"XmlWidget.UpdateNow" : u"XmlWidget.Update", parameters.Get(), nullptr);
}

// Builds the whole call that shows the page's active form. The id goes out without its braces, and
// AnswerPageCommand puts them back on the ids that return.
std::u16string CabinetManager::BuildActivateScript(const std::u16string& tabId) {
  const RECT page = CabinetBrowserWindowRect(CabinetBrowser().Get());
  // Without a cabinet window the bars count as having no height, so "offset-y" is 0.
  const RECT bars = cabinetWindow_ ? cabinetWindow_->barsRect() : RECT{0, 0, 0, 0};
  const auto text = [](const std::u16string& value) { return u"\"" + PageText(value) + u"\""; };
  const auto flag = [](bool value) { return std::u16string(value ? u"true" : u"false"); };
  // Sizes are sent in page units, but the 16 is taken off in pixels before unscaling: a window
  // 1216 pixels wide gives 1200 at 100 % and 800 at 150 %. "offset-y" is the one length sent
  // unscaled.
  const std::u16string json =
      u"{\"id\":" + text(WithoutBraces(tabId)) + u",\"thumbnail\":" + text(CabinetStartImagePath(false)) +
      u",\"background\":" + text(CabinetBackgroundPath()) + u",\"offset-y\":" + Number(bars.bottom - bars.top) +
      u",\"tabblank\":" + text(BlankImagePath(true)) + u",\"show-bar\":" + flag(SettingFlag(u"client.Window-ShowCabinetBarWidget")) +
      u",\"startup-cabinet\":" + flag(SettingFlag(u"client.Cabinet-StartupScreen")) + u",\"debugmode\":false" +
      u",\"innerWidth\":" + Number(UnscaleByDpi(page.right - page.left - 16)) +
      u",\"innerHeight\":" + Number(UnscaleByDpi(page.bottom - page.top)) + u"}";
  // Its texts are escaped for the JSON, and the JSON once more for the script's string.
  return u"activeCabinet('" + PageText(json) + u"')";
}

// True means that the tab is not private and held a snapshot object; encoding and writing the
// picture have no part in the answer.
bool CabinetManager::SaveTabSnapshot(YzITab* tab) {
  // A private tab's page leaves no picture behind.
  if (!tab || tab::IsPrivateTab(tab)) return false;
  ComPtr<YzIVariant> value;
  UnknownPtr held;
  if (FAILED(tab->GetProperty(u"snapshot-image", value.Put())) || !value || FAILED(value->GetInterface(held.Put())) || !held)
    return false;
  // Works on a copy of the picture, made from the handle that the tab's property holds.
  std::shared_ptr<DibImage> picture = tab::CopySnapshotPicture(held.As<YzIHandle>().Get());
  std::vector<BYTE> png;
  const std::u16string path = CabinetStartImagePath(true);
  // The PNG is made in memory first, and the file is replaced only when there are bytes to write,
  // so a failed encoding leaves the former file as it was.
  if (picture && !path.empty() && SUCCEEDED(picture->SaveStream(&png, u"image/png", 0, 0, false, 0)) && !png.empty())
    tw::ReplaceFileContents(path.c_str(), std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  return true;
}

// Reads the picture that SaveTabSnapshot wrote, so it has to follow that call. The result goes to
// the path that BuildActivateScript gives the page as its background.
void CabinetManager::RequestBlurImage() {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = tab::MakeParameters({{u"source", CabinetStartImagePath(false)}, {u"dest", CabinetBackgroundPath()}});
  if (events && parameters) events->FireEventNow(u"Cabinet.CreateBlurImage", parameters.Get(), nullptr);
}

// The one way in and out for the page's own commands and the cabinet event. It may only start an
// entrance: while the page is not ready it notes the wish and returns.
void CabinetManager::ToggleCabinet() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> cabinetTab;
  if (!tabs || FAILED(tabs->GetCabinetTab(cabinetTab.Put())) || !cabinetTab) return;
  ComPtr<YzIBrowser> browser = tab::BrowserOf(cabinetTab.Get());
  if (!browser) return;
  if (!pageReady_) {
    // The page enters once it asked for its data. The user may work meanwhile (at the start the
    // group bar shows before the page has asked): where the keyboard is now is what the entrance
    // compares with, so that a name the user began to type keeps the keyboard.
    if (!activatePending_) focusAtAsk_ = GetFocus();
    // Asking again while an entrance is pending reloads the page once more but keeps the focus
    // noted the first time.
    activatePending_ = true;
    browser->ExecuteCommand(u"refresh", nullptr, nullptr);
    return;
  }
  // Once the page is ready, a window that could not be created makes the toggle do nothing, and
  // `active_` stays as it is.
  if (!cabinetWindow_) return;
  // Pictures put off while the cabinet was hidden are taken now, before the page is told to show
  // them.
  if (!active_) KeepDuePictures();
  // The window switches the browsers while the cabinet does not count as shown, which would
  // keep every browser from the front.
  const std::optional<HWND> focusAtAsk = std::exchange(focusAtAsk_, std::nullopt);
  // `active_` is false during Show in both directions: cleared before the window hides, set only
  // after it has shown. Moving either assignment across its call breaks the switch of browsers.
  if (active_) {
    active_ = false;
    cabinetWindow_->Show(false, focusAtAsk);
  } else {
    cabinetWindow_->Show(true, focusAtAsk);
    active_ = true;
  }
  // Sent after `active_` has its new value, so whatever reads that state during the update finds
  // the new one.
  FireXmlWidgetUpdate(u"BrowserAreaWidget", u"MainWindow", true);
  std::u16string script;
  if (active_) {
    ComPtr<YzITab> activeTab;
    // Without an active tab the pointer is null: no picture is saved, and the script gets an empty
    // id.
    if (FAILED(tabs->GetActiveTab(activeTab.Put()))) activeTab.Reset();
    // The blurred background is asked for only when the tab gave a snapshot, so a private tab
    // starts none.
    if (SaveTabSnapshot(activeTab.Get())) RequestBlurImage();
    script = BuildActivateScript(activeTab ? tab::IdOf(activeTab.Get()) : u"");
  } else {
    script = u"deactiveCabinet()";
    // The pictures of the page left are not kept once the cabinet is gone.
    DeleteFileW(CabinetBackgroundPath().c_str());
    DeleteFileW(CabinetStartImagePath(false).c_str());
  }
  // The parameters are a temporary that lives until the end of this statement, which covers the
  // call.
  browser->ExecuteCommand(u"ExecuteJavascript", tab::MakeParameters({{u"code", script}}).Get(), nullptr);
  // Announced last, when the window, the layout and the page's script have been dealt with;
  // `active_` picks the name, so it must not change before this.
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (events && parameters)
    events->FireEvent(active_ ? u"YzCabinetDataManager.Cabinet.Enter" : u"YzCabinetDataManager.Cabinet.Exit", u"",
                      parameters.Get(), false, false, nullptr);
}

// Hands the toggle to PostPageTask instead of switching browsers inside the caller's own call,
// which may come from the page itself.
void CabinetManager::PostCabinetToggle(LPCWSTR name) {
  PostPageTask(name, [](CabinetManager& m) { m.ToggleCabinet(); });
}

void CabinetManager::OnCabinetEvent() {
  // The window is made at the first use and then kept. When Create fails the member stays empty,
  // and the next event tries again.
  if (!cabinetWindow_) {
    auto window = std::make_shared<CabinetWindow>();
    if (window->Create()) cabinetWindow_ = std::move(window);
  }
  ToggleCabinet();
}

void CabinetManager::OnCabinetExit() {
  // Left by another part of the program: the cabinet comes down without its cover.
  if (!active_) return;
  // Cleared first, so the layout update and the browser changes below already run with the cabinet
  // counted as gone.
  active_ = false;
  if (cabinetWindow_) cabinetWindow_->SetBarsForCabinet(false);
  FireXmlWidgetUpdate(u"BrowserAreaWidget", u"MainWindow", true);
  RunScript(u"deactiveCabinet()");
  // Show is not called on this path, so the switch is made here by hand: the cabinet's browser is
  // made inactive before the active tab's browser takes over.
  if (auto browser = CabinetBrowser()) browser->SetProperty(u"active", MakeBoolVariant(false).Get());
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> activeTab;
  if (tabs && SUCCEEDED(tabs->GetActiveTab(activeTab.Put())) && activeTab)
    if (auto browser = tab::BrowserOf(activeTab.Get())) browser->SetProperty(u"active", MakeBoolVariant(true).Get());
}

// `tabId` has its braces. A tab that was closed meanwhile is not found; nothing is activated then,
// but a shown cabinet is still left.
void CabinetManager::SelectTabFromPage(const std::u16string& tabId) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  if (tabs && SUCCEEDED(tabs->FindTab(tabId.c_str(), tab.Put())) && tab) {
    ComPtr<YzITabGroup> group;
    // The tab's group is made current before the tab is activated, as the tab may belong to a
    // group other than the one in front.
    if (SUCCEEDED(tab->GetGroup(group.Put())) && group) tabs->SetCurrentGroup(group.Get());
    tabs->ActivateTab(tab.Get());
  }
  // The page also shows in an ordinary tab, where there is no cabinet to leave.
  if (active_) ToggleCabinet();
}

// Asks for the close through an event and reads the answer from the texts its handlers return;
// this method does not remove the tab itself.
void CabinetManager::CloseTabFromPage(const std::u16string& tabId) {
  ComPtr<YzIStringArray> results;
  tab::FireNow(u"TabBar.CloseTab", tab::MakeParameters({{u"tab-id", tabId}}).Get(), &results);
  UINT count = 0;
  StringPtr first;
  std::u16string answer;
  // Only the first answer counts. With no answer the text stays empty, which is treated as closed.
  if (results && SUCCEEDED(results->GetCount(&count)) && count > 0 && SUCCEEDED(results->GetAt(0, first.Put())))
    answer = tab::TextOf(first.Get());
  const bool refused = answer == u"cancelled" || answer == u"unlocked";
  // The lists are renewed before the page hears of the close, because OpenSiteMenu builds from
  // them. After a refusal nothing has changed, so they stay.
  if (!refused) {
    sentTopSites_ = OpenedTopSites();
    sentOpenedTabs_ = OpenedSites();
  }
  // The second argument is true when the tab stays open: a closed tab "{ab12}" gives
  // closeTabAck('ab12', false).
  RunScript(u"closeTabAck('" + WithoutBraces(tabId) + u"', " + (refused ? u"true" : u"false") + u")");
}

void CabinetManager::SaveCheckStatus(const std::u16string& json) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  const std::optional<CheckStatus> status = ReadCheckStatus(json);
  // A text that is no object leaves the settings as they were.
  if (!properties || !status) return;
  // Both settings are written together, as the texts "true" and "false", under the keys
  // BuildActivateScript reads back for the page.
  properties->SetValue(u"client.Cabinet-StartupScreen", status->startupCabinet ? u"true" : u"false");
  properties->SetValue(u"client.Window-ShowCabinetBarWidget", status->showBar ? u"true" : u"false");
}

// The returned text is the answer to the page. Only the snapshot calls and the calls passed to
// AnswerSiteCall can give one; the other commands return an empty text, most of them after posting
// their work as a task.
std::u16string CabinetManager::AnswerPageCommand(const std::u16string& name, YzIStringDictionary* parameters,
                                                 YzIEvent* event) {
  // Reads from the parameters of the current call, so posted tasks capture the values taken out of
  // them and not `p` itself.
  const auto p = [parameters](LPCWSTR key) { return chromium_browser::DictText(parameters, key); };
  // The page knows a tab as "ab12", the tab model as "{ab12}".
  const auto braced = [](const std::u16string& id) { return u"{" + id + u"}"; };
  if (name == u"Cabinet.Initialized") {
    if (SettingFlag(u"client.Cabinet-StartupScreen"))
      // The page shows its active form before the real activation comes.
      PostPageTask(u"YzCabinetDataManager.Cabinet.openArchive", [](CabinetManager& m) { m.RunScript(m.BuildActivateScript(u"dummy")); });
  } else if (name == u"Cabinet.addNewTab") {
    PostPageTask(u"YzCabinetDataManager.Cabinet.addNewTab", [](CabinetManager&) {
      tab::FireNow(u"TabBar.NewTab", YziStringDictionary::Create().Get());
    });
  } else if (name == u"Cabinet.closeTab") {
    PostPageTask(u"YzCabinetDataManager.Cabinet.closeTab", [id = braced(p(u"p1"))](CabinetManager& m) { m.CloseTabFromPage(id); });
  } else if (name == u"Cabinet.setActiveTab") {
    PostPageTask(u"YzCabinetDataManager.Cabinet.setActiveTab", [id = braced(p(u"p1"))](CabinetManager& m) { m.SelectTabFromPage(id); });
  } else if (name == u"Cabinet.changeTabGroup") {
    bool ok = false;
    // A text that is no number falls back to index 0, the first group. An index beyond the last
    // group finds none, and the current group stays.
    const UINT index = tab::ParseUnsigned32(p(u"p1"), &ok);
    PostPageTask(u"YzCabinetDataManager.Cabinet.setActiveTab", [index = ok ? index : 0u](CabinetManager&) {
      auto tabs = PluginByName<YzITabManager>("TabManager");
      ComPtr<YzITabGroup> group;
      if (tabs && SUCCEEDED(tabs->GetGroup(INT(index), group.Put())) && group) tabs->SetCurrentGroup(group.Get());
    });
  } else if (name == u"Cabinet.help") {
    PostPageTask(u"YzCabinetDataManager.Cabinet.help", [](CabinetManager& m) { m.OpenHelpPage(); });
  } else if (name == u"Cabinet.openBookmarkMenu") {
    // The menus open within this call, since they need its parameters for the point; they are not
    // posted.
    ShowCabinetMenu(parameters, kBookmarksMenuId);
  } else if (name == u"Cabinet.openArchivesMenu") {
    ShowCabinetMenu(parameters, kRecentArchivesMenuId);
  } else if (name == u"Cabinet.openSiteMenu") {
    OpenSiteMenu(parameters);
  } else if (name == u"Cabinet.exit") {
    PostCabinetToggle(u"YzCabinetDataManager.Cabinet.exit");
  } else if (name == u"Cabinet.updateCheckStatus") {
    PostPageTask(u"YzCabinetDataManager.Cabinet.updateCheckStatus", [json = p(u"p1")](CabinetManager& m) { m.SaveCheckStatus(json); });
  } else if (name == u"Cabinet.getTabSnapshot" || name == u"Cabinet.getActiveTab") {
    return AnswerSnapshotCall(name, p(u"p1"));
  } else {
    // Every name not known here goes on to the calls about sites, so a new command needs its
    // branch above this one.
    return AnswerSiteCall(name, parameters, event);
  }
  return {};
}

void CabinetManager::OnThumbnailCreated(YzIEvent* event) {
  // The engine reports each drawing of a page. Taking, decoding and writing the picture each
  // time held the UI thread while the user typed into the page on a busy machine, and keys came
  // too late: the pictures are taken when the cabinet is to show them.
  const std::u16string tabId = tab::EventParameter(event, u"tab-id");
  if (tabId.empty()) return;
  // While the cabinet shows, the picture is wanted at once; otherwise only the tab's id is noted
  // for KeepDuePictures.
  if (active_) {
    KeepPagePicture(tabId);
    return;
  }
  // Each tab waits at most once however often it is drawn: reports for A, B, A leave A, B. The
  // picture is taken later from the tab's page as it is then.
  if (std::find(picturesDue_.begin(), picturesDue_.end(), tabId) == picturesDue_.end()) picturesDue_.push_back(tabId);
}

void CabinetManager::KeepDuePictures() {
  // The list is swapped out before the work, so ids that arrive while pictures are taken go into
  // the emptied member and do not disturb the loop.
  std::vector<std::u16string> due;
  due.swap(picturesDue_);
  for (const std::u16string& tabId : due) KeepPagePicture(tabId);
}

// Takes the picture of the page the tab shows now, stores it under the page's address and tells
// the cabinet page. Each early return leaves the stored picture as it was, also when the tab has
// been closed since its id was noted.
void CabinetManager::KeepPagePicture(const std::u16string& tabId) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  if (!tabs || FAILED(tabs->FindTab(tabId.c_str(), tab.Put())) || !tab) return;
  auto browser = tab::BrowserOf(tab.Get());
  // A private tab's pages leave no picture behind, and would overwrite an ordinary tab's one.
  if (!browser || tab::IsPrivateTab(tab.Get())) return;
  const std::u16string address = tab::TabText(tab.Get(), u"uri");
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  const bool siteUpdates = directories && IsCorePage(directories.Get(), kSiteUpdatesPageKey, address);
  // Only pages with a site host get a picture, with the site updates page as the one exception; a
  // blank page gets none.
  if (address == u"about:blank" || (!siteUpdates && SiteHostOf(address).empty())) return;
  const RECT area = bookmark_bar::GetElementRect(u"MainWindow", u"BrowserAreaWidget", false);
  auto request = YziDictionary::Create();
  if (!request) return;
  // Every option is passed as text, numbers included. The picture's size is scaled to the screen:
  // 208 by 156 becomes 312 by 234 at 150 %.
  const auto set = [&](LPCWSTR key, const std::u16string& text) {
    request->SetValue(key, static_cast<YzIVariant*>(MakeStringVariant(text.c_str()).Get()));
  };
  set(u"width", Number(ScaleByDpi(208)));
  set(u"height", Number(ScaleByDpi(156)));
  set(u"browser-cx", Number(area.right - area.left));
  set(u"browser-cy", Number(area.bottom - area.top));
  set(u"mime", u"image/png");
  set(u"whole-image", u"true");
  // The same dictionary carries the options in and the picture out, so the result is read from
  // `request` after the command.
  IUnknown* values = static_cast<YzIDictionary*>(request.Get());
  browser->ExecuteCommand(u"snapshot", nullptr, &values);
  UnknownPtr result;
  if (FAILED(request->GetValue(u"result", result.Put())) || !result) return;
  auto memory = result.As<YzIMemory>();
  if (!memory) return;
  DibImage picture;
  picture.LoadMemory(memory.Get());
  const std::u16string client = directories ? DirectoryPath(directories.Get(), u"user.setting.client") : u"";
  const std::u16string path = PageThumbnailFile(client, address);
  // Without the client folder or a file name nothing is written, as the path would not lead to the
  // user's own folder.
  if (!client.empty() && !path.empty()) {
    // Makes missing parent folders as well; for a folder that exists it only reports so, and the
    // result is not needed.
    SHCreateDirectoryExW(nullptr, tab::FolderOfPath(path).c_str(), nullptr);
    picture.SaveFile(path.c_str(), u"image/png", 0, 0);
  }
  // Before the page has asked for its data there is nothing to update.
  if (pageReady_) SendTabData(u"updateTabData", tabId);
}

// Answers both calls with JSON put together by hand, so each text goes through PageText. An empty
// answer means that there is no tab manager or no such tab.
std::u16string CabinetManager::AnswerSnapshotCall(const std::u16string& name, const std::u16string& id) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  if (!tabs) return {};
  // This call uses the tab in front and takes no notice of `id`; its answer names that tab, so the
  // page learns which one it was.
  if (name == u"Cabinet.getActiveTab") {
    if (FAILED(tabs->GetActiveTab(tab.Put())) || !tab) return {};
    SaveTabSnapshot(tab.Get());
    return u"{\"id\":\"" + PageText(WithoutBraces(tab::IdOf(tab.Get()))) + u"\",\"thumbnail\":\"" +
           PageText(CabinetStartImagePath(false)) + u"\"}";
  }
  // The id comes from the page without braces. An unknown tab gives an empty text, while a tab
  // that is found but has no snapshot to give is answered with "success" false.
  if (FAILED(tabs->FindTab((u"{" + id + u"}").c_str(), tab.Put())) || !tab) return {};
  if (!SaveTabSnapshot(tab.Get())) return u"{\"success\":false}";
  return u"{\"thumbnail\":\"" + PageText(CabinetStartImagePath(false)) + u"\", \"success\":true}";
}

}  // namespace cabinet
