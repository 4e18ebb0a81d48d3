// The first table of standard actions: page commands, the maker's pages, mail, the page switches,
// closing and moving between tabs, the update check, restart and full screen.
#include "ActionImpl.h"
#include "TabModelSupport.h"
#include "core_library/MessageBoxes.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ShellHelpers.h"
#include "core_library/TextTranslation.h"
#include "core_library/UrlEscaping.h"
#include "core_library/ValueFunctions.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzISearchManager.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIWindow.h"
#include "platform/shell.h"

namespace input {

namespace {

constexpr char16_t kFindInPage[] = u"{33F8B0CC-182A-4043-B6F9-5EC6345960BA}";

// The returned function keeps the pointer, not a copy of the text, so the command must live as
// long as the function does; the string literals in the table below do. The same holds for the
// other factories here that take an LPCWSTR.
ActionFunction PageCommand(LPCWSTR command) {
  return [command](YzIStringDictionary* args) { ExecBrowserCommand(args, command, nullptr, nullptr); };
}

// The address is made at each run, not at registration, and the arguments of the run are ignored.
ActionFunction NumberedPage(LPCWSTR number) {
  return [number](YzIStringDictionary*) { OpenUriInNewTab(MakeRelocateUrl(number).GetString()); };
}

ActionFunction FireClientAction(LPCWSTR id) {
  return [id](YzIStringDictionary*) { FireActionEvent(id, {}, false); };
}

// Goes back through the registry by name instead of calling the other action directly, so the
// target is looked up when this one runs. The answer of ExecuteAction is dropped, and without the
// manager the run does nothing.
ActionFunction RunAction(LPCWSTR text) {
  return [text](YzIStringDictionary*) {
    if (auto actions = PluginByName<YzIActionManager>("ActionManager")) actions->ExecuteAction(text, nullptr);
  };
}

// The member pointer only selects which close method is meant; RunCloseTabCommand receives it at
// each run and no controller is kept here.
ActionFunction CloseTabs(HRESULT (YzITabController::*close)()) {
  return [close](YzIStringDictionary*) { RunCloseTabCommand(close); };
}

// The value comes from the run's "params" argument, so one factory serves each page property that
// is set to a given text.
ActionFunction SetPageText(LPCWSTR key) {
  return [key](YzIStringDictionary* args) {
    if (auto browser = GetTargetBrowser(args)) tab::SetBrowserText(browser.Get(), key, ArgumentText(args, u"params"));
  };
}

// Turns a page switch over: a missing or unreadable value counts as off.
ActionFunction TogglePageSwitch(LPCWSTR key) {
  return [key](YzIStringDictionary* args) {
    auto browser = GetTargetBrowser(args);
    if (!browser) return;
    UnknownPtr value;
    const bool on = SUCCEEDED(browser->GetProperty(key, value.Put())) && ValueToBool(value.Get(), false);
    // The new state is stored as text, which ValueToBool reads back on the next run. A first run
    // finds no value, takes it as off and writes "true".
    tab::SetBrowserText(browser.Get(), key, on ? u"false" : u"true");
  };
}

// Null when the TabManager is missing, because the pointer is then never filled; callers test it
// before use.
ComPtr<YzITabController> TabControllerPlugin() {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (manager) manager->GetTabController(controller.Put());
  return controller;
}

// Fetches the controller anew at each run, so the registered function holds no reference to it
// between runs.
ActionFunction ControllerStep(HRESULT (YzITabController::*step)()) {
  return [step](YzIStringDictionary*) {
    if (auto controller = TabControllerPlugin()) (controller.Get()->*step)();
  };
}

void CreateShortcutOnDesktop(YzIStringDictionary* args) {
  std::u16string desktop = GetSpecialFolderPath(CSIDL_DESKTOP).GetString();
  if (!desktop.empty() && desktop.back() != u'\\' && desktop.back() != u'/') desktop += u'\\';
  const std::u16string title = GetTargetBrowserText(args, u"title");
  const std::u16string uri = GetTargetBrowserText(args, u"uri");
  std::u16string name = MakeValidFileName((title + u".url").c_str(), u"-", u"_").GetString();
  const size_t room = desktop.size() < 255 ? 255 - desktop.size() : 0;
  if (name.size() > room) name.resize(room);
  // The path is fixed before the question is asked, so the file name the user confirms is the one
  // that is created.
  CStringW path((desktop + name).c_str());
  std::u16string question = TranslateText(
      u"デスクトップに '{title}' へのショートカットを作成しますか?\n\nファイル名: {file}", "ActionImplSub1", 0);
  // The position moves past the inserted text. Without that, a page titled "{title}" would be
  // found again in its own replacement and the loop would not end. "{title}" shows the title as
  // the page gives it, "{file}" the path with the cleaned name.
  for (const auto& [field, text] : {std::pair{u"{title}", title}, {u"{file}", std::u16string(path.GetString())}})
    for (size_t at = 0; (at = question.find(field, at)) != std::u16string::npos; at += text.size())
      question.replace(at, std::u16string_view(field).size(), text);
  if (ShowMessageBox(question.c_str(), MB_YESNO | MB_ICONINFORMATION, 0, nullptr, 0, 0) == IDYES)
    CreateInternetShortcut(path, uri.c_str());
}

void SendLink(YzIStringDictionary* args) {
  const std::u16string title = GetTargetBrowserText(args, u"title");
  const std::u16string uri = GetTargetBrowserText(args, u"uri");
  // Every part is escaped as one value: a quote, blank or '&' in a title would otherwise break
  // the mail client's command line or add fields to the mail.
  const std::u16string prefix = TranslateText(u"サイトの紹介:", "ActionImplSub1", 0);
  // The line breaks are written already encoded and stay outside EscapeUrlComponent, which would
  // encode their '%' a second time. The '&' before "body" is likewise left bare because it
  // separates two fields, while one inside a title is escaped.
  LaunchMailClient(u"mailto:?subject=" + EscapeUrlComponent(prefix) + EscapeUrlComponent(title) + u"&body=" +
                   EscapeUrlComponent(title) + u"%0A%0D" + EscapeUrlComponent(uri) + u"%0A%0D");
}

// The search runs in the callback that receives the selected text. The callback captures nothing,
// so it depends on neither the arguments nor the browser still being there, and it looks the
// search manager up itself.
void FindThisPage(YzIStringDictionary* args) {
  WithSelectedText(
      args,
      [](const std::u16string& text) {
        if (auto search = PluginByName<YzISearchManager>("SearchManager")) search->Search(kFindInPage, text.c_str(), nullptr);
      },
      true);
}

// Navigates by writing the address to the browser's "uri" property. The setting is read at each
// run, so a changed home page applies from the next one.
void GoHome(YzIStringDictionary* args) {
  auto browser = GetTargetBrowser(args);
  if (!browser) return;
  const std::u16string home =
      ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"app.tab.home-url");
  tab::SetBrowserText(browser.Get(), u"uri", home);
}

void PrintSetup(YzIStringDictionary* args) {
  // Takes a reference of its own to the arguments, or makes an empty dictionary when the run came
  // without any, so that there is a place for the engine entry.
  ComPtr<YzIStringDictionary> used(args);
  if (!used) used = ComPtr<YzIStringDictionary>(tab::MakeParameters({}));
  // Must come before the command, which is given this same dictionary. When the caller passed one,
  // the entry is written into the caller's object and remains there.
  if (used) used->SetValue(u"Engine", kTridentEngine);
  ExecBrowserCommand(used.Get(), u"printsetup", nullptr, nullptr);
}

void PluginOption(YzIStringDictionary*) {
  // The plug-in is only looked up, not called: when it is present the request goes out as the
  // event "option", otherwise the user gets the message instead.
  if (!UnknownPtr::FromHolder(GetPluginHolder(MakeContract("OptionDialog").c_str()))) return ShowNotInstalledMessage();
  FireActionEvent(u"option", {}, true);
}

// Hands the arguments on unchanged; the importer's result is not reported.
void Import(YzIStringDictionary* args) {
  auto importer = PluginByName<YzIRunnablePlugin>("ImporterPlugin");
  if (!importer) return ShowNotInstalledMessage();
  importer->Run(args, nullptr);
}

void NavigationLock(YzIStringDictionary* args) {
  auto controller = TabControllerPlugin();
  auto tab = GetTargetTab(args);
  // Needs both the controller and a target tab; if either is missing the run ends silently.
  if (controller && tab) controller->SetNavigationLock(tab.Get(), 0x80000000);
}

// Switches the main window in and out of full screen, announced before and after the change.
void FullScreen(YzIStringDictionary*) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  if (!widgets || FAILED(widgets->Find(u"MainWindow", found.Put()))) return;
  auto window = found.As<YzIWindow>();
  bool full = false;
  // All checks come before the first event, so listeners never hear "before" for a switch that was
  // given up here.
  if (!window || FAILED(window->IsFullScreen(&full))) return;
  // Chosen once from the state before the change, so both announcements carry the same name. From
  // a normal window, "Client.EnterFullScreenMode" is fired with "before", SetFullScreen(true)
  // follows, and the same event is fired with "after".
  LPCWSTR event = full ? u"Client.LeaveFullScreenMode" : u"Client.EnterFullScreenMode";
  FireActionEvent(event, {{u"timing", u"before"}}, true);
  window->SetFullScreen(!full);
  FireActionEvent(event, {{u"timing", u"after"}}, true);
}

}  // namespace

