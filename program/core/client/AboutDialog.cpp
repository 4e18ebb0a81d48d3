#include "AboutDialog.h"

#include <cmath>
#include <memory>

#include "ClientSettings.h"
#include "ServiceParts.h"
#include "core_library/ClientInfoTexts.h"
#include "core_library/DibImage.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/MenuFont.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ShellHelpers.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "platform/com/object.h"
#include "platform/gdi.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/time.h"
#include "platform/registry.h"
#include "platform/user/dialog_template.h"
#include "platform/utf16.h"

namespace client {

namespace {

#define TR(text) TranslateText(text, "AboutDialog.cpp", __LINE__)

constexpr int kHiddenEdit = 1000;
constexpr UINT_PTR kFadeInTimer = 200;
constexpr UINT kFadeTickMs = 16;
constexpr unsigned kFadeSteps = 45;
constexpr int kFadeOutFloor = 15;
constexpr DWORD kEditAutoVScroll = 0x0040;
constexpr char16_t kRoboForm[] = u"{724D43A0-0D85-11D4-9908-00400523E39A}";

std::u16string Text(const CStringW& text) { return CStringToStdString(text); }
std::u16string Decimal(unsigned long long value) { return tw::WideFormat(u"%I64u", value); }

// The language-country tag of a decimal locale id; 0 when it does not parse or overflows.
std::u16string FormatLocaleTag(const std::u16string& decimal) {
  const unsigned long long id = ParseUnsignedText(decimal);
  return Text(FormatLocaleName(LCID(id > 0xFFFFFFFFull ? 0 : id)));
}

std::u16string RoboFormState() {
  std::u16string state;
  HKEY approved = nullptr;
  bool installed = false;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Internet Explorer\\Approved Extensions", 0, KEY_READ, &approved) ==
      ERROR_SUCCESS) {
    DWORD size = 0;
    installed = RegQueryValueExW(approved, kRoboForm, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0;
    RegCloseKey(approved);
  }
  if (installed) {
    state = u"installed";
    CStringW server;
    if (ReadRegistryText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\CLSID\\{724D43A0-0D85-11D4-9908-00400523E39A}\\InprocServer32",
                         u"", server) &&
        PathFileExistsW(server))
      state += u"(" + GetFileVersionText(server) + u")";
    state += u", ";
  } else {
    state = u"not found, ";
  }
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  state += ReadSettingFlag(properties.Get(), u"client.Plugins-RoboformAdapter", false) ? u"enabled, " : u"disabled, ";
  auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory");
  state += factory && factory->IsWidgetVisible(u"RoboformAdapter") == S_OK ? u"visible" : u"hidden";
  return state;
}

// The first answer of the tab model to the browser count; empty when nobody answers.
std::u16string BrowserCounts() {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return {};
  ComPtr<YzIStringDictionary> none = YziStringDictionary::Create();
  ComPtr<YzIStringArray> results;
  if (FAILED(events->FireEventNow(u"TabManager.Property.GetBrowserCount", none.Get(), results.Put())) || !results) return {};
  UINT count = 0;
  results->GetCount(&count);
  StringPtr first;
  if (count == 0 || FAILED(results->GetAt(0, first.Put()))) return {};
  return GetStdStringFromInterface(first.Get(), u"");
}

void CopyReport(HWND owner) {
  std::unique_ptr<AccountStore> store = FindAccountStore();
  SetClipboardText(owner, BuildClientInformation(store.get()).c_str());
}

BYTE FadeAlpha(unsigned step) { return BYTE(std::trunc(255.0 * (1.0 - std::pow(2.0, -10.0 * step / kFadeSteps)))); }

// The open box and its thread hooks: one box at a time.
struct OpenBox {
  HWND window = nullptr;
  HHOOK mouseHook = nullptr;
  HHOOK keyboardHook = nullptr;
  std::string typed;
};
OpenBox& TheBox() {
  static OpenBox& box = *new OpenBox;
  return box;
}

class AboutDialogWindow {
 public:
  AboutDialogWindow() {
    if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
      title_ = ReadSettingText(properties.Get(), u"app.product.name");
      version_ = std::u16string(TR(u"バージョン: ")) + ReadSettingText(properties.Get(), u"app.product.version");
      SYSTEMTIME now{};
      GetLocalTime(&now);
      notice_ = MakeNoticeLine(now.wYear, ReadSettingText(properties.Get(), u"app.product.companyname"));
    }
  }
  ~AboutDialogWindow() {
    OpenBox& box = TheBox();
    if (box.window == window_) {
      if (box.mouseHook) UnhookWindowsHookEx(box.mouseHook);
      if (box.keyboardHook) UnhookWindowsHookEx(box.keyboardHook);
      box = OpenBox{};
    }
    if (memory_) {
      if (previous_) SelectObject(memory_, previous_);
      DeleteDC(memory_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    if (font_) DeleteObject(font_);
    if (HWND owner = window_ ? GetParent(window_) : nullptr) UpdateWindow(owner);
  }

  INT_PTR RunModal(HWND owner) {
    WTL::CMemDlgTemplate t;
    t.Create(true, u"", 0, 0, 203, 169, WS_POPUP | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS, 0, u"MS Shell Dlg", 8, FW_NORMAL, FALSE,
             DEFAULT_CHARSET);
    t.AddStdControl(WTL::CMemDlgTemplate::CTRL_EDIT, kHiddenEdit, 136, 147, 60, 15,
                    WS_CHILD | WS_VISIBLE | ES_MULTILINE | kEditAutoVScroll | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
                    WS_EX_STATICEDGE, u"");
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.GetTemplatePtr(), owner, &DialogProc, reinterpret_cast<LPARAM>(this));
  }

 private:
  static INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
      auto* self = reinterpret_cast<AboutDialogWindow*>(lParam);
      self->window_ = window;
      self->OnInitDialog();
      return TRUE;
    }
    auto* self = reinterpret_cast<AboutDialogWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->Handle(message, wParam, lParam) : FALSE;
  }

  void OnInitDialog() {
    if (!title_.empty()) SetWindowTextW(window_, title_.c_str());
    ShowWindow(GetDlgItem(window_, kHiddenEdit), SW_HIDE);
    font_ = CreateMenuFont(false, false, false);
    memory_ = CreateCompatibleDC(nullptr);
    LoadPicture();
    if (!bitmap_) return;
    previous_ = SelectObject(memory_, bitmap_);
    RECT own{};
    GetWindowRect(window_, &own);
    SetWindowPos(window_, nullptr, own.left, own.top, size_.cx, size_.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetTimer(window_, kFadeInTimer, kFadeTickMs, nullptr);
    CentreOverParent(window_);
    OpenBox& box = TheBox();
    box.window = window_;
    box.typed.clear();
    box.mouseHook = SetWindowsHookExW(WH_MOUSE, &MouseHook, nullptr, GetCurrentThreadId());
    box.keyboardHook = SetWindowsHookExW(WH_KEYBOARD, &KeyboardHook, nullptr, GetCurrentThreadId());
  }

  void LoadPicture() {
    auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
    auto manager = PluginByName<YzIXmlWidgetManager>("XmlWidgetManager");
    ComPtr<YzIStringDictionary> style;
    if (!resources || !manager || FAILED(manager->GetStyle(u".AboutDialog", style.Put())) || !style) return;
    StringPtr path;
    const std::u16string address = DictionaryText(style.Get(), u"src-id");
    if (FAILED(resources->GetResourcePath(address.c_str(), path.Put(), 0)) || !path) return;
    DibImage picture;
    if (FAILED(picture.LoadFileDirect(GetStdStringFromInterface(path.Get(), u"").c_str())) || !picture.dc) return;
    size_ = SIZE{picture.width, picture.height};
    // Transparent parts take the button face.
    HDC screen = GetDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(screen, size_.cx, size_.cy);
    ReleaseDC(nullptr, screen);
    HDC target = CreateCompatibleDC(nullptr);
    const HGDIOBJ before = SelectObject(target, bitmap_);
    const RECT all{0, 0, size_.cx, size_.cy};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(target, &all, face);
    DeleteObject(face);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(target, 0, 0, size_.cx, size_.cy, picture.dc, 0, 0, size_.cx, size_.cy, blend);
    SelectObject(target, before);
    DeleteDC(target);
  }

  void OnPaint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window_, &paint);
    if (bitmap_) BitBlt(dc, 0, 0, size_.cx, size_.cy, memory_, 0, 0, SRCCOPY);
    SetBkMode(dc, TRANSPARENT);
    const HGDIOBJ before = SelectObject(dc, font_);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT versionRect{0, ScaleByDpi(158), size_.cx, ScaleByDpi(158) + ScaleByDpi(500)};
    DrawTextW(dc, version_.c_str(), -1, &versionRect, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
    RECT client{};
    GetClientRect(window_, &client);
    RECT measured{};
    DrawTextW(dc, notice_.c_str(), -1, &measured, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    const int height = measured.bottom - measured.top;
    const int bottom = client.bottom - (ScaleByDpi(30) - height) / 2;
    RECT noticeRect{client.left, bottom - height, client.right, bottom};
    DrawTextW(dc, notice_.c_str(), -1, &noticeRect, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
    SelectObject(dc, before);
    EndPaint(window_, &paint);
  }

  void FadeOut() {
    if (fadeOutDone_) return;
    fadeOutDone_ = true;
    if (!(GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_LAYERED)) return;
    for (fadeStep_ = 0; fadeStep_ < kFadeSteps; ++fadeStep_) {
      const int alpha = 255 - FadeAlpha(fadeStep_);
      if (alpha < kFadeOutFloor) break;
      SetLayeredWindowAttributes(window_, 0, BYTE(alpha), LWA_ALPHA);
      Sleep(kFadeTickMs);
    }
  }

  void Close(int result) {
    FadeOut();
    EndDialog(window_, result);
  }

  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
      case WM_PAINT: OnPaint(); return TRUE;
      case WM_TIMER:
        if (wParam != kFadeInTimer) return FALSE;
        SetLayeredWindowAttributes(window_, 0, FadeAlpha(fadeStep_), LWA_ALPHA);
        if (++fadeStep_ >= kFadeSteps) {
          SetLayeredWindowAttributes(window_, 0, 255, LWA_ALPHA);
          KillTimer(window_, kFadeInTimer);
        }
        return TRUE;
      case WM_LBUTTONDOWN: {
        RECT client{};
        GetClientRect(window_, &client);
        if (PtInRect(&client, point)) {
          dragOrigin_ = point;
          dragging_ = true;
          fadeStep_ = kFadeSteps;
        } else if (fadeStep_ < kFadeSteps) {
          fadeStep_ = kFadeSteps;
        } else {
          Close(IDOK);
        }
        return TRUE;
      }
      case WM_MOUSEMOVE:
        if (dragging_) {
          RECT own{};
          GetWindowRect(window_, &own);
          SetWindowPos(window_, nullptr, own.left + point.x - dragOrigin_.x, own.top + point.y - dragOrigin_.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
          if (HWND owner = GetParent(window_)) UpdateWindow(owner);
          UpdateWindow(window_);
        }
        return FALSE;
      case WM_LBUTTONUP:
        dragging_ = false;
        dragOrigin_ = point;
        return FALSE;
      case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) Close(IDCANCEL);
        return FALSE;
      case WM_CANCELMODE: Close(IDOK); return TRUE;
      case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
          Close(LOWORD(wParam));
          return TRUE;
        }
        return FALSE;
      default: return FALSE;
    }
  }

  // A press on another window's caption or frame closes the box.
  static LRESULT MouseHook(int code, WPARAM wParam, LPARAM lParam) {
    OpenBox& box = TheBox();
    const HHOOK hook = box.mouseHook;
    if (code >= 0 && wParam == WM_NCLBUTTONDOWN && box.window) {
      const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
      RECT own{};
      GetWindowRect(box.window, &own);
      if (!PtInRect(&own, info->pt)) {
        PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(IDCANCEL, 2), 0);
        const LRESULT passed = CallNextHookEx(hook, code, wParam, lParam);
        UnhookWindowsHookEx(hook);
        box.mouseHook = nullptr;
        return passed;
      }
    }
    return CallNextHookEx(hook, code, wParam, lParam);
  }

  static LRESULT KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
    OpenBox& box = TheBox();
    // Bit 30: the key was down before, that is a release or an auto-repeat.
    if (code >= 0 && (lParam & (1 << 30))) {
      if (wParam == 'C' && IsControlKeyDown()) {
        CopyReport(box.window);
      } else if (wParam >= 'A' && wParam <= 'Z') {
        box.typed += char(wParam);
      } else if (wParam == VK_RETURN && IsAltKeyDown() && box.typed == "JZQ") {
        ShowSupportFile(IsControlKeyDown() ? u"client.exec.path" : u"file.user.ini");
      }
    }
    return CallNextHookEx(box.keyboardHook, code, wParam, lParam);
  }

  static void ShowSupportFile(const char16_t* key) {
    const std::u16string path = DirectoryPath(key);
    if (path.empty()) return;
    WCHAR folder[MAX_PATH] = {};
    tw::WideFormatTo(folder, MAX_PATH, u"%s", path.c_str());
    PathRemoveFileSpecW(folder);
    if (!PathFileExistsW(folder)) return;
    const std::u16string parameters = u"/select,\"" + path + u"\"";
    RunExplorer(TheBox().window, parameters.c_str(), nullptr);
  }

  HWND window_ = nullptr;
  std::u16string title_, version_, notice_;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  SIZE size_{};
  HFONT font_ = nullptr;
  POINT dragOrigin_{};
  bool dragging_ = false;
  unsigned fadeStep_ = 0;
  bool fadeOutDone_ = false;
};

