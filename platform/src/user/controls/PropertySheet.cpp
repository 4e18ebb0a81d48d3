// The property sheet: a modal dialog of its own template holding a tab control, OK, Cancel and
// Apply, and the pages, each a child dialog made from its template the first time it is shown
// and placed in the tab control's display area. The pages are told of every step with PSN_
// notices and may hold the sheet on themselves. Runs on the calling thread, inside its modal
// loop; the sheet owns its copies of the page records, the page windows are its children.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/atl/dialog.h"
#include "platform/commctrl/propsheet.h"
#include "platform/commctrl/tab.h"
#include "user/dialogs/Dialogs.h"

namespace {

constexpr short kMargin = 7;  // dialog units around the tabs and the buttons
constexpr short kButtonWidth = 50, kButtonHeight = 14, kButtonGap = 4;
constexpr DWORD kControlStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// Width and height in the unit a dialog template uses, dialog units, so BuildTemplate can add
// margins to them without converting pixels.
struct PageSize {
  short cx = 0, cy = 0;
};

// Reads a page's size from its template without creating a window. An extended template starts
// with version 1 and signature 0xFFFF, where a plain one has its style, so the first two words
// tell which layout the size must be read from. A null template counts as 0 by 0.
PageSize SizeOfTemplate(LPCDLGTEMPLATEW t) {
  if (!t) return {};
  const auto* words = reinterpret_cast<const WORD*>(t);
  if (words[0] == 1 && words[1] == 0xFFFF) {
    const auto* ex = reinterpret_cast<const DLGTEMPLATEEX*>(t);
    return {ex->cx, ex->cy};
  }
  return {t->cx, t->cy};
}

// Lives on the stack of PropertySheetW for the length of the modal dialog. Run builds the template
// and enters the dialog; Proc finds the object again and passes messages to Handle, which works
// through Leave, ShowPage, Apply and Cancel. pages_ and windows_ run in parallel: the same index
// names a page record, its window and its tab.
class Sheet {
 public:
  explicit Sheet(const PROPSHEETHEADERW& header) : header_(header) {
    // The records are copied but the titles and templates they point to are not, so the caller's
    // data must last until the sheet closes. pages_ is not resized after this, which matters
    // because MakePage hands out pointers to its elements.
    pages_.assign(header.ppsp, header.ppsp + header.nPages);
    windows_.assign(pages_.size(), nullptr);
    // The copied header must not lead back to the caller's array; pages are read from pages_ only.
    header_.ppsp = nullptr;
  }

  INT_PTR Run() {
    // Checked before a window exists, so one unsuitable page fails the whole call with -1 and
    // nothing has to be undone. A sheet without pages passes and shows an empty tab control.
    for (const PROPSHEETPAGEW& page : pages_)
      if (!(page.dwFlags & PSP_DLGINDIRECT) || !page.pResource) return -1;  // only templates in memory here
    BuildTemplate();
    return DialogBoxIndirectParamW(header_.hInstance, template_.GetTemplatePtr(), header_.hwndParent, &Sheet::Proc,
                                   reinterpret_cast<LPARAM>(this));
  }

