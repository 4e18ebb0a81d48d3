// The second table of standard actions: translation, the clipboard, font size and zoom, the
// automatic refresh, the security and settings switches, scrolling, the main window, searches,
// the selection, the bookmark export and the link under the cursor.
#include <cwctype>

#include "ActionImpl.h"
#include "BookmarkExport.h"
#include "OpenLinkUnderCursor.h"
#include "TabModelSupport.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ShellHelpers.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextFiles.h"
#include "core_library/TextTranslation.h"
#include "core_library/UrlEscaping.h"
#include "core_library/ValueFunctions.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzISearchManager.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIWindow.h"
#include "platform/atl/url.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace input {

namespace {

using tab::SetBrowserText;

HWND MainWindow() { return GetWidgetHwnd(u"MainWindow"); }

void Search(LPCWSTR engine, const std::u16string& words) {
  if (auto search = PluginByName<YzISearchManager>("SearchManager")) search->Search(engine, words.c_str(), nullptr);
}

ActionFunction PageText(LPCWSTR key, LPCWSTR text) {
  return [key, text](YzIStringDictionary* args) {
    if (auto browser = GetTargetBrowser(args)) SetBrowserText(browser.Get(), key, text);
  };
}

ActionFunction PageCommand(LPCWSTR command) {
  return [command](YzIStringDictionary* args) { ExecBrowserCommand(args, command, nullptr, nullptr); };
}

ActionFunction GroupCommand(LPCWSTR command) {
  return [command](YzIStringDictionary* args) { ExecGroupCommand(args, command, nullptr, nullptr); };
}

ActionFunction Scroll(LPCWSTR direction) {
  return [direction](YzIStringDictionary* args) {
    auto parameters = tab::MakeParameters({{u"direction", direction}});
    ExecBrowserCommand(args, u"scroll", parameters.Get(), nullptr);
  };
}

ActionFunction ToClipboard(std::function<std::u16string(YzIStringDictionary*)> text) {
  return [text](YzIStringDictionary* args) { SetClipboardText(MainWindow(), text(args).c_str()); };
}

ActionFunction ToggleBoolSetting(LPCWSTR key) {
  return [key](YzIStringDictionary*) {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    if (!properties) return;
    const bool on = ReadSettingText(properties.Get(), key) == u"true";
    properties->SetValue(key, on ? u"false" : u"true");
  };
}

ActionFunction ToggleSecurityFlag(LPCWSTR key, UINT bit) {
  return [key, bit](YzIStringDictionary* args) {
    auto browser = GetTargetBrowser(args);
    if (!browser) return;
    UnknownPtr value;
    browser->GetProperty(key, value.Put());
    UINT flags = 0;
    if (auto variant = value.As<YzIVariant>()) {
      bool is = false, on = false;
      LONGLONG wide = 0;
      if (SUCCEEDED(variant->IsString(&is)) && is) {
        flags = UINT(tab::ParseDecimal(tab::ValueText(value.Get())));
      } else if (SUCCEEDED(variant->IsBool(&is)) && is) {
        flags = SUCCEEDED(variant->GetBool(&on, false)) && on ? 1 : 0;
      } else if (SUCCEEDED(variant->GetInt64(&wide, 0))) {
        flags = UINT(wide);
      }
    } else if (value) {
      flags = UINT(tab::ParseDecimal(tab::ValueText(value.Get())));
    }
    flags ^= bit;
    SetBrowserText(browser.Get(), key, UIntToCString(flags).GetString());
  };
}

// The unsigned decimal at the start of a text: 0 without leading digits, `overflow` beyond 32
// bits.
UINT LeadingUnsigned(const std::u16string& text, UINT overflow) {
  ULONGLONG value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + ULONGLONG(text[i] - u'0');
    if (value > 0xFFFFFFFFULL) return overflow;
  }
  return UINT(value);
}