void ShowAboutBox() {
  auto box = std::make_unique<AboutDialogWindow>();
  box->RunModal(GetActiveWindow());
}

class AboutDialog final : public tw::ComObject<AboutDialog, CorePluginPart, YzIEventListener, YzIRunnablePlugin> {
 public:
  STDMETHODIMP GetGUID(YzIString** guid) override { return HandOutText(guid, u"{FA5E1115-A867-4155-A196-44D46FE3CB1C}"); }

  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override {
    if (!eventId || !event) return E_INVALIDARG;
    return GuardHResult([&] {
      const std::u16string id = eventId;
      if (id == u"Client.Action.CopyClientInformation") {
        CopyReport(nullptr);
        return S_OK;
      }
      if (id == u"Client.Action.CopyBugReport") {
        SetClipboardText(nullptr, u"");
        return S_OK;
      }
      return S_FALSE;
    });
  }

  STDMETHODIMP Run(YzIStringDictionary* arguments, IUnknown** result) override {
    return GuardHResult([&]() -> HRESULT {
      const std::u16string event = DictionaryText(arguments, u"event");
      if (event == u"Client.Action.CopyClientInformation") {
        CopyReport(nullptr);
        return S_OK;
      }
      if (event == u"Client.Action.GetClientInformation") {
        if (!result) return E_INVALIDARG;
        ComPtr<YzIStringDictionary> answer = YziStringDictionary::Create();
        if (!answer) return E_FAIL;
        std::unique_ptr<AccountStore> store = FindAccountStore();
        const HRESULT stored = answer->SetValue(u"info", BuildClientInformation(store.get()).c_str());
        *result = answer.Detach();
        return stored;
      }
      auto tasks = ServiceByName<YzITaskService>("TaskService");
      if (!tasks) return S_OK;
      ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask([] { ShowAboutBox(); }));
      tasks->PostDelayedTask(task.Get(), u"About", 200, false);
      return S_OK;
    });
  }

 private:
  ~AboutDialog() override = default;
};

}  // namespace

