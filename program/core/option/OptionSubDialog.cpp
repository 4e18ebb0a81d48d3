/*
 * Runs a modal dialog around one page and adapts a ClassicOptionPage to the interface that dialog
 * expects. DoModal builds a template sized to the page, then WM_INITDIALOG has the page create its
 * window, puts it where a hidden placeholder stood and initializes it. OK goes through Apply and
 * then Close, Cancel through Close alone, and a failure of either leaves the dialog open. The
 * adapter forwards these calls to the classic page and routes its window's commands and
 * notifications there. Both windows keep their object's pointer in DWLP_USER, so the objects must
 * outlive them.
 */
#include "OptionSubDialog.h"

#include <algorithm>

#include "core_library/RefHolder.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "platform/gdi.h"

namespace {

// Id of the group box that reserves the page's area in dialog units, so that the system's scaling
// to pixels applies to it too.
constexpr WORD kPlaceholderId = 1000;
constexpr DWORD kSubDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
constexpr DWORD kControlStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

}  // namespace

OptionSubDialog::OptionSubDialog()
    : okText_(TranslateText(u"適用", "OptionSubDialog", 0)), cancelText_(TranslateText(u"キャンセル", "OptionSubDialog", 0)) {}

void OptionSubDialog::BuildTemplate() {
  if (!page_) return;
  short width = width_, height = height_;
  // The margins and button row are added to the page's size: 289 x 184 gives a dialog of 303 x
  // 221, with the buttons at y = 199. If GetSize fails, the default size stays.
  if (SUCCEEDED(page_->GetSize(&width, &height))) {
    width_ = short(width + 14);
    height_ = short(height + 37);
  }
  // The page gets the dialog's own font, so that dialog units measure the same in both windows. It
  // has to come before the page's Create, which builds its template with it.
  page_->SetFont(8, u"Tahoma", 400, 0, DEFAULT_CHARSET);
  template_.Create(true, u"COptionSubDialog", 0, 0, width_, height_, kSubDialogStyle, 0, u"Tahoma", 8, 400, 0,
                   DEFAULT_CHARSET);
  template_.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, kPlaceholderId, 7, 7, short(width_ - 14), short(height_ - 36),
                          kControlStyle | BS_GROUPBOX, 0, u"");
  template_.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, IDOK, short(width_ - 137), short(height_ - 22), 60, 16,
                          kControlStyle | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, okText_.c_str());
  template_.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, IDCANCEL, short(width_ - 67), short(height_ - 22), 60, 16,
                          kControlStyle | BS_PUSHBUTTON | WS_TABSTOP, 0, cancelText_.c_str());
}

INT_PTR OptionSubDialog::DoModal(HWND owner, LPARAM parameter) {
  // The template is built once and kept, so a page or OK text set after the first run no longer
  // changes its size or label.
  if (!template_.IsValid()) BuildTemplate();
  if (!template_.IsValid()) return -1;
  (void)parameter;
  return DialogBoxIndirectParamW(nullptr, template_.GetTemplatePtr(), owner, &OptionSubDialog::DialogProc,
                                 reinterpret_cast<LPARAM>(this));
}

INT_PTR OptionSubDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* self = reinterpret_cast<OptionSubDialog*>(lParam);
    self->window_ = dialog;
    return self->OnInitDialog();
  }
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer; those get the
  // default handling.
  auto* self = reinterpret_cast<OptionSubDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!self) return FALSE;
  switch (message) {
    case WM_PAINT: self->OnPaint(); return TRUE;
    case WM_COMMAND:
      // Escape and the caption's close button arrive as IDCANCEL too, so they take the same path
      // as the Cancel button.
      if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
      self->OnCommand(LOWORD(wParam));
      return TRUE;
    case WM_DESTROY: self->window_ = nullptr; return FALSE;
    default: return FALSE;
  }
}