// Only fills the table; no action runs here. The factories are called once, now, and what they
// return runs later with the arguments of each request. Assigning to a name that the table already
// holds replaces its function.
void RegisterCommonActions(ActionTable& table) {
  table[u"About"] = FireClientAction(u"Client.Action.About");
  table[u"Exit"] = FireClientAction(u"Client.Action.Exit");
  table[u"Stop"] = PageCommand(u"stop");
  table[u"Refresh"] = PageCommand(u"refresh");
  table[u"GoHome"] = &GoHome;
  table[u"FindThisPage"] = &FindThisPage;
  // The argument uses the single-quoted object form: SplitActionText gives the name "ShowPanel",
  // and ParseArgumentObject reads the rest as show=dock and type=bookmark.
  table[u"ShowBookmarkPanel"] = RunAction(u"ShowPanel({'show':'dock','type':'bookmark'})");
  table[u"ShowHistoryPanel"] = RunAction(u"ShowPanel({'show':'dock','type':'history'})");
  // No engine here prints (the engine stand-in answers a print with nothing), so "Print" stays
  // out of the registry: its menu items are greyed and its key does nothing, rather than
  // seeming to print.
  table[u"Copy"] = PageCommand(u"copy");
  table[u"Cut"] = PageCommand(u"cut");
  table[u"Paste"] = PageCommand(u"paste");
  table[u"Undo"] = PageCommand(u"undo");
  table[u"SelectAll"] = PageCommand(u"selectall");
  // Not a plain PageCommand, because the engine entry has to be added to the arguments first.
  table[u"PrintSetup"] = &PrintSetup;
  table[u"PrintPreview"] = PageCommand(u"printpreview");
  table[u"Property"] = PageCommand(u"property");
  table[u"PluginOption"] = &PluginOption;
  table[u"CloseAll"] = CloseTabs(&YzITabController::CloseAllTab);
  table[u"CloseExceptActive"] = CloseTabs(&YzITabController::CloseAllTabExceptTarget);
  table[u"CloseRead"] = CloseTabs(&YzITabController::CloseReadTabs);
  table[u"CreateShortcutOnDesktop"] = &CreateShortcutOnDesktop;
  table[u"Encode"] = SetPageText(u"__encode");
  table[u"Help"] = NumberedPage(u"1003");
  table[u"Import"] = &Import;
  table[u"InternetOption"] = PageCommand(u"internetoption");
  table[u"NewMail"] = [](YzIStringDictionary*) { LaunchMailClient(u"?subject="); };
  table[u"OnlineSupport"] = NumberedPage(u"1004");
  table[u"PrivacyReport"] = PageCommand(u"privacyreport");
  table[u"ReadMail"] = [](YzIStringDictionary*) { LaunchMailClient(u""); };
  table[u"Save"] = PageCommand(u"save");
  table[u"SaveAs"] = PageCommand(u"saveas");
  table[u"SendLink"] = &SendLink;
  table[u"SpreadIt"] = [](YzIStringDictionary*) { OpenUrlsIniUri(u"SpreadIt", u""); };
  table[u"FontSize"] = SetPageText(u"font-size");
  table[u"ViewSource"] = PageCommand(u"viewsource");
  table[u"WindowsUpdate"] = NumberedPage(u"1005");
  table[u"WorkOffline"] = TogglePageSwitch(u"__workoffline");
  table[u"SetFocusView"] = PageCommand(u"focus");
  table[u"NavigationLock"] = &NavigationLock;
  table[u"StopNoisyDialog"] = TogglePageSwitch(u"__stopnoisydialog");
  table[u"StopAllDialog"] = TogglePageSwitch(u"__stopalldialog");
  table[u"GetExtension"] = NumberedPage(u"1001");
  table[u"UserCommunity"] = NumberedPage(u"1007");
  table[u"ExtensionsCenter"] = NumberedPage(u"1008");
  // The "manual" field travels with the event, so a listener can tell this request from one sent
  // without it.
  table[u"CheckLatestRelease"] = [](YzIStringDictionary*) { FireActionEvent(u"SmartUpdater.Check", {{u"manual", u"true"}}, true); };
  table[u"FAQ"] = NumberedPage(u"1009");
  table[u"TWUSR"] = NumberedPage(u"1011");
  table[u"Restart"] = FireClientAction(u"Client.Action.Restart");
  table[u"NextTab"] = ControllerStep(&YzITabController::SelectNextTab);
  table[u"PreviousTab"] = ControllerStep(&YzITabController::SelectPreviousTab);
  // What the main window's "fullscreen" hand-over and the jump list's task run.
  table[u"FullScreen"] = &FullScreen;
}

}  // namespace input
