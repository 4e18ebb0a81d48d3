// The browser's commands: the names that tool bars, menus, actions and plug-ins send, turned
// into engine commands or local work. UI thread.
#include <algorithm>
#include <initializer_list>
#include <map>

#include "BrowserSupport.h"
#include "ChromiumBrowser.h"
#include "ChromiumEngine.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/UrlEscaping.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIDockManager.h"
#include "core_library/YzITaskService.h"
#include "platform/gdi.h"
#include "platform/user.h"

using namespace chromium_browser;

HWND EngineWindowOf(ChromiumBrowser* browser) {
  EngineProcess* process = browser->Engine()->ProcessHost().Process();
  return process ? process->FindEngineWindow(browser->Engine()->ProcessHost().GetIpcTokenOf(browser)) : nullptr;
}

namespace {

std::vector<std::u16string> Split(const std::u16string& text, char16_t separator) {
  std::vector<std::u16string> pieces;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    pieces.push_back(text.substr(start, at == std::u16string::npos ? std::u16string::npos : at - start));
    if (at == std::u16string::npos) return pieces;
    start = at + 1;
  }
}

std::u16string ValueText(IUnknown* values, const char16_t* key) {
  auto dictionary = UnknownPtr(values).As<YzIDictionary>();
  if (!dictionary) return {};
  UnknownPtr value;
  if (FAILED(dictionary->GetValue(key, value.Put())) || !value) return {};
  if (auto variant = value.As<YzIVariant>()) {
    LPCWSTR text = nullptr;
    if (SUCCEEDED(variant->GetString(&text)) && text) return text;
    return {};
  }
  if (auto string = value.As<YzIString>()) return GetStdStringFromInterface(string.Get(), u"");
  return {};
}

UnknownPtr ValueOf(IUnknown* values, const char16_t* key) {
  auto dictionary = UnknownPtr(values).As<YzIDictionary>();
  UnknownPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put()))) return {};
  return value;
}

// Callers send flags as bools or as the texts "true" and "false" (the tab strip sends texts).
bool ValueFlag(IUnknown* values, const char16_t* key) { return ValueToBool(ValueOf(values, key).Get(), false); }

// A number value, or a text value holding one; 0 for neither.
LONGLONG ValueNumber(IUnknown* values, const char16_t* key) {
  auto variant = ValueOf(values, key).As<YzIVariant>();
  if (!variant) return ParseDecimal(ValueText(values, key));
  bool isString = false;
  if (SUCCEEDED(variant->IsString(&isString)) && isString) return ParseDecimal(ValueText(values, key));
  LONGLONG number = 0;
  variant->GetInt64(&number, 0);
  return number;
}

// The page area's height in the main window; 0 when the widgets cannot be had.
int PageAreaHeight() {
  RECT area{};
  if (FAILED(GetMainWindowWidgetRect(u"BrowserAreaWidget", &area))) return 0;
  return area.bottom - area.top;
}

void SendSimple(ChromiumBrowser& browser, const char* name) {
  browser.Engine()->Commands().SendSimpleCommand(&browser, name);
}

// The commands that are one engine command under another name, or nothing at all here (their
// engineCommand null): answered as done either way.
struct EngineCommandName {
  const char16_t* name;
  const char16_t* otherName;
  const char* engineCommand;
};
constexpr EngineCommandName kEngineCommandNames[] = {
    {u"Reload", u"reload", "Reload"},
    {u"StopFinding", nullptr, "StopFinding"},
    {u"Property", u"property", "ShowWebsiteSettings"},
    {u"PrintSetup", u"printsetup", nullptr},
    {u"Save", u"save", nullptr},
    {u"Undo", u"undo", nullptr},
    {u"killfocus", nullptr, nullptr},
    {u"Print", u"print", "BasicPrint"},
    {u"SaveAs", u"saveas", "SavePage"},
    {u"Cut", u"cut", "Cut"},
    {u"Copy", u"copy", "Copy"},
    {u"Paste", u"paste", "Paste"},
    {u"SelectAll", u"selectall", "SelectAll"},
    {u"ViewSource", u"viewsource", "ViewSelectedSource"},
    {u"SetActiveTab", nullptr, "setActivetab"},
    {u"MainWindowMove", nullptr, "MainWindowMove"},
    {u"CloseBrowser", nullptr, "CloseBrowser"},
};