BOOL OptionSubDialog::OnInitDialog() {
  if (!page_) {
    EndDialog(window_, -1);
    return FALSE;
  }
  // Centred over the window it stands on.
  RECT around{}, own{};
  HWND parent = GetParent(window_);
  if (!parent || !GetWindowRect(parent, &around)) GetWindowRect(GetDesktopWindow(), &around);
  GetWindowRect(window_, &own);
  const int width = own.right - own.left, height = own.bottom - own.top;
  SetWindowPos(window_, nullptr, around.left + (around.right - around.left - width) / 2,
               around.top + (around.bottom - around.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The placeholder's screen rectangle is converted to client coordinates, as MoveWindow needs for
  // a child. The count 2 treats the RECT as its two corner points.
  HWND placeholder = GetDlgItem(window_, kPlaceholderId);
  RECT area{};
  if (placeholder) {
    ShowWindow(placeholder, SW_HIDE);
    GetWindowRect(placeholder, &area);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&area), 2);
  }
  ComPtr<YzIHandle> parentHandle = ComPtr<YzIHandle>::Adopt(YziHandle::CreateWindow(window_));
  ComPtr<YzIHandle> pageHandle;
  page_->Create(parentHandle.Get(), pageHandle.Put());
  parentHandle = nullptr;
  DWORD type = 0;
  HANDLE value = nullptr;
  // The conditions are tried from the top, so the first one that fails sets the code, and
  // pageHandle is used only once it is known to be non-null.
  const int failure = !pageHandle                                                          ? -2
                      : FAILED(pageHandle->GetType(&type)) || type != kYzHandleWindow     ? -3
                      : FAILED(pageHandle->GetValue(&value)) || !value                    ? -4
                                                                                         : 0;
  if (failure) {
    EndDialog(window_, failure);
    return FALSE;
  }
  // The mask clears the two top style bits, WS_POPUP and WS_CHILD, before WS_CHILD is set. This
  // comes before SetParent, which does not change these styles itself.
  HWND page = static_cast<HWND>(value);
  // A child of the dialog, which Tab goes into.
  SetWindowLongW(page, GWL_STYLE, LONG((DWORD(GetWindowLongW(page, GWL_STYLE)) & 0x3FFFFFFF) | WS_CHILD));
  SetWindowLongW(page, GWL_EXSTYLE, GetWindowLongW(page, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
  // A page made as a popup is only owned by the dialog: it moves inside it here.
  if (GetParent(page) != window_ || GetAncestor(page, GA_ROOT) != window_) SetParent(page, window_);
  MoveWindow(page, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  // The dialog takes over the page window's title, cut to 255 characters and the terminating null.
  char16_t caption[256] = {};
  GetWindowTextW(page, caption, 256);
  SetWindowTextW(window_, caption);
  ShowWindow(page, SW_SHOW);
  // Comes last, when the page window already has its final parent, place and size.
  page_->Initialize();
  return TRUE;
}

void OptionSubDialog::OnPaint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  if (!dc) return;
  RECT client{}, ok{};
  GetClientRect(window_, &client);
  if (HWND button = GetDlgItem(window_, IDOK)) {
    GetWindowRect(button, &ok);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&ok), 2);
    // An etched line across the dialog above the buttons.
    RECT dark{client.left, ok.top - 10, client.right, ok.top - 9};
    RECT light{client.left, ok.top - 9, client.right, ok.top - 8};
    // The right and bottom edges of a RECT are exclusive, so each line is one pixel high: with the
    // button at y = 300 the dark one is row 290, the light one 291. System colour brushes belong
    // to the system and are not deleted.
    FillRect(dc, &dark, GetSysColorBrush(COLOR_BTNSHADOW));
    FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  }
  EndPaint(window_, &paint);
}

void OptionSubDialog::OnCommand(WORD id) {
  // Apply precedes Close, so the page saves while it is still open. The id becomes DoModal's
  // result: IDOK is 1, IDCANCEL 2.
  if (id == IDOK && FAILED(page_->Apply())) return;
  if (FAILED(page_->Close())) return;
  EndDialog(window_, id);
}

namespace {

class SubOptionPage final : public OptionSubPage {
 public:
  explicit SubOptionPage(std::unique_ptr<ClassicOptionPage> page) : page_(std::move(page)) {}
  ~SubOptionPage() {
    // The window normally goes down with its parent dialog, before this object; IsWindow keeps the
    // old handle from being destroyed again.
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
  }

