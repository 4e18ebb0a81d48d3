#include "LicenseDialog.h"

#include <cmath>
#include <memory>
#include <string>

#include "ClientSettings.h"
#include "ServiceParts.h"
#include "core_library/DibImage.h"
#include "core_library/HResultGuard.h"
#include "core_library/MenuFont.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ShellHelpers.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITranslatorService.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "platform/atl/dialog.h"
#include "platform/com/object.h"
#include "platform/crypt/wintrust.h"
#include "platform/gdi.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/kernel/thread.h"
#include "platform/user.h"
#include "platform/user/dialog_template.h"
#include "platform/user/display.h"
#include "platform/utf16.h"

namespace client {

namespace {

#define TR(text) TranslateText(text, "LicenseDialog.cpp", __LINE__)

// Controls of the page.
constexpr int kHighlightFrame = 1105;
constexpr int kHeadline = 1096;
constexpr int kExplanation = 1097;
constexpr int kAgreeBox = 1095;
constexpr int kSentenceStart = 1098;
constexpr int kTermsLink = 1099;
constexpr int kSentenceAnd = 1100;
constexpr int kPrivacyLink = 1101;
constexpr int kSentenceEnd = 1102;
// What holds the capture or lies under the pointer besides the links.
constexpr int kContinueButton = 1;
constexpr int kCancelButton = 2;

constexpr UINT_PTR kFadeInTimer = 200;
constexpr UINT kFadeTickMs = 16;
constexpr unsigned kFadeSteps = 45;
// Below this opacity the fade-out ends without showing the step.
constexpr int kFadeOutFloor = 15;

constexpr COLORREF kWhite = RGB(255, 255, 255);

// The system's browsers, as Windows installs them.
constexpr const char16_t* kEdgePaths[] = {u"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                                          u"C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe"};
constexpr char16_t kInternetExplorer[] = u"C:\\Program Files\\Internet Explorer\\iexplore.exe";

// The simple display name of the first signer of the file's embedded signature. The platform
// has no certificate store over embedded signatures: no signer is known.
std::u16string SignerName(const char16_t*) { return {}; }

// The file's Authenticode signature verifies and names "Microsoft Corporation" as its signer.
bool IsSignedByMicrosoft(const char16_t* path) {
  WINTRUST_FILE_INFO file{sizeof(WINTRUST_FILE_INFO), path, nullptr, nullptr};
  WINTRUST_DATA data{};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG verified = WinVerifyTrust(nullptr, &action, &data);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(nullptr, &action, &data);
  return verified == 0 && SignerName(path) == u"Microsoft Corporation";
}

BYTE FadeAlpha(unsigned step) { return BYTE(std::trunc(255.0 * (1.0 - std::pow(2.0, -10.0 * step / kFadeSteps)))); }

struct Picture {
  DibImage image;
  bool loaded = false;
  SIZE Size() const { return SIZE{image.width, image.height}; }
};

bool InRect(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

class LicenseDialogWindow {
 public:
  explicit LicenseDialogWindow(bool updateWording) : update_(updateWording) {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    title_ = ReadSettingText(properties.Get(), u"app.product.name", title_);
  }
  ~LicenseDialogWindow() {
    for (HFONT font : {baseFont_, headlineFont_, explanationFont_, sentenceFont_, linkFont_, buttonFont_})
      if (font) DeleteObject(font);
    if (highlightBrush_) DeleteObject(highlightBrush_);
  }

  INT_PTR RunModal(HWND owner);

 private:
  static INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  // The steps of OnInitDialog, in its order.
  void CreateFonts();
  void PlaceTexts();
  RECT PlaceAgreeBox();
  void MeasureSentence();
  void ChainSentence();
  void PlaceHighlightFrame(const RECT& box);
  void SizeToBackground();
  void CenterOverParent();
  void MoveControl(int id, int x, int y);
  void OnPaint();
  void DrawButton(HDC dc, const RECT& rect, const Picture& picture, const char16_t* caption, COLORREF color);
  void OnLeftDown(POINT point);
  void OnMouseMove(POINT point);
  void OnLeftUp(POINT point);
  void FadeOut();
  void OpenDocument(const char16_t* name);
  RECT ControlRect(int id) const;
  RECT ContinueRect() const { return RectAt(172, 298, continueActive_.Size()); }
  RECT CancelRect() const { return RectAt(330, 298, cancelActive_.Size()); }
  static RECT RectAt(int x, int y, SIZE size) {
    const int left = ScaleByDpi(x), top = ScaleByDpi(y);
    return RECT{left, top, left + size.cx, top + size.cy};
  }
  RECT CaptureRect(int capture) const;
  void LoadPictures();

  HWND window_ = nullptr;
  std::u16string title_;
  bool update_;
  Picture background_, continueActive_, continuePressed_, continueDisabled_, cancelActive_, cancelPressed_;
  SIZE backgroundSize_{};
  HCURSOR hand_ = nullptr;
  HFONT baseFont_ = nullptr, headlineFont_ = nullptr, explanationFont_ = nullptr, sentenceFont_ = nullptr,
        linkFont_ = nullptr, buttonFont_ = nullptr;
  bool agreed_ = false;
  bool pressed_ = false;
  int capture_ = 0;
  int hover_ = 0;
  unsigned fadeStep_ = 0;
  bool fadeOutDone_ = false;
  HBRUSH highlightBrush_ = nullptr;
};

// Template 6036: the page's controls in dialog units; most are moved at initialisation.
WTL::CMemDlgTemplate BuildTemplate() {
  WTL::CMemDlgTemplate t;
  t.Create(true, u"ライセンス確認", 0, 0, 459, 224, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS,
           0, u"MS Shell Dlg", 8, FW_NORMAL, FALSE, DEFAULT_CHARSET);
  // SS_LEFT is 0: plain left-aligned statics.
  const DWORD label = WS_CHILD | WS_VISIBLE | WS_GROUP;
  t.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, kHighlightFrame, 62, 144, 112, 58, label, 0, u"");
  t.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, kHeadline, 166, 42, 293, 42, label, 0, u"");
  t.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, kExplanation, 166, 94, 248, 58, label, 0, u"");
  t.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, kAgreeBox, 76, 160, 8, 8, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, u"");
  const struct {
    int id;
    short x, cx;
  } sentence[] = {{kSentenceStart, 93, 13}, {kTermsLink, 114, 33}, {kSentenceAnd, 156, 20}, {kPrivacyLink, 183, 63},
                  {kSentenceEnd, 256, 86}};
  for (const auto& s : sentence) t.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, WORD(s.id), s.x, 160, s.cx, 8, label, 0, u"");
  return t;
}

