#include "DialogFrame.h"

#include "BookmarkDialogRequests.h"
#include "DialogHost.h"

#include "core_library/MenuFont.h"
#include "core_library/MessageBoxes.h"
#include "core_library/ServiceLookup.h"
#include "core_library/SystemInfo.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowTexts.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "platform/utf16.h"

namespace bookmark_dialogs {

namespace {

// The task-dialog theme's parts.
constexpr int kPrimaryPanel = 1;
constexpr int kFootnotePane = 15;
constexpr int kFootnoteSeparator = 17;

bool NewerSystem() {
  static const bool newer = IsOsVersionAtLeast(6, 0, 0);
  return newer;
}

}  // namespace

void CentreWindowOver(HWND window, HWND over) {
  RECT own{}, area{};
  GetWindowRect(window, &own);
  if (!over || !GetWindowRect(over, &area)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int width = own.right - own.left, height = own.bottom - own.top;
  SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void StartFrameTemplate(WTL::CMemDlgTemplate& t, LPCWSTR caption, short cx, short cy, DWORD style) {
  const bool newer = NewerSystem();
  t.Create(true, caption, 0, 0, cx, cy, style, 0, newer ? u"Segoe UI" : u"Tahoma", newer ? 9 : 8, 400, 0, 1);
}

COLORREF ParseStyleColour(const std::u16string& text, COLORREF fallback) {
  if (text.empty() || text.size() > 8) return fallback;
  unsigned long value = 0;
  for (char16_t c : text) {
    int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
    if (digit < 0) return fallback;
    value = value * 16 + unsigned(digit);
  }
  if (value > 0xFFFFFF) return fallback;
  // The style writes red first; the system keeps red in the low byte.
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

void ReadWindowStyleColours(COLORREF* text, COLORREF* background) {
  *text = RGB(0, 0, 0);
  *background = RGB(255, 255, 255);
  auto manager = PluginByName<YzIXmlWidgetManager>("XmlWidgetManager");
  ComPtr<YzIStringDictionary> style;
  if (!manager || FAILED(manager->GetStyle(u".Window", style.Put())) || !style) return;
  *text = ParseStyleColour(ParameterText(style.Get(), u"text-color"), *text);
  *background = ParseStyleColour(ParameterText(style.Get(), u"background-color"), *background);
}

DialogFrame::~DialogFrame() {
  Close();
  for (HGDIOBJ owned : {static_cast<HGDIOBJ>(menuFont_), static_cast<HGDIOBJ>(boldFont_), static_cast<HGDIOBJ>(background_)})
    if (owned) DeleteObject(owned);
}

void DialogFrame::Initialize(HWND dialog, const FrameSteps& steps) {
  window_ = dialog;
  TranslateWindowTexts(nullptr, dialog, steps.translateSetsFont);
  CentreWindowOver(dialog, steps.centreOverParent ? GetParent(dialog) : GetWindow(dialog, GW_OWNER));
  if (steps.menuFontIds.size() || steps.boldFontIds.size()) {
    if (!menuFont_) menuFont_ = CreateMenuFont(false, false, false);
    for (int id : steps.menuFontIds) SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(menuFont_), FALSE);
  }
  if (steps.boldFontIds.size()) {
    if (!boldFont_) boldFont_ = CreateMenuFont(true, false, false);
    for (int id : steps.boldFontIds) SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_), FALSE);
  }
  if (steps.graphicsServiceFont) SetGraphicsServiceFontOnChildren(dialog);
  // Without visual styles there is no theme to open; the colour rules then take their flat form.
  if (steps.theme && IsAppThemed()) theme_ = OpenThemeData(dialog, u"TASKDIALOG");
}

bool DialogFrame::Paint(const std::function<void(HDC)>& over) {
  if (!theme_ && !over) return false;
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  if (theme_) {
    RECT client{};
    GetClientRect(window_, &client);
    const int band = int((client.bottom - client.top) * bandFraction_);
    RECT panel = client;
    panel.bottom -= band;
    DrawThemeBackground(theme_, dc, kPrimaryPanel, 0, &panel, nullptr);
    if (band > 0) {
      RECT foot = client;
      foot.top = panel.bottom;
      DrawThemeBackground(theme_, dc, kFootnotePane, 0, &foot, nullptr);
      RECT line{foot.left, foot.top, foot.right, foot.top + 1};
      DrawThemeBackground(theme_, dc, kFootnoteSeparator, 0, &line, nullptr);
    }
  }
  if (over) over(dc);
  EndPaint(window_, &paint);
  return true;
}

INT_PTR DialogFrame::ControlColour(UINT message, HDC dc) {
  if (colours_ == FrameColours::kDefault) return 0;
  if (message != WM_CTLCOLORSTATIC && message != WM_CTLCOLORBTN && message != 0x0136 /* WM_CTLCOLORDLG */) return 0;
  if (theme_) {
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
  }
  if (!background_) {
    ReadWindowStyleColours(&textColour_, &backgroundColour_);
    background_ = CreateSolidBrush(backgroundColour_);
  }
  SetBkMode(dc, OPAQUE);
  SetTextColor(dc, textColour_);
  SetBkColor(dc, backgroundColour_);
  return reinterpret_cast<INT_PTR>(background_);
}

void DialogFrame::WriteMessageBoxOwner() const {
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
    properties->SetValue(u"app.temp.messagebox-owner",
                         tw::WideFormat(u"%lu", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window_))).c_str());
}

int DialogFrame::ShowOwnedMessageBox(const std::u16string& text, UINT type, const std::u16string& caption) const {
  WriteMessageBoxOwner();
  return ShowMessageBox(text.c_str(), type, 0, caption.c_str(), 0, nullptr);
}

void DialogFrame::Close() {
  if (theme_) CloseThemeData(theme_);
  theme_ = nullptr;
}

}  // namespace bookmark_dialogs