// The leading decimal number as the C run-time reads it: blanks and a sign first; 0 for none.
LONGLONG LeadingNumber(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && std::iswspace(wint_t(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  LONGLONG value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 100000000LL; ++i)
    value = value * 10 + (text[i] - u'0');
  return negative ? -value : value;
}

// The ratio as the page's property, and for a page of the Chromium engine also as its zoom
// command: that engine only keeps the property, so without the command Ctrl+plus, Ctrl+minus,
// Ctrl+0 and the page menu's zoom would leave the page as it was.
void WriteZoomRatio(YzIBrowser* browser, const std::u16string& ratio, UINT percent) {
  SetBrowserText(browser, u"zoom-ratio", ratio);
  if (tab::BrowserText(browser, u"engine-id") != kChromiumEngine) return;
  auto parameters = tab::MakeParameters({{u"factor", UIntToCString(percent).GetString()}});
  UnknownPtr result;
  browser->ExecuteCommand(u"Zoom", parameters.Get(), result.Put());
}

void SetZoom(YzIStringDictionary* args) {
  auto browser = GetTargetBrowser(args);
  if (!browser) return;
  const std::u16string current = tab::BrowserText(browser.Get(), u"zoom-ratio");
  std::u16string answer;
  ShowInputBox(answer, TranslateText(u"ズームサイズを入力してください( 20 - 1000 % )", "ActionImplSub2", 0),
               TranslateText(u"ユーザー指定", "ActionImplSub2", 0), current.c_str(), nullptr, nullptr);
  const LONGLONG ratio = LeadingNumber(answer);
  if (answer != current && ratio >= 20 && ratio <= 1000) WriteZoomRatio(browser.Get(), answer, static_cast<UINT>(ratio));
}

void Zoom(YzIStringDictionary* args) {
  if (!args) return;
  StringPtr ratio;
  const bool hasRatio = SUCCEEDED(args->GetValue(u"ratio", ratio.Put())) && ratio;
  const UINT value = LeadingUnsigned(hasRatio ? tab::TextOf(ratio.Get()) : ArgumentText(args, u"params"), 100);
  if (value < 1 || value > 1000) return;
  if (auto browser = GetTargetBrowser(args)) WriteZoomRatio(browser.Get(), UIntToCString(value).GetString(), value);
}

ActionFunction ZoomStep(bool in) {
  return [in](YzIStringDictionary* args) {
    auto browser = GetTargetBrowser(args);
    if (!browser) return;
    UnknownPtr value;
    const UINT current =
        browser->GetProperty(u"zoom-ratio", value.Put()) == S_OK ? LeadingUnsigned(tab::ValueText(value.Get()), 0) : 100;
    const UINT rounded = current - current % 10;
    // Stepping out below the smallest step would wrap round to a huge ratio: the page stays as
    // it is instead.
    if (!in && rounded < 20) return;
    const UINT next = in ? rounded + 10 : rounded - 10;
    WriteZoomRatio(browser.Get(), UIntToCString(next).GetString(), next);
  };
}

constexpr UINT kLongestRefresh = 3600;

void SetRefreshInterval(YzITab* tab, UINT seconds) {
  if (auto value = MakeIntVariant(INT(seconds))) tab->SetProperty(u"auto-refresh", value.Get());
}

void AutoRefresh(YzIStringDictionary* args) {
  auto tab = GetTargetTab(args);
  if (!tab) return;
  // The registry hands the bare name as "action": a menu's "AutoRefresh(30)" brings its 30 as
  // "params".
  std::u16string interval = GetActionParameter(args);
  if (interval.empty()) interval = ArgumentText(args, u"params");
  const UINT seconds = args ? LeadingUnsigned(interval, 0) : 0;
  // An interval the prompt would refuse is not written either.
  if (seconds <= kLongestRefresh) SetRefreshInterval(tab.Get(), seconds);
}

void SetAutoRefresh(YzIStringDictionary* args) {
  auto tab = GetTargetTab(args);
  if (!tab) return;
  ComPtr<YzIVariant> value;
  const std::u16string current =
      SUCCEEDED(tab->GetProperty(u"auto-refresh", value.Put())) && value ? tab::ValueText(value.Get()) : u"60";
  std::u16string answer;
  ShowInputBox(answer, TranslateText(u"更新間隔を入力してください( 1 - 3600 秒 )", "ActionImplSub2", 0),
               TranslateText(u"ユーザー指定", "ActionImplSub2", 0), current.c_str(), nullptr, nullptr);
  const LONGLONG seconds = LeadingNumber(answer);
  if (!answer.empty() && seconds >= 1 && seconds <= LONGLONG(kLongestRefresh)) SetRefreshInterval(tab.Get(), UINT(seconds));
}

std::u16string TrimmedSelection(const std::u16string& text) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t' || c == u'\u3000'; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

ActionFunction TranslateSelection(LPCWSTR urlsIniName) {
  return [urlsIniName](YzIStringDictionary* args) {
    WithSelectedText(
        args,
        [urlsIniName](const std::u16string& text) {
          const std::u16string trimmed = TrimmedSelection(text);
          // One value of the service's query: a '#', '?' or '&' in it must not end or extend it.
          if (!trimmed.empty()) OpenUrlsIniUri(urlsIniName, EscapeUrlComponent(trimmed));
        },
        false);
  };
}

ActionFunction TranslatePage(LPCWSTR urlsIniName) {
  return [urlsIniName](YzIStringDictionary* args) {
    const std::u16string uri = GetTargetBrowserText(args, u"uri");
    if (!uri.empty()) OpenUrlsIniUri(urlsIniName, uri);
  };
}

void SendSelectedText(YzIStringDictionary* args) {
  WithSelectedText(
      args,
      [](const std::u16string& text) {
        const std::u16string subject = u"Message from " + std::u16string(ExpandAppPlaceholders(u"{appdisp}").GetString());
        LaunchMailClient(u"mailto:?subject=" + EscapeUrlComponent(subject) + u"&body=" + EscapeUrlComponent(text) +
                         u"%0A%0D");
      },
      false);
}

void DuplicateActiveWindow(YzIStringDictionary* args) {
  const std::u16string uri = GetTargetBrowserText(args, u"uri");
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  auto tab = GetTargetTab(args);
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller || !tab) return;
  // Always a tab of its own: with the setting that opens addresses in the active tab, the copy
  // would replace the page the user is looking at.
  auto options = tab::MakeParameters(
      {{u"new", u"true"}, {u"effect-keyboard", u"false"}, {u"from-tab-guid", tab::IdOf(tab.Get())}});
  controller->OpenUri(uri.c_str(), nullptr, options.Get(), nullptr);
}