const EngineCommandName* FindEngineCommandName(const std::u16string& command) {
  for (const EngineCommandName& entry : kEngineCommandNames) {
    if (command == entry.name || (entry.otherName && command == entry.otherName)) return &entry;
  }
  return nullptr;
}

}  // namespace

const ChromiumBrowser::CommandSteps& ChromiumBrowser::Steps() {
  using Call = const CommandCall&;
  static const CommandSteps steps = [] {
    CommandSteps table;
    auto add = [&table](std::initializer_list<const char16_t*> names, CommandStep step) {
      for (const char16_t* name : names) table.emplace(name, step);
    };
    add({u"UpdateSecurity"}, [](ChromiumBrowser& b, Call) {
      b.pageSettings_.RequestSecurityUpdate();
      b.pageSettings_.UpdateSecurity();
    });
    add({u"Refresh", u"refresh"}, [](ChromiumBrowser& b, Call) {
      b.pageSettings_.UpdateSecurity();
      b.RefreshSiteUpdates();
      SendSimple(b, "StopFinding");
      SendSimple(b, "Reload");
    });
    add({u"superrefresh"}, [](ChromiumBrowser& b, Call) {
      b.pageSettings_.UpdateSecurity();
      b.RefreshSiteUpdates();
      SendSimple(b, "ReloadIgnoringCache");
    });
    add({u"Stop", u"stop"}, [](ChromiumBrowser& b, Call) {
      SendSimple(b, "Stop");
      if (b.HasText(u"__busy")) b.properties_.Store(u"navigate_canceled", u"true");
    });
    add({u"Back", u"goback"}, [](ChromiumBrowser& b, Call) { b.GoBack(); });
    add({u"Forward", u"goforward"}, [](ChromiumBrowser& b, Call) { b.GoForward(); });
    add({u"find", u"Find"}, [](ChromiumBrowser& b, Call c) { b.FindInPage(c.parameters); });
    add({u"PrintPreview", u"printpreview"}, [](ChromiumBrowser& b, Call) { b.PrintPreview(); });
    add({u"take-snapshot-at-current-tab"}, [](ChromiumBrowser& b, Call) { b.images_.CaptureEngineWindow(); });
    add({u"snapshot", u"Snapshot"}, [](ChromiumBrowser& b, Call c) {
      // The answer stays S_OK whether or not a thumbnail could be had.
      b.images_.CopyThumbnail(static_cast<int>(ValueNumber(c.values, u"width")),
                              static_cast<int>(ValueNumber(c.values, u"height")), ValueFlag(c.values, u"raw"),
                              ValueFlag(c.values, u"bitblt"), ValueFlag(c.values, u"thumbnail"),
                              ValueText(c.values, u"mime"), ValueFlag(c.values, u"center-image"),
                              UnknownPtr(c.values).As<YzIDictionary>().Get());
    });
    add({u"Download"}, [](ChromiumBrowser& b, Call c) {
      b.engine_->Commands().DownloadFromUri(
          &b, WideToUtf8(ValueText(c.values, u"id").c_str()), ValueText(c.values, u"uri"), ValueText(c.values, u"path"),
          static_cast<int32_t>(ValueNumber(c.values, u"max-size")), ValueFlag(c.values, u"remove-history"),
          ValueFlag(c.values, u"remove-filesystem"), ValueText(c.values, u"global-storage-id"),
          ValueText(c.values, u"action-id"), ValueText(c.values, u"event-id"), ValueFlag(c.values, u"dialog"));
    });
    add({u"SetEncode"}, [](ChromiumBrowser& b, Call c) {
      b.engine_->Commands().SetEncoding(&b, DictText(c.parameters, u"encoding-id"));
    });
    add({u"Zoom"}, [](ChromiumBrowser& b, Call c) {
      b.AskZoom(ParseDecimal(DictText(c.parameters, u"factor")));
    });
    add({u"scrollby", u"ScrollBy"}, [](ChromiumBrowser& b, Call c) {
      b.ScrollPageBy(ParseDecimal(DictText(c.parameters, u"x")), ParseDecimal(DictText(c.parameters, u"y")));
    });
    add({u"scroll"}, [](ChromiumBrowser& b, Call c) { b.ScrollByPage(c.parameters); });
    add({u"SetFocus", u"focus"}, [](ChromiumBrowser& b, Call) { b.Focus(); });
    add({u"ExecuteExtensionAction"}, [](ChromiumBrowser& b, Call c) {
      if (!c.parameters) return;
      // The engine takes "from-action" as the command id 0 or 1.
      b.engine_->Commands().ExecuteExtensionAction(&b, WideToUtf8(DictText(c.parameters, u"extension-id").c_str()),
                                                   "DoAction",
                                                   ParseBoolText(DictText(c.parameters, u"from-action"), false) ? 1 : 0);
    });
    add({u"ExecuteJavascript", u"execscript"}, [](ChromiumBrowser& b, Call c) {
      b.engine_->Commands().ExecuteJavascript(&b, DictText(c.parameters, u"script-id"), DictText(c.parameters, u"code"),
                                              ParseBoolText(DictText(c.parameters, u"force-enable-script"), false));
    });
    add({u"PostAndNavigate", u"post"}, [](ChromiumBrowser& b, Call c) { b.PostForm(c.parameters, c.values); });
    add({u"GetProcessHwnd"}, [](ChromiumBrowser& b, Call c) {
      auto dictionary = UnknownPtr(c.values).As<YzIDictionary>();
      if (!dictionary) return;
      auto handle =
          YziVariant::Create(YziVariant::Value(INT(static_cast<int32_t>(reinterpret_cast<UINT_PTR>(EngineWindowOf(&b))))));
      if (handle) dictionary->SetValue(u"hwnd", static_cast<YzIVariant*>(handle.Get()));
    });
    return table;
  }();
  return steps;
}