  HRESULT GetSize(short* width, short* height) override {
    if (!width || !height) return E_INVALIDARG;
    *width = kWidth;
    *height = page_->Height();
    return S_OK;
  }
  HRESULT SetFont(WORD pointSize, LPCWSTR face, WORD weight, BYTE italic, BYTE charset) override {
    // Only remembered here; it takes effect when Create builds the template.
    font_ = Font{pointSize, face ? face : u"", weight, italic, charset};
    return S_OK;
  }
  HRESULT Create(YzIHandle* parent, YzIHandle** page) override {
    if (!parent || !page) return E_INVALIDARG;
    *page = nullptr;
    DWORD type = 0;
    HANDLE value = nullptr;
    if (FAILED(parent->GetType(&type)) || type != kYzHandleWindow || FAILED(parent->GetValue(&value))) return E_INVALIDARG;
    if (!template_.IsValid()) {
      // Created without WS_VISIBLE: the dialog shows the page once it is in place. AddControls
      // must follow, as it appends to this template.
      template_.Create(true, page_->Title().c_str(), 0, 0, kWidth, page_->Height(), WS_CHILD | DS_SETFONT | DS_FIXEDSYS,
                       WS_EX_CONTROLPARENT, font_.face.c_str(), font_.size, font_.weight, font_.italic, font_.charset);
      page_->AddControls(template_);
    }
    window_ = CreateDialogIndirectParamW(nullptr, template_.GetTemplatePtr(), static_cast<HWND>(value),
                                         &SubOptionPage::PageProc, reinterpret_cast<LPARAM>(this));
    if (!window_) return E_FAIL;
    *page = YziHandle::CreateWindow(window_);
    return *page ? S_OK : E_FAIL;
  }
  HRESULT Initialize() override { return page_->Initialize(window_) ? S_OK : E_FAIL; }
  HRESULT Close() override { return page_->CanClose() ? S_OK : E_FAIL; }
  HRESULT Apply() override { return page_->Save() ? S_OK : E_FAIL; }

 private:
  static constexpr short kWidth = 289;
  struct Font {
    WORD size = 8;
    std::u16string face = u"MS Shell Dlg";
    WORD weight = 400;
    BYTE italic = 0;
    BYTE charset = DEFAULT_CHARSET;
  };

  static INT_PTR PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      // The controls are not filled here but in Initialize, which the dialog calls later. FALSE
      // leaves the keyboard focus alone.
      return FALSE;
    }
    auto* self = reinterpret_cast<SubOptionPage*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!self) return FALSE;
    LRESULT result = 0;
    bool handled = false;
    if (message == WM_COMMAND) {
      handled = self->page_->Command(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), &result);
    } else if (message == WM_NOTIFY && lParam) {
      handled = self->page_->Notify(*reinterpret_cast<const NMHDR*>(lParam), &result);
    }
    if (!handled) return FALSE;
    // A dialog procedure's return value only says that the message was handled; the answer itself
    // travels in DWLP_MSGRESULT.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
  }

  std::unique_ptr<ClassicOptionPage> page_;
  Font font_;
  WTL::CMemDlgTemplate template_;
  HWND window_ = nullptr;
};

}  // namespace

std::unique_ptr<OptionSubPage, void (*)(OptionSubPage*)> MakeSubOptionPage(std::unique_ptr<ClassicOptionPage> page) {
  // OptionSubPage has a protected, non-virtual destructor, so the deleter casts back to the
  // concrete class before deleting.
  return {new SubOptionPage(std::move(page)), [](OptionSubPage* made) { delete static_cast<SubOptionPage*>(made); }};
}

bool RunClassicOptionPage(std::unique_ptr<ClassicOptionPage> page, const std::u16string& okText) {
  // The adapter is declared before the dialog and therefore destroyed after it, as the dialog
  // holds only a plain pointer to it.
  auto adapter = MakeSubOptionPage(std::move(page));
  OptionSubDialog dialog;
  dialog.SetPage(adapter.get());
  dialog.SetOkText(okText);
  // Only 1 means OK; Cancel (2) and the negative failure codes all come back as false.
  return dialog.DoModal(GetActiveWindow(), 0) == 1;
}