std::u16string MakeNoticeLine(int year, const std::u16string& company) {
  std::u16string years = u"2011";
  if (year > 2011) years += u"-" + Decimal(unsigned(year));
  return u"Copyright (C) " + years + u" " + company;
}

std::u16string BuildClientInformation(AccountStore* store) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return {};
  auto value = [&](const char16_t* key) { return ReadSettingText(properties.Get(), key); };
  std::u16string report;
  auto line = [&](const std::u16string& text) { report += text + u"\r\n"; };

  line(std::u16string(59, u'='));
  line(value(u"app.product.name") + u" Version: " + value(u"app.product.version") + u" " + TR(u"クライアント情報"));
  line(std::u16string(59, u'-'));
  line(u"");
  line(TR(u"■ マシン"));
  line(u"OS: " + Text(GetOsDisplayName()) + u" (" + Text(GetSystemLocaleName()) + u")");
  line(u"IE: " + Text(GetInternetExplorerVersion()));
  line(u"CPU: " + Text(GetCpuDescription()));
  DWORD totalMb = 0, availableMb = 0;
  GetPhysicalMemoryMb(&totalMb, &availableMb);
  line(u"RAM: " + Decimal(totalMb) + u"MB (" + Decimal(availableMb) + u"MB Free)");
  line(u"IME: " + Text(GetImeDescription()));
  line(u"FlashPlayer: " + Text(GetFlashPlayerVersion()));
  line(u"FireWall: " + Text(GetSecuritySoftwareText()));
  line(u"");
  line(TR(u"■ 状況"));
  line(u"Type: " + value(u"app.product.type"));
  line(u"Location: " + Text(GetInstallLocationKind()));
  HDC screen = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  line(u"Monitors: " + Decimal(unsigned(GetSystemMetrics(SM_CMONITORS))) + u", DPI(X:" + Decimal(unsigned(dpiX)) + u" Y:" +
       Decimal(unsigned(dpiY)) + u")" + u", Desktop(W:" + Decimal(unsigned(GetSystemMetrics(SM_CXSCREEN))) + u" H:" +
       Decimal(unsigned(GetSystemMetrics(SM_CYSCREEN))) + u")");
  const std::u16string locale = value(u"app.locale");
  const LANGID ui = GetUiLanguageId();
  line(u"Settings: " + value(u"app.user.storage") + u", Lang(App:" + locale + u"/" + FormatLocaleTag(locale) + u", User:" +
       Decimal(ui) + u"/" + FormatLocaleTag(Decimal(ui)) + u")");
  if (const std::u16string agent = value(u"client.IEBrowser-Useragent"); !agent.empty()) line(u"UserAgent: " + agent);

  const std::u16string mode = value(u"client.ClientSetting-BookmarkManagementMode");
  std::u16string bookmark = u"Bookmark: ";
  bookmark += mode == u"folder" ? u"Folder" : mode == u"ombrixfs" ? u"Label" : u"unknown";
  unsigned long long revision = 0;
  bookmark += store && store->GetRevision(revision) == S_OK ? u" (count:" + Decimal(revision) + u")" : u" (count:N/A)";
  line(bookmark);
  line(u"RoboForm: " + RoboFormState());
  std::u16string statuses = u"N/A";
  if (store && FAILED(store->GetStatus(u"statuslist", statuses))) statuses.clear();
  line(u"OmbrixPass: " + statuses);
  line(u"VisualStyle: " + Text(GetVisualStyleText()));

  const std::u16string engineGuid = value(u"client.ClientSetting-DefaultBrowserGuid");
  std::u16string engine = u"Engine: ";
  engine += engineGuid == u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}"   ? u"Blink"
            : engineGuid == u"{7522A327-26B5-4034-B065-B941EC37B171}" ? u"Trident"
                                                                      : u"unknown";
  if (const std::u16string threads = value(u"client.IEBrowser-UseMultiThread"); !threads.empty())
    engine += u", (TridentMultiTread:" + threads + u")";
  line(engine);
  INT tabCount = 0, groupCount = 0;
  if (auto tabs = PluginByName<YzITabManager>("TabManager")) {
    if (FAILED(tabs->GetTabCount(&tabCount))) tabCount = 0;
    if (FAILED(tabs->GetGroupCount(&groupCount))) groupCount = 0;
  }
  line(u"Tabs: " + Decimal(unsigned(tabCount)) + u" (" + BrowserCounts() + u"Groups:" + Decimal(unsigned(groupCount)) + u")");
  line(std::u16string(59, u'='));
  return report;
}

}  // namespace client

IUnknown* CreateAboutDialog() { return static_cast<YzIPlugin*>(client::AboutDialog::Make().Detach()); }