STDMETHODIMP ChromiumBrowser::ExecuteCommand(LPCWSTR commandText, YzIStringDictionary* parameters, IUnknown** values) {
  if (!commandText) return E_INVALIDARG;
  const std::u16string command = commandText;
  if (const EngineCommandName* name = FindEngineCommandName(command)) {
    if (name->engineCommand) engine_->Commands().SendSimpleCommand(this, name->engineCommand);
    return S_OK;
  }
  const CommandSteps& steps = Steps();
  const auto step = steps.find(command);
  if (step == steps.end()) return S_FALSE;
  step->second(*this, CommandCall{parameters, values ? *values : nullptr});
  return S_OK;
}

// Prints through the engine's preview, and gives the page the focus back once the preview has
// had time to take it.
void ChromiumBrowser::PrintPreview() {
  engine_->Commands().SendSimpleCommand(this, "Print");
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  tasks->CancelTask(u"ChromiumBrowser.PrintPreview.After");
  const WeakSelf<ChromiumBrowser>::Weak weak = self_.Handle();
  auto task = ComPtr<YzITask>::Adopt(MakeTask([weak] {
    if (ChromiumBrowser* browser = weak.Get()) browser->ExecuteCommand(u"SetFocus", nullptr, nullptr);
  }));
  if (task) tasks->PostDelayedTask(task.Get(), u"ChromiumBrowser.PrintPreview.After", 500, false);
}

void ChromiumBrowser::GoBack() {
  const int index = history_.Index();
  if (index <= 0) return;
  const std::u16string current = index < history_.Count() ? history_.Entries()[index].first : std::u16string();
  if (SettingText(u"client.TabDockSetting-TabLockWithNavigationLockEx") == u"lock") {
    if (auto tab = FindOwnTab()) {
      std::u16string lockUri;
      ComPtr<YzIVariant> value;
      LPCWSTR text = nullptr;
      if (SUCCEEDED(tab->GetProperty(u"lock-uri", value.Put())) && value && SUCCEEDED(value->GetString(&text)) && text) {
        lockUri = text;
      }
      // The locked page stays where it is.
      if (IsTabNavigationLocked(tab.Get()) && (lockUri.empty() || lockUri == current)) return;
    }
  }
  if (IsHistoryMoveDiverted(index - 1)) return;
  engine_->Commands().SendSimpleCommand(this, "GoBack");
  history_.MoveTo(history_.Index() - 1);
}

void ChromiumBrowser::GoForward() {
  const int index = history_.Index();
  if (index + 1 >= history_.Count()) return;
  if (IsHistoryMoveDiverted(index + 1)) return;
  engine_->Commands().SendSimpleCommand(this, "GoForward");
  history_.MoveTo(history_.Index() + 1);
}