void OpenFromClipboard(YzIStringDictionary*) {
  CStringW text;
  if (!GetClipboardText(MainWindow(), text)) return;
  if (ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                      u"client.StdActions-OpenFromClipboardMultiLine", true)) {
    OpenUrisFromText(text.GetString());
  } else {
    OpenUriInNewTab(text.GetString());
  }
}

void SearchPageCache(YzIStringDictionary* args) {
  const std::u16string archive = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                                 u"client.StdActions-PageArchiveUri", u"https://web.archive.org");
  OpenUriInNewTab(archive + u"/web/*/" + GetTargetBrowserText(args, u"uri"));
}

void ViewSelectedSource(YzIStringDictionary* args) {
  std::u16string source;
  if (!GetSelectedSource(args, source)) return;
  const std::u16string folder =
      DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"user.caches");
  const std::u16string path = tab::JoinPath(folder, {u"SelectedSource.html"});
  if (path.empty()) return;
  ReplaceFileBytes(path.c_str(), WideToAnsi(source.c_str()));
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) OpenInSourceEditor(path);
}

void MaximizeClient(YzIStringDictionary*) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  if (!widgets || FAILED(widgets->Find(u"MainWindow", found.Put()))) return;
  auto window = found.As<YzIWindow>();
  if (!window) return;
  bool maximized = false;
  if (FAILED(window->IsMaximized(&maximized)) || !maximized) {
    window->SetMaximized(true);
    FireActionEvent(u"Client.Maximize", {}, true);
  } else {
    window->SetMaximized(false);
  }
}