 private:
  void BuildTemplate() {
    // The sheet is sized for the widest and the tallest page, which may be two different pages, so
    // switching tabs needs no resizing.
    PageSize largest;
    for (const PROPSHEETPAGEW& page : pages_) {
      const PageSize size = SizeOfTemplate(page.pResource);
      largest.cx = std::max(largest.cx, size.cx);
      largest.cy = std::max(largest.cy, size.cy);
    }
    // For a largest page of 200 by 100 the tab control is 204 by 116, the sheet 218 wide, the
    // buttons start at 7 + 116 + 7 = 130 and the height is 130 + 14 + 7 = 151.
    const short tabWidth = short(largest.cx + 4), tabHeight = short(largest.cy + 16);
    const short width = short(tabWidth + 2 * kMargin);
    const short buttonsTop = short(kMargin + tabHeight + kMargin);
    const short height = short(buttonsTop + kButtonHeight + kMargin);
    template_.Create(false, header_.pszCaption ? header_.pszCaption : u"", 0, 0, width, height,
                     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_CLIPCHILDREN, 0,
                     u"MS Shell Dlg", 8);
    template_.AddControl(WC_TABCONTROLW, IDC_TABCONTROL, kMargin, kMargin, tabWidth, tabHeight,
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0, u"");
    // The buttons stand at the right; without Apply, OK and Cancel move into its place.
    const bool apply = !(header_.dwFlags & PSH_NOAPPLYNOW);
    // Buttons are placed from the right edge leftwards. With a width of 218, Apply stands at 161,
    // Cancel at 107 and OK at 53; without Apply, Cancel takes 161 and OK 107. Apply is still
    // created then, only not visible, so the GetDlgItem calls for it keep finding a window.
    short x = short(width - kMargin - kButtonWidth);
    template_.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, IDC_APPLY_BUTTON, x, buttonsTop, kButtonWidth,
                            kButtonHeight, (apply ? kControlStyle : WS_CHILD) | WS_DISABLED | BS_PUSHBUTTON, 0,
                            u"適用(&A)");
    if (apply) x = short(x - kButtonWidth - kButtonGap);
    template_.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, IDCANCEL, x, buttonsTop, kButtonWidth, kButtonHeight,
                            kControlStyle | BS_PUSHBUTTON, 0, u"キャンセル");
    x = short(x - kButtonWidth - kButtonGap);
    template_.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, IDOK, x, buttonsTop, kButtonWidth, kButtonHeight,
                            kControlStyle | BS_DEFPUSHBUTTON, 0, u"OK");
  }

  static INT_PTR Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      // Stored before OnInit, because creating the first page already sends messages that can come
      // back to this window and need the object.
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      return reinterpret_cast<Sheet*>(lParam)->OnInit(window);
    }
    auto* self = reinterpret_cast<Sheet*>(GetWindowLongPtrW(window, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find no object yet and get the default handling.
    if (!self) return FALSE;
    LRESULT answer = 0;
    if (!self->Handle(message, wParam, lParam, &answer)) return FALSE;
    // A dialog procedure returns only whether it handled the message; the real result travels in
    // DWLP_MSGRESULT. The tab control's TCN_SELCHANGING and the PSM_ queries depend on it.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, answer);
    return TRUE;
  }

  BOOL OnInit(HWND window) {
    window_ = window;
    tab_ = GetDlgItem(window, IDC_TABCONTROL);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      std::u16string title;
      if ((pages_[i].dwFlags & PSP_USETITLE) && pages_[i].pszTitle) title = pages_[i].pszTitle;
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = title.data();
      SendMessageW(tab_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    // A start page out of range falls back to the first: with 3 pages, 5 becomes 0. If the start
    // page refuses to show, page 0 is tried as well.
    const std::size_t start = header_.nStartPage < pages_.size() ? header_.nStartPage : 0;
    if (!pages_.empty() && !ShowPage(start)) ShowPage(0);
    CentreOverOwner();
    if ((header_.dwFlags & PSH_USECALLBACK) && header_.pfnCallback) header_.pfnCallback(window, PSCB_INITIALIZED, 0);
    return FALSE;  // the page has the keyboard already
  }

  void CentreOverOwner() {
    RECT around{}, own{};
    HWND owner = GetWindow(window_, GW_OWNER);
    // Without an owner the sheet is centred on the desktop window. An owner from 100 to 700 and a
    // sheet 200 wide give a left edge of 100 + (600 - 200) / 2 = 300.
    if (!owner || !GetWindowRect(owner, &around)) GetWindowRect(GetDesktopWindow(), &around);
    GetWindowRect(window_, &own);
    const int width = own.right - own.left, height = own.bottom - own.top;
    SetWindowPos(window_, nullptr, around.left + (around.right - around.left - width) / 2,
                 around.top + (around.bottom - around.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // Sends one PSN_ notice and returns the page's answer. A page not yet made has no window and
  // gives 0, which callers read as consent, so pages the user never opened do not block Apply or
  // Cancel.
  LRESULT Tell(std::size_t page, UINT code, LPARAM parameter = 0) {
    HWND target = windows_[page];
    if (!target) return 0;
    PSHNOTIFY notice{{window_, 0, code}, parameter};
    return SendMessageW(target, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
  }

  // Makes the page on its first showing, in the tab control's display area.
  HWND MakePage(std::size_t index) {
    if (windows_[index]) return windows_[index];
    PROPSHEETPAGEW& page = pages_[index];
    // The page receives its own record as the lParam of WM_INITDIALOG, pointing into pages_.
    HWND made = CreateDialogIndirectParamW(page.hInstance, page.pResource, window_, page.pfnDlgProc,
                                           reinterpret_cast<LPARAM>(&page));
    if (!made) return nullptr;
    // A page's controls are reached from the sheet's keyboard as its own are.
    SetWindowLongW(made, GWL_EXSTYLE, GetWindowLongW(made, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    // A template written as a popup or captioned window is turned into a plain child. The style
    // changes before SetParent, which does not adjust WS_CHILD or WS_POPUP itself.
    const LONG style = GetWindowLongW(made, GWL_STYLE);
    if (!(style & WS_CHILD)) {
      SetWindowLongW(made, GWL_STYLE, (style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) | WS_CHILD);
      SetParent(made, window_);
    }
    RECT area{};
    GetClientRect(tab_, &area);
    // The tab control turns its client rectangle into its display area. The result is in the tab
    // control's coordinates, while the page is positioned in the sheet's, hence the mapping of
    // both corners.
    SendMessageW(tab_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    MapWindowPoints(tab_, window_, reinterpret_cast<POINT*>(&area), 2);
    // The page goes above the tab control in the Z order, so that the tab control, which has
    // WS_CLIPSIBLINGS, leaves the page's area out when it paints.
    SetWindowPos(made, HWND_TOP, area.left, area.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    // Recorded only now: a failed creation is tried again at the next showing, and during the
    // page's WM_INITDIALOG PSM_INDEXTOHWND still answers 0 for it.
    windows_[index] = made;
    return made;
  }

  // Shows the page when it accepts; false when it cannot be made or refuses.
  bool ShowPage(std::size_t index) {
    if (index >= pages_.size() || !MakePage(index)) return false;
    // Asked before the old page is hidden, so a refusal leaves the visible page and current_
    // unchanged.
    if (Tell(index, PSN_SETACTIVE) == -1) return false;
    if (current_ >= 0 && std::size_t(current_) != index && windows_[std::size_t(current_)])
      ShowWindow(windows_[std::size_t(current_)], SW_HIDE);
    current_ = int(index);
    // TCM_SETCURSEL sends no TCN_ notices, so this keeps the tabs in step without calling back
    // into ShowPage.
    SendMessageW(tab_, TCM_SETCURSEL, index, 0);
    HWND page = windows_[index];
    ShowWindow(page, SW_SHOW);
    if (HWND first = GetNextDlgTabItem(page, nullptr, FALSE)) tw::user::FocusDialogControl(first);
    return true;
  }

  // Asks the current page to let go (PSN_KILLACTIVE): false while it holds on.
  bool Leave() { return current_ < 0 || !Tell(std::size_t(current_), PSN_KILLACTIVE); }

  bool Apply(bool ok) {
    // The current page must let go first; if it holds on, no page is told to apply.
    if (!Leave()) return false;
    // Pages apply in index order and the first refusal stops the round. If page 1 of three answers
    // PSNRET_INVALID, page 0 has already applied, page 1 is brought up and page 2 hears nothing;
    // saved_ stays as it was.
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      const LRESULT answer = Tell(i, PSN_APPLY, ok);
      if (answer == PSNRET_INVALID) {
        ShowPage(i);
        return false;
      }
      if (answer == PSNRET_INVALID_NOCHANGEPAGE) return false;
    }
    saved_ = true;
    EnableWindow(GetDlgItem(window_, IDC_APPLY_BUTTON), FALSE);
    return true;
  }

  void Cancel() {
    // A nonzero answer from the current page keeps the sheet open. Otherwise the pages made so far
    // get PSN_RESET while their windows still exist, and only then does the dialog end.
    if (current_ >= 0 && Tell(std::size_t(current_), PSN_QUERYCANCEL)) return;
    for (std::size_t i = 0; i < pages_.size(); ++i) Tell(i, PSN_RESET);
    // After an earlier successful Apply the sheet reports 1 even though it is cancelled, since
    // changes were stored.
    EndDialog(window_, saved_ ? 1 : 0);
  }

  bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
    switch (message) {
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case IDOK:
            if (Apply(true)) EndDialog(window_, 1);
            return true;
          case IDCANCEL: Cancel(); return true;
          case IDC_APPLY_BUTTON: Apply(false); return true;
          default: return false;
        }
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Only the sheet's own tab control is answered here; notices from other windows keep the
        // default handling.
        if (!header || header->hwndFrom != tab_) return false;
        // A nonzero answer makes the tab control drop the change, so the choice stays while the
        // page holds on.
        if (header->code == TCN_SELCHANGING) *answer = !Leave();
        if (header->code == TCN_SELCHANGE) {
          // By the time of TCN_SELCHANGE the tab control has already moved its choice, so this
          // reads the new tab while current_ still names the old page.
          const std::size_t chosen = std::size_t(SendMessageW(tab_, TCM_GETCURSEL, 0, 0));
          // A page that refuses to show leaves the tabs as they were.
          if (!ShowPage(chosen) && current_ >= 0) SendMessageW(tab_, TCM_SETCURSEL, WPARAM(current_), 0);
        }
        return true;
      }
      // The range is tested first, so a bad index does not disturb the current page with
      // PSN_KILLACTIVE.
      case PSM_SETCURSEL:
        *answer = wParam < pages_.size() && Leave() && ShowPage(wParam);
        return true;
      case PSM_CHANGED:
      case PSM_UNCHANGED:
        EnableWindow(GetDlgItem(window_, IDC_APPLY_BUTTON), message == PSM_CHANGED);
        return true;
      case PSM_GETTABCONTROL: *answer = reinterpret_cast<LRESULT>(tab_); return true;
      case PSM_GETCURRENTPAGEHWND:
        *answer = current_ < 0 ? 0 : reinterpret_cast<LRESULT>(windows_[std::size_t(current_)]);
        return true;
      // Answers 0 for an index out of range and also for a page that has not been made yet.
      case PSM_INDEXTOHWND:
        *answer = wParam < windows_.size() ? reinterpret_cast<LRESULT>(windows_[wParam]) : 0;
        return true;
      default: return false;
    }
  }

  PROPSHEETHEADERW header_;
  std::vector<PROPSHEETPAGEW> pages_;
  std::vector<HWND> windows_;
  // Index of the page on show, or -1 until the first one has accepted; it is tested before it is
  // used as an index.
  int current_ = -1;
  bool saved_ = false;
  HWND window_ = nullptr;
  HWND tab_ = nullptr;
  WTL::CMemDlgTemplate template_;
};

}  // namespace

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
  // A shorter structure is refused because the whole header gets copied. PSH_PROPSHEETPAGE is
  // required because without it the same field holds page handles instead of an array of records.
  if (!header || header->dwSize < sizeof(PROPSHEETHEADERW) || !(header->dwFlags & PSH_PROPSHEETPAGE) ||
      (header->nPages && !header->ppsp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  Sheet sheet(*header);
  return sheet.Run();
}