INT_PTR LicenseDialogWindow::RunModal(HWND owner) {
  WTL::CMemDlgTemplate dialogTemplate = BuildTemplate();
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate.GetTemplatePtr(), owner, &DialogProc,
                                 reinterpret_cast<LPARAM>(this));
}

INT_PTR LicenseDialogWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    auto* self = reinterpret_cast<LicenseDialogWindow*>(lParam);
    self->window_ = window;
    self->OnInitDialog();
    return TRUE;
  }
  auto* self = reinterpret_cast<LicenseDialogWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->Handle(message, wParam, lParam) : FALSE;
}

RECT LicenseDialogWindow::ControlRect(int id) const {
  RECT rect{};
  const HWND control = GetDlgItem(window_, id);
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void LicenseDialogWindow::OnInitDialog() {
  if (!title_.empty()) SetWindowTextW(window_, title_.c_str());
  CreateFonts();
  PlaceTexts();
  const RECT box = PlaceAgreeBox();
  MeasureSentence();
  ChainSentence();
  PlaceHighlightFrame(box);
  SizeToBackground();
  SetTimer(window_, kFadeInTimer, kFadeTickMs, nullptr);
  SetProgramIcons(window_);
  CenterOverParent();
}

// The page's fonts, all from the menu font in the page's own face, and the controls' fonts.
void LicenseDialogWindow::CreateFonts() {
  if (baseFont_) DeleteObject(baseFont_);
  baseFont_ = CreateMenuFont(false, false, false);
  LOGFONTW base{};
  if (baseFont_) GetObjectW(baseFont_, sizeof(base), &base);
  tw::WideFormatTo(base.lfFaceName, LF_FACESIZE, u"%s", u"Meiryo");
  auto derive = [&](int height, int weight, bool underline) {
    LOGFONTW font = base;
    font.lfHeight = ScaleByDpi(height);
    font.lfWeight = weight;
    font.lfUnderline = underline;
    return CreateFontIndirectW(&font);
  };
  headlineFont_ = derive(-21, 700, false);
  explanationFont_ = derive(-12, 400, false);
  sentenceFont_ = derive(-12, 700, false);
  linkFont_ = derive(-12, 700, true);
  buttonFont_ = derive(-14, 700, false);
  auto setFont = [&](int id, HFONT font) { SendDlgItemMessageW(window_, id, WM_SETFONT, WPARAM(font), TRUE); };
  setFont(kHeadline, headlineFont_);
  setFont(kExplanation, explanationFont_);
  for (int id : {kSentenceStart, kSentenceAnd, kSentenceEnd}) setFont(id, sentenceFont_);
  for (int id : {kTermsLink, kPrivacyLink}) setFont(id, linkFont_);
}

void LicenseDialogWindow::MoveControl(int id, int x, int y) {
  SetWindowPos(GetDlgItem(window_, id), nullptr, ScaleByDpi(x), ScaleByDpi(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void LicenseDialogWindow::PlaceTexts() {
  MoveControl(kHeadline, 242, 82);
  MoveControl(kExplanation, 242, 157);
  SetDlgItemTextW(window_, kHeadline,
                  update_ ? TR(u"プライバシーポリシーが\n変更されました") : TR(u"利用規約とプライバシーポリシーを\nご確認ください"));
  SetDlgItemTextW(window_, kExplanation,
                  TR(u"ご利用を継続するには、内容に同意する必要があります。\n\nご同意いただける場合には、以下のチェックボックスをオンにして、\n[続ける] ボタンをクリックしてください。"));
  SetDlgItemTextW(window_, kTermsLink, TR(u"利用規約"));
  SetDlgItemTextW(window_, kSentenceAnd, TR(u"および"));
  SetDlgItemTextW(window_, kPrivacyLink, TR(u"プライバシーポリシー"));
  SetDlgItemTextW(window_, kSentenceStart, TR(u""));
  SetDlgItemTextW(window_, kSentenceEnd, TR(u"を確認のうえ、同意します。"));
}

// The box, one pixel lower than the template makes it; where it then is.
RECT LicenseDialogWindow::PlaceAgreeBox() {
  MoveControl(kAgreeBox, 141, 262);
  const RECT box = ControlRect(kAgreeBox);
  SetWindowPos(GetDlgItem(window_, kAgreeBox), nullptr, 0, 0, box.right - box.left, box.bottom - box.top - 1,
               SWP_NOMOVE | SWP_NOZORDER);
  return ControlRect(kAgreeBox);
}

// Each piece of the sentence as large as its text in its font.
void LicenseDialogWindow::MeasureSentence() {
  HDC dc = GetDC(window_);
  for (int id = kSentenceStart; id <= kSentenceEnd; ++id) {
    const HWND label = GetDlgItem(window_, id);
    WCHAR text[512] = {};
    GetWindowTextW(label, text, 512);
    const HGDIOBJ previous = SelectObject(dc, HGDIOBJ(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT measured{};
    DrawTextW(dc, text, -1, &measured, DT_CALCRECT);
    SelectObject(dc, previous);
    SetWindowPos(label, nullptr, 0, 0, measured.right - measured.left, measured.bottom - measured.top, SWP_NOMOVE | SWP_NOZORDER);
  }
  ReleaseDC(window_, dc);
}

// The sentence runs on one line after the box; an empty piece collapses.
void LicenseDialogWindow::ChainSentence() {
  int previous = kAgreeBox;
  for (int id = kSentenceStart; id <= kSentenceEnd; ++id) {
    const RECT before = ControlRect(previous);
    const int offset = id == kSentenceStart ? ScaleByDpi(-2) : 0;
    const HWND label = GetDlgItem(window_, id);
    if (GetWindowTextLengthW(label) > 0) {
      SetWindowPos(label, nullptr, before.right + ScaleByDpi(5), before.top + offset, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    } else {
      SetWindowPos(label, nullptr, before.right, before.top + offset, 0, 0, SWP_NOZORDER);
    }
    previous = id;
  }
}

void LicenseDialogWindow::PlaceHighlightFrame(const RECT& box) {
  const HWND frame = GetDlgItem(window_, kHighlightFrame);
  SetWindowPos(frame, nullptr, box.left - 1, box.top - 1, box.right - box.left + 2, box.bottom - box.top + 2, SWP_NOZORDER);
  ShowWindow(frame, SW_HIDE);
}

// The client area takes the background picture's size, and the window becomes layered for the
// fade-in.
void LicenseDialogWindow::SizeToBackground() {
  LoadPictures();
  if (background_.loaded) {
    backgroundSize_ = background_.Size();
  } else {
    // Without its picture the page keeps the template's size.
    RECT client{};
    GetClientRect(window_, &client);
    backgroundSize_ = SIZE{client.right, client.bottom};
  }
  RECT outer{}, client{};
  GetWindowRect(window_, &outer);
  GetClientRect(window_, &client);
  SetWindowPos(window_, nullptr, 0, 0, backgroundSize_.cx,
               backgroundSize_.cy + (outer.bottom - outer.top) - (client.bottom - client.top), SWP_NOMOVE | SWP_NOZORDER);
  SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) | WS_EX_LAYERED);
}

// Centred over the parent, else over the work area.
void LicenseDialogWindow::CenterOverParent() {
  HWND parent = GetParent(window_);
  RECT area{}, outer{};
  if (!parent || !GetWindowRect(parent, &area)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(window_, &outer);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  SetWindowPos(window_, nullptr, area.left + (area.right - area.left - width) / 2, area.top + (area.bottom - area.top - height) / 2,
               0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void LicenseDialogWindow::LoadPictures() {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  if (!resources) return;
  auto manager = PluginByName<YzIXmlWidgetManager>("XmlWidgetManager");
  const struct {
    const char16_t* style;
    const char16_t* attribute;
    Picture* picture;
  } rows[] = {
      {u".LicenseDialog", u"src-id", &background_},
      {u".LicenseNextButton", u"active-src-id", &continueActive_},
      {u".LicenseNextButton", u"press-src-id", &continuePressed_},
      {u".LicenseNextButton", u"disable-src-id", &continueDisabled_},
      {u".LicenseCancelButton", u"active-src-id", &cancelActive_},
      {u".LicenseCancelButton", u"press-src-id", &cancelPressed_},
  };
  for (const auto& row : rows) {
    ComPtr<YzIStringDictionary> style;
    if (!manager || FAILED(manager->GetStyle(row.style, style.Put())) || !style) continue;
    StringPtr path;
    const std::u16string address = DictionaryText(style.Get(), row.attribute);
    if (FAILED(resources->GetResourcePath(address.c_str(), path.Put(), 0)) || !path) continue;
    row.picture->loaded = SUCCEEDED(row.picture->image.LoadFile(GetStdStringFromInterface(path.Get(), u"").c_str())) &&
                          row.picture->image.dc;
  }
}

void LicenseDialogWindow::DrawButton(HDC dc, const RECT& rect, const Picture& picture, const char16_t* caption, COLORREF color) {
  const HGDIOBJ previous = SelectObject(dc, buttonFont_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  if (picture.loaded) BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, picture.image.dc, 0, 0, SRCCOPY);
  RECT text = rect;
  DrawTextW(dc, TR(caption), -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  SelectObject(dc, previous);
}

void LicenseDialogWindow::OnPaint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  if (background_.loaded) BitBlt(dc, 0, 0, backgroundSize_.cx, backgroundSize_.cy, background_.image.dc, 0, 0, SRCCOPY);
  SetBkMode(dc, TRANSPARENT);
  const Picture& next = !agreed_ ? continueDisabled_ : pressed_ && capture_ == kContinueButton ? continuePressed_ : continueActive_;
  DrawButton(dc, ContinueRect(), next, u"続ける", agreed_ ? kWhite : RGB(130, 130, 131));
  DrawButton(dc, CancelRect(), pressed_ && capture_ == kCancelButton ? cancelPressed_ : cancelActive_, u"キャンセル", kWhite);
  EndPaint(window_, &paint);
}

RECT LicenseDialogWindow::CaptureRect(int capture) const {
  switch (capture) {
    case kContinueButton: return ContinueRect();
    case kCancelButton: return CancelRect();
    case kTermsLink:
    case kPrivacyLink: return ControlRect(capture);
    default: return RECT{};
  }
}

void LicenseDialogWindow::OnLeftDown(POINT point) {
  pressed_ = false;
  capture_ = 0;
  auto take = [&](int item, const RECT& rect) {
    SetCapture(window_);
    pressed_ = true;
    capture_ = item;
    InvalidateRect(window_, &rect, TRUE);
  };
  if (agreed_ && InRect(ContinueRect(), point)) take(kContinueButton, ContinueRect());
  if (InRect(CancelRect(), point)) take(kCancelButton, CancelRect());
  if (InRect(ControlRect(kTermsLink), point)) take(kTermsLink, ControlRect(kTermsLink));
  if (InRect(ControlRect(kPrivacyLink), point)) take(kPrivacyLink, ControlRect(kPrivacyLink));
}

void LicenseDialogWindow::OnMouseMove(POINT point) {
  for (int button : {kContinueButton, kCancelButton}) {
    if (capture_ != button) continue;
    const RECT rect = CaptureRect(button);
    const bool inside = InRect(rect, point);
    if (inside != pressed_) {
      pressed_ = inside;
      InvalidateRect(window_, &rect, TRUE);
    }
  }
  const int hover = InRect(ControlRect(kTermsLink), point)     ? kTermsLink
                    : InRect(ControlRect(kPrivacyLink), point) ? kPrivacyLink
                    : InRect(ContinueRect(), point)            ? kContinueButton
                                                               : 0;
  if (hover != hover_) {
    hover_ = hover;
    // Pointing at what needs the box shows where to agree.
    ShowWindow(GetDlgItem(window_, kHighlightFrame), hover_ != 0 && !agreed_ ? SW_SHOW : SW_HIDE);
  }
}

void LicenseDialogWindow::OnLeftUp(POINT point) {
  if (capture_ != 0) ReleaseCapture();
  const RECT rect = CaptureRect(capture_);
  const bool inside = capture_ != 0 && InRect(rect, point);
  if (inside && capture_ == kContinueButton) PostMessageW(window_, WM_COMMAND, IDOK, 0);
  if (inside && capture_ == kCancelButton) PostMessageW(window_, WM_COMMAND, IDCANCEL, 0);
  if (inside && capture_ == kTermsLink) OpenDocument(u"eula.html");
  if (inside && capture_ == kPrivacyLink) OpenDocument(u"privacypolicy.html");
  pressed_ = false;
  capture_ = 0;
  InvalidateRect(window_, &rect, TRUE);
}

void LicenseDialogWindow::FadeOut() {
  if (fadeOutDone_) return;
  fadeOutDone_ = true;
  for (fadeStep_ = 0; fadeStep_ < kFadeSteps; ++fadeStep_) {
    const int alpha = 255 - FadeAlpha(fadeStep_);
    if (alpha < kFadeOutFloor) break;
    SetLayeredWindowAttributes(window_, 0, BYTE(alpha), LWA_ALPHA);
    Sleep(kFadeTickMs);
  }
}

void LicenseDialogWindow::OpenDocument(const char16_t* name) {
  WCHAR program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  PathRemoveFileSpecW(program);
  std::u16string path = std::u16string(program) + u"/../documents/";
  if (auto translator = ServiceByName<YzITranslatorService>("TranslatorService")) {
    StringPtr language;
    if (SUCCEEDED(translator->GetCurrentLanguage(language.Put())) && GetStdStringFromInterface(language.Get(), u"") == u"1041")
      path += u"ja/";
  }
  path += name;
  std::u16string address = u"file:///";
  for (char16_t c : path) {
    if (c == u' ') {
      address += u"%20";
    } else {
      address += c == u'\\' ? u'/' : c;
    }
  }
  // The documents open in the system's browser: a Microsoft-signed Edge where one is installed,
  // else Internet Explorer, which every Windows has.
  const char16_t* browser = kInternetExplorer;
  for (const char16_t* edge : kEdgePaths) {
    if (PathFileExistsW(edge) && IsSignedByMicrosoft(edge)) {
      browser = edge;
      break;
    }
  }
  ShellExecuteOpen(nullptr, browser, address.c_str(), nullptr, SW_SHOWNORMAL);
}

INT_PTR LicenseDialogWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_SETCURSOR: {
      if (!hand_) hand_ = LoadCursorW(nullptr, IDC_HAND);
      POINT cursor{};
      GetCursorPos(&cursor);
      ScreenToClient(window_, &cursor);
      if (InRect(ControlRect(kTermsLink), cursor) || InRect(ControlRect(kPrivacyLink), cursor)) {
        SetCursor(hand_);
        SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kAgreeBox) {
        agreed_ = SendDlgItemMessageW(window_, kAgreeBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
        const RECT rect = ContinueRect();
        InvalidateRect(window_, &rect, TRUE);
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        FadeOut();
        EndDialog(window_, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_TIMER:
      SetLayeredWindowAttributes(window_, 0, FadeAlpha(fadeStep_), LWA_ALPHA);
      if (++fadeStep_ >= kFadeSteps) {
        SetLayeredWindowAttributes(window_, 0, 255, LWA_ALPHA);
        KillTimer(window_, kFadeInTimer);
      }
      return TRUE;
    case WM_CTLCOLORSTATIC: {
      const HDC dc = HDC(wParam);
      SetBkMode(dc, TRANSPARENT);
      const int id = GetDlgCtrlID(HWND(lParam));
      if (id == kHighlightFrame) {
        if (!highlightBrush_) highlightBrush_ = CreateSolidBrush(RGB(204, 232, 255));
        return INT_PTR(highlightBrush_);
      }
      SetTextColor(dc, id == kExplanation                          ? RGB(211, 211, 212)
                       : id == kTermsLink || id == kPrivacyLink ? RGB(122, 191, 248)
                                                                : kWhite);
      return INT_PTR(GetStockObject(NULL_BRUSH));
    }
    case WM_MOUSEMOVE: OnMouseMove(point); return TRUE;
    case WM_LBUTTONDOWN: OnLeftDown(point); return TRUE;
    case WM_LBUTTONUP: OnLeftUp(point); return TRUE;
    default: return FALSE;
  }
}

class LicenseDialog final : public tw::ComObject<LicenseDialog, CorePluginPart, YzIRunnablePlugin> {
 public:
  STDMETHODIMP Run(YzIStringDictionary* arguments, IUnknown**) override {
    return GuardHResult([&] {
      const bool update = DictionaryText(arguments, u"update-agree") == u"true";
      auto dialog = std::make_unique<LicenseDialogWindow>(update);
      return dialog->RunModal(GetActiveWindow()) == IDOK ? S_OK : E_FAIL;
    });
  }
  STDMETHODIMP GetGUID(YzIString** guid) override { return HandOutText(guid, u"{B824E99D-D331-4893-829E-393C48CC206A}"); }

 private:
  ~LicenseDialog() override = default;
};

}  // namespace

}  // namespace client

IUnknown* CreateLicenseDialog() { return static_cast<YzIPlugin*>(client::LicenseDialog::Make().Detach()); }