void MinimizeClient(YzIStringDictionary*) {
  const HWND main = MainWindow();
  if (!main) return;
  if (IsIconic(main)) {
    // The window belongs to this thread, so restoring it at once is what the asynchronous form
    // would come to.
    ShowWindow(main, SW_RESTORE);
  } else {
    ShowWindow(main, SW_MINIMIZE);
    FireActionEvent(u"Client.Minimize", {}, true);
  }
}

void ClearClipboard(YzIStringDictionary*) {
  if (!OpenClipboard(MainWindow())) return;
  EmptyClipboard();
  CloseClipboard();
}

void CreateAnchorTag(YzIStringDictionary* args) {
  // The page's texts are written as HTML texts, so that a quote or '<' in them cannot end the
  // attribute or open a tag of their own.
  const std::u16string anchor = u"<a href=\"" + HtmlAttributeUri(GetTargetBrowserText(args, u"uri")) +
                                u"\" target=\"_blank\">" + HtmlText(GetTargetBrowserText(args, u"title")) + u"</a>\r\n";
  SetClipboardText(MainWindow(), anchor.c_str());
}

}  // namespace

std::vector<std::u16string> BuildParentUris(const std::u16string& address) {
  std::vector<std::u16string> candidates;
  if (address.empty()) return candidates;
  CUrl url;
  url.SetSchemeName(u"http");
  url.SetPortNumber(80);
  if (!url.CrackUrl(address.c_str())) return candidates;
  auto rebuilt = [&url]() -> std::u16string {
    DWORD length = 2085;
    std::u16string text(length, u'\0');
    if (!url.CreateUrl(text.data(), &length)) return {};
    text.resize(length);
    return text;
  };
  if (url.GetExtraInfoLength() > 0) {
    url.SetExtraInfo(u"");
    if (auto text = rebuilt(); !text.empty()) candidates.push_back(text);
  }
  std::u16string path = url.GetUrlPath();
  while (!path.empty()) {
    if (path.back() == u'/') path.pop_back();
    const size_t slash = path.rfind(u'/');
    if (slash == std::u16string::npos) break;
    path.resize(slash + 1);
    if (path.size() > 2048) continue;
    url.SetUrlPath(path.c_str());
    if (auto text = rebuilt(); !text.empty() && text.size() <= 2084) candidates.push_back(text);
    if (path == u"/") break;
  }
  const std::u16string host = url.GetHostName();
  if (std::count(host.begin(), host.end(), u'.') == 2 && host.substr(0, host.find(u'.')) != u"www") {
    url.SetHostName((u"www" + host.substr(host.find(u'.'))).c_str());
    if (auto text = rebuilt(); !text.empty()) candidates.push_back(text);
  }
  return candidates;
}

namespace {

void GoUp(YzIStringDictionary* args) {
  auto tab = GetTargetTab(args);
  if (!tab) return;
  auto browser = GetTabBrowser(tab.Get());
  const std::u16string uri = browser ? tab::BrowserText(browser.Get(), u"uri") : tab::TabText(tab.Get(), u"uri");
  const std::vector<std::u16string> candidates = BuildParentUris(uri);
  if (candidates.empty()) return;
  if (browser) {
    SetBrowserText(browser.Get(), u"uri", candidates.front());
  } else {
    tab::SetTabText(tab.Get(), u"uri", candidates.front());
  }
}

void WithLinks(YzIStringDictionary* args, TextContinuation continuation) {
  WithSelectedLinks(args, std::move(continuation), false);
}

void WithText(YzIStringDictionary* args, TextContinuation continuation) {
  WithSelectedText(args, std::move(continuation), false);
}

}  // namespace

