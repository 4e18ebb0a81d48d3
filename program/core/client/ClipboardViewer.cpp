#include "ClipboardViewer.h"

#include <unordered_set>

#include "ClientSettings.h"
#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/HResultGuard.h"
#include "core_library/ShellHelpers.h"
#include "core_library/SystemFunctions.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"
#include "platform/gdi.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/module.h"
#include "platform/user.h"

namespace client {

namespace {

constexpr char16_t kWindowClass[] = u"OmbrixV3ClipboardViewer";
constexpr UINT kPassOnTimeoutMs = 3000;
constexpr UINT_PTR kSubclassId = 1;

struct Pattern {
  std::u16string_view text;
  std::u16string_view prefix;
};
constexpr Pattern kPatterns[] = {{u"http://", u""}, {u"https://", u""}, {u"ttp://", u"h"},
                                 {u"tp://", u"ht"}, {u"://", u"http"},  {u"www.", u"http://"}};

// Where an address stops: control characters, white space and the double quote.
bool EndsAddress(char16_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0xA0) || c == u' ' || c == u'"' || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::vector<std::u16string> ExtractAddresses(const std::u16string& text) {
  constexpr std::size_t kCount = std::size(kPatterns);
  constexpr std::size_t kNone = std::u16string::npos;
  // The next match of each pattern at or after the scan position: a pattern is searched again
  // only once the scan has passed its match, so the text is read a bounded number of times.
  std::size_t next[kCount];
  for (std::size_t k = 0; k < kCount; ++k) next[k] = text.find(kPatterns[k].text);
  std::vector<std::u16string> found;
  std::unordered_set<std::u16string> seen;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t best = kCount;
    for (std::size_t k = 0; k < kCount; ++k) {
      if (next[k] != kNone && next[k] < position) next[k] = text.find(kPatterns[k].text, position);
      if (next[k] != kNone && (best == kCount || next[k] < next[best])) best = k;
    }
    if (best == kCount) break;
    const std::size_t start = next[best];
    std::size_t end = start;
    while (end < text.size() && !EndsAddress(text[end])) ++end;
    std::u16string address(kPatterns[best].prefix);
    address.append(text, start, end - start);
    if (seen.insert(address).second) found.push_back(std::move(address));
    if (end >= text.size()) break;
    position = end + 1;
  }
  return found;
}

namespace {

class ClipboardViewer final : public tw::ComObject<ClipboardViewer, CorePluginPart, YzIEventListener, YzIRunnablePlugin> {
 public:
  ClipboardViewer() : subscriptions_(EventSubscriptions::Make()) {
    if (!subscriptions_) return;
    for (const char16_t* name : {u"Client.Initialized", u"Client.Finalize", u"Option.Changed", u"WatchClipboard"})
      subscriptions_->Add(name, static_cast<YzIEventListener*>(this), 0);
  }

  STDMETHODIMP GetGUID(YzIString** guid) override { return HandOutText(guid, u"{15A698D8-1A18-4219-A6A9-0FF2D68081D7}"); }

  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override {
    if (!eventId || !event) return E_INVALIDARG;
    return GuardHResult([&] {
      const std::u16string id = eventId;
      if (id == u"WatchClipboard") {
        Toggle();
      } else if (id == u"Option.Changed") {
        ReadSetting();
      } else if (id == u"Client.Initialized") {
        Install();
      } else if (id == u"Client.Finalize") {
        Uninstall();
      } else {
        return S_FALSE;
      }
      return S_OK;
    });
  }

  STDMETHODIMP Run(YzIStringDictionary* arguments, IUnknown**) override {
    return GuardHResult([&] {
      const std::u16string event = DictionaryText(arguments, u"event");
      if (event == u"Install") {
        Install();
      } else if (event == u"Uninstall") {
        Uninstall();
      } else if (event == u"WatchClipboard") {
        Toggle();
      } else {
        return E_INVALIDARG;
      }
      return S_OK;
    });
  }

 private:
  ~ClipboardViewer() override {
    if (window_) Uninstall();
  }

  bool Install() {
    if (installed_) return true;
    ReadSetting();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(0, kWindowClass, u"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!window_) return false;
    // Joined before the handler is attached: the notice that joining sends goes unhandled, so
    // that text copied before watching started is not opened.
    nextViewer_ = SetClipboardViewer(window_);
    SetWindowSubclass(window_, &WindowHandler, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    installed_ = true;
    return true;
  }

  // Final: installed stays true, so that nothing joins the chain again after the end.
  void Uninstall() {
    if (subscriptions_) subscriptions_->RemoveAll();
    if (!window_) return;
    ChangeClipboardChain(window_, nextViewer_);
    RemoveWindowSubclass(window_, &WindowHandler, kSubclassId);
    if (DestroyWindow(window_)) window_ = nullptr;
  }

  void ReadSetting() {
    if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
      watching_ = ReadSettingFlag(properties.Get(), u"client.StdActions-WatchClipboard", watching_);
  }

  void Toggle() {
    if (!installed_) Install();
    watching_ = !watching_;
    if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
      properties->SetValue(u"client.StdActions-WatchClipboard", BoolText(watching_));
  }

  void PassOn(UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR ignored = 0;
    if (nextViewer_) SendMessageTimeoutW(nextViewer_, message, wParam, lParam, SMTO_ABORTIFHUNG, kPassOnTimeoutMs, &ignored);
  }

  void OnClipboardChanged() {
    CStringW text;
    if (watching_ && IsWindow(window_) && GetClipboardText(window_, text) && !text.IsEmpty()) OpenAddresses(CStringToStdString(text));
  }

  void OpenAddresses(const std::u16string& text) {
    auto tabs = PluginByName<YzITabManager>("TabManager");
    ComPtr<YzITabController> controller;
    if (!tabs || FAILED(tabs->GetTabController(controller.Put())) || !controller) return;
    const std::vector<std::u16string> addresses = ExtractAddresses(text);
    if (addresses.empty()) return;
    std::u16string command = u"open:";
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      if (i) command += u'\t';
      command += addresses[i];
    }
    SendCopyDataString(GetWidgetHwnd(u"MainWindow"), command.c_str(), 0, nullptr);
  }

  static LRESULT WindowHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<ClipboardViewer*>(data);
    switch (message) {
      case WM_DRAWCLIPBOARD:
        GuardHResult([&] {
          self->OnClipboardChanged();
          return S_OK;
        });
        self->PassOn(message, wParam, lParam);
        return 0;
      case WM_CHANGECBCHAIN:
        if (HWND(wParam) == self->nextViewer_) {
          self->nextViewer_ = HWND(lParam);
        } else {
          self->PassOn(message, wParam, lParam);
        }
        return 0;
      default: return DefSubclassProc(window, message, wParam, lParam);
    }
  }

  ComPtr<EventSubscriptions> subscriptions_;
  bool installed_ = false;
  bool watching_ = false;
  HWND window_ = nullptr;
  HWND nextViewer_ = nullptr;
};

}  // namespace

}  // namespace client

IUnknown* CreateClipboardViewer() { return static_cast<YzIPlugin*>(client::ClipboardViewer::Make().Detach()); }