void ChromiumBrowser::FindInPage(YzIStringDictionary* parameters) {
  const std::u16string text = DictText(parameters, u"find-text");
  const bool assign = ParseBoolText(DictText(parameters, u"text-assign"), false);
  // A repeated search keeps the first text unless the caller replaces it.
  if (assign || findText_.empty()) findText_ = text;
  engine_->Commands().Find(this, findText_, DictText(parameters, u"direction") == u"next");
}

void ChromiumBrowser::ScrollByPage(YzIStringDictionary* parameters) {
  int page = PageAreaHeight() - 15;
  if (page <= 16) page = 16;
  const std::u16string direction = DictText(parameters, u"direction");
  const int dx = direction == u"right" ? 64 : direction == u"left" ? -64 : 0;
  const int dy = direction == u"up" ? -page : direction == u"down" ? page
                 : direction == u"bottom" ? 1000000 : direction == u"top" ? -1000000 : 0;
  ScrollPageBy(dx, dy);
}

void ChromiumBrowser::ScrollPageBy(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  scroll_.x = std::max(0, std::min(scroll_.width, scroll_.x + dx));
  scroll_.y = std::max(0, std::min(scroll_.height, scroll_.y + dy));
  engine_->Commands().ScrollBy(this, dx, dy);
}

void ChromiumBrowser::Focus() {
  engine_->Commands().SendSimpleCommand(this, "Focus");
  // This dock keeps the keyboard focus while it is shown.
  auto docks = PluginByName<YzIDockManager>("DockManager");
  if (docks && docks->IsDockVisible(u"{57FE1EF6-04CD-4036-A532-30BF1223A7D9}") == S_OK) return;
  if (HWND window = EngineWindowOf(this)) SetFocus(window);
}

// The engine reports the zoom back only once it has laid the page out again: a zoom step taken
// before that starts from the asked zoom, not from the one the page still has.
void ChromiumBrowser::AskZoom(int percent) {
  engine_->Commands().SetZoomFactor(this, percent);
  if (percent <= 0) return;
  properties_.Store(u"zoom-ratio", tw::Utf8ToUtf16(std::to_string(percent)));
  zoomAsked_ = percent;
}

void ChromiumBrowser::OnZoomReported(int percent) {
  // The engine answers an ask with the zoom it asked for once it has handled it, however long a
  // busy machine makes that take: a report of another zoom before then was sent before the ask
  // was handled (a load's, or an earlier ask's), and would undo it.
  if (zoomAsked_ && *zoomAsked_ != percent) return;
  zoomAsked_.reset();
  properties_.Store(u"zoom-ratio", tw::Utf8ToUtf16(std::to_string(percent)));
}

void ChromiumBrowser::PostForm(YzIStringDictionary* parameters, IUnknown* values) {
  std::u16string uri = DictText(parameters, u"uri");
  if (uri.empty() && values) uri = ValueText(values, u"uri");
  std::map<std::u16string, std::u16string> fields;
  const std::u16string post = DictText(parameters, u"post");
  if (!post.empty()) {
    for (const std::u16string& piece : Split(post, u'&')) {
      auto parts = Split(piece, u'=');
      if (parts.size() == 2) fields[UnescapeUrlText(parts[0])] = UnescapeUrlText(parts[1]);
    }
  }
  if (fields.empty() || uri.empty()) return;
  std::u16string script =
      u"(function(){"
      u"function makeItem( form, key, value ){"
      u"var input = document.createElement( 'input' );"
      u"input.setAttribute( 'type', 'hidden' );"
      u"input.setAttribute( 'name', key );"
      u"input.setAttribute( 'value', value );"
      u"form.appendChild( input );"
      u"}"
      u"var form = document.createElement( 'form' );"
      u"document.body.appendChild( form );"
      u"form.setAttribute( 'method', 'post' );"
      u"form.setAttribute( 'action', '";
  script += EscapeScriptString(uri) + u"' );";
  for (const auto& [name, value] : fields) {
    script += u"makeItem( form, '" + EscapeScriptString(name) + u"', '" + EscapeScriptString(value) + u"' );";
  }
  script += u"form.submit();})()";
  engine_->Commands().ExecuteJavascript(this, u"__post", script, false);
}