void RegisterSubActions(ActionTable& table) {
  table[u"TranslateJpnToEng"] = TranslatePage(u"TranslateJpnToEng");
  table[u"TranslateEngToJpn"] = TranslatePage(u"TranslateEngToJpn");
  table[u"CopySelectedLinks"] = [](YzIStringDictionary* args) {
    WithLinks(args, [](const std::u16string& links) { SetClipboardText(MainWindow(), (links + u"\r\n").c_str()); });
  };
  table[u"CopyTitle"] = ToClipboard([](YzIStringDictionary* args) { return GetTargetBrowserText(args, u"title"); });
  table[u"CopyTitleAndUri"] = ToClipboard([](YzIStringDictionary* args) {
    return GetTargetBrowserText(args, u"title") + u"\r\n" + GetTargetBrowserText(args, u"uri") + u"\r\n";
  });
  table[u"CopyUri"] = ToClipboard([](YzIStringDictionary* args) { return GetTargetBrowserText(args, u"uri"); });
  table[u"DecreaseFontSize"] = PageText(u"font-size", u"-");
  table[u"DuplicateActiveWindow"] = &DuplicateActiveWindow;
  table[u"GoUp"] = &GoUp;
  table[u"IncreaseFontSize"] = PageText(u"font-size", u"+");
  table[u"OpenFromClipboard"] = &OpenFromClipboard;
  table[u"OpenSelectedLinks"] = [](YzIStringDictionary* args) {
    WithLinks(args, [](const std::u16string& links) { OpenUrisFromText(links); });
  };
  table[u"OpenSelectedText"] = [](YzIStringDictionary* args) {
    WithText(args, [](const std::u16string& text) { OpenUriInNewTab(text); });
  };
  table[u"RefreshAll"] = GroupCommand(u"refresh");
  table[u"SearchPageCache"] = &SearchPageCache;
  table[u"SearchSelectedText"] = [](YzIStringDictionary* args) {
    WithText(args, [](const std::u16string& text) { Search(u"{59C21CFA-639D-47DE-9642-E6EA065A4E2B}", text); });
  };
  table[u"SetZoom"] = &SetZoom;
  table[u"ShowComment"] = PageCommand(u"showcomment");
  table[u"StopAll"] = GroupCommand(u"stop");
  table[u"SuperRefresh"] = PageCommand(u"superrefresh");
  table[u"SuperRefreshAll"] = GroupCommand(u"superrefresh");
  table[u"ViewSelectedSource"] = &ViewSelectedSource;
  table[u"Zoom"] = &Zoom;
  table[u"ZoomIn"] = ZoomStep(true);
  table[u"ZoomOut"] = ZoomStep(false);
  table[u"TranslateSelectedTextEngToJpn"] = TranslateSelection(u"SelectedTextEngToJpn");
  table[u"TranslateSelectedTextJpnToEng"] = TranslateSelection(u"SelectedTextJpnToEng");
  table[u"SendSelectedText"] = &SendSelectedText;
  table[u"CreateAnchorTag"] = &CreateAnchorTag;
  table[u"DefaultStyleSheet"] = PageCommand(u"defaultstylesheet");
  table[u"DisableStyleSheet"] = PageCommand(u"disablestylesheet");
  table[u"StopAutoRefresh"] = [](YzIStringDictionary* args) {
    if (auto tab = GetTargetTab(args)) SetRefreshInterval(tab.Get(), 0);
  };
  table[u"AutoRefresh"] = &AutoRefresh;
  table[u"SetAutoRefresh"] = &SetAutoRefresh;
  table[u"DisableAllAutoRefresh"] = ToggleBoolSetting(u"client.StdActions-DisableAllAutoRefresh");
  table[u"DisableActiveAutoRefresh"] = ToggleBoolSetting(u"client.StdActions-DisableActiveAutoRefresh");
  table[u"DisableDynamicTitleChange"] = ToggleBoolSetting(u"client.StdActions-DisableDynamicTitleChange");
  table[u"ShowOnlyUriOnStatusBar"] = ToggleBoolSetting(u"client.StdActions-ShowOnlyUriOnStatusBar2");
  static constexpr std::pair<const char16_t*, UINT> kSecurityFlags[] = {
      {u"DlActiveX", 8}, {u"RunActiveX", 4}, {u"JavaScript", 1}, {u"Java", 2},
      {u"LoadPicture", 16}, {u"PlaySound", 64}, {u"PlayVideo", 32}};
  for (const auto& [set, key] : {std::pair{u"GlobalSecurity", u"__globalsecurity"}, {u"PageSecurity", u"__security"}})
    for (const auto& [suffix, bit] : kSecurityFlags)
      table[std::u16string(set) + suffix] = ToggleSecurityFlag(key, bit);
  table[u"InheritSecurity"] = PageText(u"__inheritsecurity", u"");
  table[u"Cookie"] = PageText(u"__cookie", u"");
  table[u"SessionCookie"] = PageText(u"__sessioncookie", u"");
  table[u"Ie6Cookie"] = [](YzIStringDictionary* args) {
    if (auto browser = GetTargetBrowser(args)) SetBrowserText(browser.Get(), u"__ie6cookie", ArgumentText(args, u"params"));
  };
  for (LPCWSTR direction : {u"left", u"right", u"top", u"bottom", u"up", u"down"}) {
    std::u16string name = u"Scroll" + std::u16string(direction);
    name[6] = char16_t(std::towupper(wint_t(name[6])));
    table[name] = Scroll(direction);
  }
  table[u"MaximizeClient"] = &MaximizeClient;
  table[u"MinimizeClient"] = &MinimizeClient;
  table[u"WatchClipboard"] = [](YzIStringDictionary*) {
    auto viewer = PluginByName<YzIRunnablePlugin>("ClipboardViewer");
    auto arguments = tab::MakeParameters({{u"event", u"WatchClipboard"}});
    if (viewer) viewer->Run(arguments.Get(), nullptr);
  };
  table[u"AutoClearClipboard"] = ToggleBoolSetting(u"client.StdActions-ClearClipboardWhenClosed");
  table[u"ClearClipboard"] = &ClearClipboard;
  table[u"SearchClipboardText"] = [](YzIStringDictionary*) {
    CStringW text;
    if (GetClipboardText(MainWindow(), text)) Search(nullptr, text.GetString());
  };
  table[u"Highlight"] = [](YzIStringDictionary*) { Search(u"{9FC8F6E0-A8AA-468A-850A-977B7A3E65CB}", u""); };
  table[u"SearchNext"] = [](YzIStringDictionary*) { Search(u"{95FD96B2-31AA-4538-B93D-90B26011148E}", u""); };
  table[u"SearchPrevious"] = [](YzIStringDictionary*) { Search(u"{C554C353-7680-4E5F-947B-21D49DA31A32}", u""); };
  table[u"AddBookmarkSelectedText"] = [](YzIStringDictionary* args) {
    WithText(args, [](const std::u16string& text) {
      FireActionEvent(u"BookmarkStatusItem.OpenBookmarkDialog", {{u"uri", text}, {u"title", text}}, false);
    });
  };
  table[u"CaretBrowsingMode"] = PageText(u"__caretbrowsingmode", u"toggle");
  table[u"AddSearchProvider"] = [](YzIStringDictionary* args) {
    if (auto search = PluginByName<YzISearchManager>("SearchManager"))
      search->AddSearchProvider(ArgumentText(args, u"params").c_str());
  };
  table[u"Export"] = [](YzIStringDictionary*) { ExportBookmarksAsHtml(u"", true); };
  table[u"OpenLinkNewWindow"] = [](YzIStringDictionary*) { OpenLinkUnderCursor(); };
  table[u"ClearPersonalInfo"] = [](YzIStringDictionary*) { FireActionEvent(u"Client.RemoveBrowsingData", {}, false); };
}

}  // namespace input
