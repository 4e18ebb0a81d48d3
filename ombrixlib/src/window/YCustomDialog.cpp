#include "ombrixlib/YCustomDialog.h"

#include <algorithm>
#include <type_traits>

#include "drawing/LibraryDpi.h"
#include "window/HostModules.h"
#include "core_library/RefHolder.h"
#include "ombrixlib/YDC.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/atl/dialog.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/shell.h"

namespace {

constexpr int kButtonIds[3] = {1104, 1105, 1106};
constexpr const char16_t* kInstanceProp = u"THIS_INSTANCE";
constexpr COLORREF kLinkBlue = 0xFF0000;

// The library's dialog: three push buttons that stand for the first, second and third button
// record; every size and place is replaced when the dialog starts. The dialog engine reads the
// classic template form only, so the font's weight, italic and charset are not carried (the
// dialog font replaces it on every control anyway).
void BuildTemplate(WTL::CMemDlgTemplate& dialog) {
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  dialog.Create(false, u"Dialog", 0, 0, 186, 95,
                WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS, 0, u"MS Shell Dlg", 8,
                FW_NORMAL, FALSE, DEFAULT_CHARSET);
  using T = WTL::CMemDlgTemplate;
  dialog.AddStdControl(T::CTRL_BUTTON, 1105, 78, 74, 50, 14, button | BS_DEFPUSHBUTTON, 0, u"Button2");
  dialog.AddStdControl(T::CTRL_BUTTON, 1106, 27, 74, 50, 14, button | BS_PUSHBUTTON, 0, u"Button3");
  dialog.AddStdControl(T::CTRL_BUTTON, 1104, 129, 74, 50, 14, button | BS_DEFPUSHBUTTON, 0, u"Button1");
}


// The hand over links, copied so that the dialog owns what it destroys; the arrow without it.
HCURSOR LoadHandCursor() {
  HCURSOR hand = CopyIcon(LoadCursorW(nullptr, IDC_HAND));
  return hand ? hand : LoadCursorW(nullptr, IDC_ARROW);
}

bool ThemedOnVistaOrLater() {
  YThemeManager* themes = YyxGetThemeManager();
  return themes && themes->IsLoaded() && (YMisc::IsWinVerEqual(6, 0) || YMisc::IsWinVerUpper(6, 0));
}

}  // namespace

YCustomDialogTextInfo::YCustomDialogTextInfo()
    : rect{}, useOwnColor(false), color(0), font(nullptr), underlineFont(nullptr), link(false) {}

YCustomDialogTextInfo::~YCustomDialogTextInfo() {
  if (underlineFont) DeleteObject(underlineFont);
}

// The work shared by YCustomDialog and YCustomDialogEx; the Ex parts (fixed width, right-aligned
// buttons, images) are compiled for YCustomDialogEx only.
struct YCustomDialogWork {
  template <class D>
  static constexpr bool kEx = std::is_same_v<D, YCustomDialogEx>;

  template <class D>
  static void Construct(D& d, HWND owner, const WCHAR* caption, unsigned height) {
    d.m_strCaption = YString(caption ? caption : u"");
    d.m_rcDialog = RECT{};
    d.m_hOwner = owner;
    d.m_nFocusIndex = 0;
    d.m_hFont = HostDefaultFont();
    d.m_hIcon = nullptr;
    d.m_nHeight = height;
    d.m_hDlg = nullptr;
    d.m_hHandCursor = nullptr;
    d.m_hSavedCursor = nullptr;
    if constexpr (kEx<D>) {
      d.m_nWidth = 0;
      d.m_bRightAlign = false;
    }
  }

  template <class D>
  static void Destruct(D& d) {
    d.m_buttonInfos.clear();
    d.m_textInfos.clear();
    if constexpr (kEx<D>) {
      for (auto& image : d.m_images) D::ReleaseImage(image);
      d.m_images.clear();
    }
    if (d.m_hIcon) DestroyIcon(d.m_hIcon);
    if (d.m_hHandCursor) DestroyCursor(d.m_hHandCursor);
  }

  template <class D>
  static int DoModal(D& d) {
    WTL::CMemDlgTemplate dialog;
    BuildTemplate(dialog);
    return static_cast<int>(DialogBoxIndirectParamW(nullptr, dialog.GetTemplatePtr(), d.m_hOwner, &D::DialogProc,
                                                    reinterpret_cast<LPARAM>(&d)));
  }

  template <class D>
  static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      auto* d = reinterpret_cast<D*>(lParam);
      SetPropW(dialog, kInstanceProp, d);
      d->m_hDlg = dialog;
      d->OnInitDialog();
      return 0;
    }
    auto* d = static_cast<D*>(GetPropW(dialog, kInstanceProp));
    if (!d) return 0;
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(dialog, &paint);
        d->OnPaint(dc);
        EndPaint(dialog, &paint);
        return 0;
      }
      case WM_DRAWITEM:
        d->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return 0;
      case WM_DESTROY:
        d->OnDestroy();
        RemovePropW(dialog, kInstanceProp);
        return 0;
      case WM_MOUSEMOVE:
        d->OnMouseMove(static_cast<int>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 1;
      case WM_LBUTTONDOWN:
        d->OnLButtonDown(static_cast<int>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 1;
      case WM_COMMAND: {
        if (LOWORD(wParam) == IDCANCEL) {
          EndDialog(dialog, -1);
          return 1;
        }
        // Enter and clicks both report the button that has the focus, by its place in the row.
        HWND focus = GetFocus();
        for (std::size_t i = 0; i < 3; ++i) {
          if (focus && focus == ::GetDlgItem(dialog, kButtonIds[i]) && i < d->m_buttonInfos.size()) {
            EndDialog(dialog, static_cast<INT_PTR>(i));
            return 1;
          }
        }
        return d->OnCommand(static_cast<UINT>(wParam), lParam) ? 1 : 0;
      }
      default:
        return 0;
    }
  }

  template <class D>
  static void AddButtonInfo(D& d, unsigned width, const WCHAR* caption, unsigned imageIndex) {
    auto info = std::make_unique<YCustomDialogButtonInfo>();
    info->rect = RECT{0, 0, static_cast<LONG>(width), 0};
    // The caller's one number is both the button's command value and its image.
    info->command = imageIndex;
    info->caption = YString(caption ? caption : u"");
    info->imageIndex = imageIndex;
    d.m_buttonInfos.push_back(std::move(info));
  }

  template <class D>
  static void SetIcon(D& d, unsigned flag) {
    const WCHAR* id = nullptr;
    switch (flag) {
      case 0x10: id = IDI_HAND; break;
      case 0x20: id = IDI_QUESTION; break;
      case 0x30: id = IDI_EXCLAMATION; break;
      case 0x40: id = IDI_ASTERISK; break;
      default: return;
    }
    if (d.m_hIcon) DestroyIcon(d.m_hIcon);
    d.m_hIcon = LoadIconW(nullptr, id);
  }

  template <class D>
  static void AddTextEx(D& d, const YPoint& position, const WCHAR* text, bool useOwnColor, COLORREF color,
                        HFONT font) {
    auto info = std::make_unique<YCustomDialogTextInfo>();
    info->rect = RECT{position.x, position.y, position.x, position.y};
    info->text = YString(text ? text : u"");
    info->useOwnColor = useOwnColor;
    info->color = color;
    info->font = font;
    d.m_textInfos.push_back(std::move(info));
  }

  template <class D>
  static void AddLink(D& d, const YPoint& position, const WCHAR* text, const WCHAR* address, bool useOwnColor,
                      COLORREF color, HFONT font) {
    auto info = std::make_unique<YCustomDialogTextInfo>();
    info->rect = RECT{position.x, position.y, position.x, position.y};
    info->text = YString(text ? text : u"");
    info->useOwnColor = useOwnColor;
    info->color = useOwnColor ? color : kLinkBlue;
    info->font = font;
    info->link = true;
    info->address = YString(address ? address : u"");
    LOGFONTW look{};
    if (!font && d.m_hFont && GetObjectW(d.m_hFont, sizeof look, &look)) {
      look.lfUnderline = TRUE;
      info->underlineFont = CreateFontIndirectW(&look);
    }
    d.m_textInfos.push_back(std::move(info));
  }

  static HFONT FontOf(const YCustomDialogTextInfo& info, HFONT dialogFont) {
    return info.font ? info.font : info.underlineFont ? info.underlineFont : dialogFont;
  }

  template <class D>
  static void OnInitDialog(D& d) {
    HWND dialog = d.m_hDlg;
    if (!d.m_hHandCursor) d.m_hHandCursor = LoadHandCursor();

    RECT owner{};
    GetWindowRect(d.m_hOwner, &owner);
    if (owner.left > owner.right) std::swap(owner.left, owner.right);
    if (owner.top > owner.bottom) std::swap(owner.top, owner.bottom);
    const int captionHeight = GetSystemMetrics(SM_CYCAPTION);

    // Measure every line of every text.
    int widest = 0, lineHeight = 0;
    {
      YClientDC screen(nullptr);
      for (auto& info : d.m_textInfos) {
        HGDIOBJ previous = nullptr;
        if (HFONT font = FontOf(*info, d.m_hFont)) previous = SelectObject(screen, font);
        const std::u16string text = info->text.c_str();
        int recordWidest = 0, lines = 0;
        info->lineRects.clear();
        std::size_t start = 0;
        while (true) {
          const std::size_t end = text.find(u'\n', start);
          const std::u16string line =
              text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
          SIZE size{};
          GetTextExtentPoint32W(screen, line.c_str(), static_cast<int>(line.size()), &size);
          if (info->link) {
            const LONG top = info->rect.top + lines * size.cy;
            info->lineRects.push_back(RECT{info->rect.left, top, info->rect.left + size.cx, top + size.cy});
          }
          recordWidest = std::max<int>(recordWidest, size.cx);
          lineHeight = size.cy;
          ++lines;
          if (end == std::u16string::npos) break;
          start = end + 1;
        }
        info->rect.right = info->rect.left + recordWidest;
        info->rect.bottom = info->rect.top + lines * lineHeight;
        widest = std::max(widest, recordWidest);
        if (previous) SelectObject(screen, previous);
      }
    }

    int width = widest + 93;
    bool rightAlign = false;
    if constexpr (kEx<D>) {
      if (d.m_nWidth) width = static_cast<int>(d.m_nWidth);
      rightAlign = d.m_bRightAlign;
    }
    const int height = static_cast<int>(d.m_nHeight);
    MoveWindow(dialog, owner.left, owner.top, width, height, FALSE);
    d.m_rcDialog = RECT{owner.left, owner.top, owner.left + width, owner.top + height};
    SetWindowTextW(dialog, d.m_strCaption.c_str());

    // The buttons in one row above the bottom edge.
    const std::size_t shown = std::min<std::size_t>(d.m_buttonInfos.size(), 3);
    const int buttonHeight = lineHeight + 12;
    int top = height - buttonHeight - captionHeight - 18;
    if (ThemedOnVistaOrLater()) top += 5;
    int total = 0;
    for (std::size_t i = 0; i < shown; ++i) total += d.m_buttonInfos[i]->rect.right - d.m_buttonInfos[i]->rect.left;
    if (shown > 1) total += 5 * static_cast<int>(shown - 1);
    int left = rightAlign ? width - total - 18 : (width - total) / 2;
    for (std::size_t i = 0; i < shown; ++i) {
      RECT& r = d.m_buttonInfos[i]->rect;
      const int buttonWidth = r.right - r.left;
      r = RECT{left, top, left + buttonWidth, top + buttonHeight};
      left += buttonWidth + 5;
    }

    ComPtr<YISkinImages> images = HostModule<YISkinImages>(__uuidof(YISkinImages));
    ComPtr<YIResourceManager> resources = HostModule<YIResourceManager>(__uuidof(YIResourceManager));
    for (std::size_t i = 0; i < 3; ++i) {
      HWND control = ::GetDlgItem(dialog, kButtonIds[i]);
      if (!control) continue;
      if (i >= shown) {
        ShowWindow(control, SW_HIDE);
        EnableWindow(control, FALSE);
        SetWindowLongW(control, GWL_STYLE, GetWindowLongW(control, GWL_STYLE) & ~WS_TABSTOP);
        continue;
      }
      const YCustomDialogButtonInfo& info = *d.m_buttonInfos[i];
      SetWindowTextW(control, info.caption.c_str());
      MoveWindow(control, info.rect.left, info.rect.top, info.rect.right - info.rect.left,
                 info.rect.bottom - info.rect.top, FALSE);
      YButtonEx& button = d.m_buttons[i];
      ComPtr<YIImageListEx> common = images ? ComPtr<YIImageListEx>::Adopt(images->GetCommonIcons()) : nullptr;
      if (common) {
        button.SetImageListEx(common.Get(), static_cast<int>(info.imageIndex));
      } else if (HIMAGELIST* plain = resources ? resources->GetDefaultImageList() : nullptr) {
        button.SetImageList(*plain, static_cast<int>(info.imageIndex));
      }
      button.Install(control);
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(d.m_hFont), FALSE);
      ShowWindow(control, SW_SHOW);
      if (i == d.m_nFocusIndex) SetFocus(control);
    }
    ombrixlib::CenterDialog(dialog);
  }

  template <class D>
  static void OnPaint(D& d, HDC dc) {
    if (d.m_hIcon) DrawIcon(dc, 12, 11, d.m_hIcon);
    const int mode = SetBkMode(dc, TRANSPARENT);
    for (auto& info : d.m_textInfos) {
      const COLORREF color = info->useOwnColor                        ? info->color
                             : (info->link && info->underlineFont) ? kLinkBlue
                                                                      : RGB(0, 0, 0);
      const COLORREF previousColor = SetTextColor(dc, color);
      HGDIOBJ previous = nullptr;
      if (HFONT font = FontOf(*info, d.m_hFont)) previous = SelectObject(dc, font);
      RECT rect = info->rect;
      DrawTextW(dc, info->text.c_str(), -1, &rect, DT_NOPREFIX | DT_WORDBREAK);
      if (previous) SelectObject(dc, previous);
      SetTextColor(dc, previousColor);
    }
    SetBkMode(dc, mode);
    if constexpr (kEx<D>) {
      if (d.m_images.empty()) return;
      ComPtr<YISkinImages> images = HostModule<YISkinImages>(__uuidof(YISkinImages));
      // Hosts that hand out only the resource manager itself give its drawing face through it.
      if (ComPtr<YIResourceManager> resources = images ? nullptr : ResourceModule())
        images = resources.As<YISkinImages>();
      ComPtr<YIImageGraphics> graphics =
          images ? ComPtr<YIImageGraphics>::Adopt(images->CreateGraphicsForDC(dc)) : nullptr;
      if (!graphics) return;
      for (const auto& image : d.m_images)
        graphics->DrawImage(image.image, image.x, image.y, image.image->GetWidth(), image.image->GetHeight());
    }
  }

  template <class D>
  static const YCustomDialogTextInfo* LinkAt(D& d, int x, int y) {
    for (const auto& info : d.m_textInfos) {
      if (!info->link) continue;
      for (const RECT& line : info->lineRects)
        if (::PtInRect(&line, POINT{x, y})) return info.get();
    }
    return nullptr;
  }

  template <class D>
  static void OnMouseMove(D& d, int x, int y) {
    if (LinkAt(d, x, y)) {
      if (GetCursor() != d.m_hHandCursor) d.m_hSavedCursor = SetCursor(d.m_hHandCursor);
    } else if (d.m_hHandCursor && GetCursor() == d.m_hHandCursor) {
      SetCursor(d.m_hSavedCursor);
    }
  }

  template <class D>
  static void OnLButtonDown(D& d, int x, int y) {
    if (const YCustomDialogTextInfo* link = LinkAt(d, x, y)) YMisc::OpenIE(link->address.c_str());
  }

  // The first button always, the second and third only when that many records exist.
  template <class D, class F>
  static void ForInstalledButtons(D& d, F f) {
    const std::size_t count = std::clamp<std::size_t>(d.m_buttonInfos.size(), 1, 3);
    for (std::size_t i = 0; i < count; ++i) f(d.m_buttons[i]);
  }
};

// --- YCustomDialog ---

YCustomDialog::YCustomDialog(HWND owner, const WCHAR* caption, unsigned height) {
  YCustomDialogWork::Construct(*this, owner, caption, height);
}
YCustomDialog::~YCustomDialog() { YCustomDialogWork::Destruct(*this); }

INT_PTR YCustomDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return YCustomDialogWork::DialogProc<YCustomDialog>(dialog, message, wParam, lParam);
}
void YCustomDialog::OnInitDialog() { YCustomDialogWork::OnInitDialog(*this); }
void YCustomDialog::OnDrawItem(int id, DRAWITEMSTRUCT* item) {
  YCustomDialogWork::ForInstalledButtons(*this, [&](YButtonEx& b) { b.DrawItem(id, item); });
}
void YCustomDialog::OnPaint(HDC dc) { YCustomDialogWork::OnPaint(*this, dc); }
void YCustomDialog::OnDestroy() {
  YCustomDialogWork::ForInstalledButtons(*this, [](YButtonEx& b) { b.Uninstall(); });
}
bool YCustomDialog::OnCommand(UINT, LPARAM) { return true; }
void YCustomDialog::OnMouseMove(int, int x, int y) { YCustomDialogWork::OnMouseMove(*this, x, y); }
void YCustomDialog::OnLButtonDown(int, int x, int y) { YCustomDialogWork::OnLButtonDown(*this, x, y); }
void YCustomDialog::AddButtonInfo(unsigned width, const WCHAR* caption, unsigned imageIndex) {
  YCustomDialogWork::AddButtonInfo(*this, width, caption, imageIndex);
}
void YCustomDialog::SetButtonFocus(unsigned index) { m_nFocusIndex = index; }
void YCustomDialog::SetIcon(unsigned iconFlag) { YCustomDialogWork::SetIcon(*this, iconFlag); }
void YCustomDialog::AddText(const YPoint& position, const WCHAR* text) { AddTextEx(position, text, false, 0, nullptr); }
void YCustomDialog::AddTextEx(const YPoint& position, const WCHAR* text, bool useOwnColor, COLORREF color,
                              HFONT font) {
  YCustomDialogWork::AddTextEx(*this, position, text, useOwnColor, color, font);
}
void YCustomDialog::AddLink(const YPoint& position, const WCHAR* text, const WCHAR* address, bool useOwnColor,
                            COLORREF color, HFONT font) {
  YCustomDialogWork::AddLink(*this, position, text, address, useOwnColor, color, font);
}
int YCustomDialog::DoModal() { return YCustomDialogWork::DoModal(*this); }
HWND YCustomDialog::GetDlgItem(int id) { return ::GetDlgItem(m_hDlg, id); }

// --- YCustomDialogEx ---

YCustomDialogEx::YCustomDialogEx(HWND owner, const WCHAR* caption, unsigned height) {
  YCustomDialogWork::Construct(*this, owner, caption, height);
}
YCustomDialogEx::~YCustomDialogEx() { YCustomDialogWork::Destruct(*this); }

INT_PTR YCustomDialogEx::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return YCustomDialogWork::DialogProc<YCustomDialogEx>(dialog, message, wParam, lParam);
}
void YCustomDialogEx::ReleaseImage(ImageInfo& info) {
  if (info.image) info.image->Release();
  info.image = nullptr;
}
void YCustomDialogEx::OnInitDialog() { YCustomDialogWork::OnInitDialog(*this); }
void YCustomDialogEx::OnDrawItem(int id, DRAWITEMSTRUCT* item) {
  YCustomDialogWork::ForInstalledButtons(*this, [&](YButtonEx& b) { b.DrawItem(id, item); });
}
void YCustomDialogEx::OnPaint(HDC dc) { YCustomDialogWork::OnPaint(*this, dc); }
void YCustomDialogEx::OnDestroy() {
  YCustomDialogWork::ForInstalledButtons(*this, [](YButtonEx& b) { b.Uninstall(); });
}
bool YCustomDialogEx::OnCommand(UINT, LPARAM) { return true; }
void YCustomDialogEx::OnMouseMove(int, int x, int y) { YCustomDialogWork::OnMouseMove(*this, x, y); }
void YCustomDialogEx::OnLButtonDown(int, int x, int y) { YCustomDialogWork::OnLButtonDown(*this, x, y); }
void YCustomDialogEx::AddButtonInfo(unsigned width, const WCHAR* caption, unsigned imageIndex) {
  YCustomDialogWork::AddButtonInfo(*this, width, caption, imageIndex);
}
void YCustomDialogEx::SetButtonFocus(unsigned index) { m_nFocusIndex = index; }
void YCustomDialogEx::SetIcon(unsigned iconFlag) { YCustomDialogWork::SetIcon(*this, iconFlag); }
void YCustomDialogEx::AddText(const YPoint& position, const WCHAR* text) {
  AddTextEx(position, text, false, 0, nullptr);
}
void YCustomDialogEx::AddTextEx(const YPoint& position, const WCHAR* text, bool useOwnColor, COLORREF color,
                                HFONT font) {
  YCustomDialogWork::AddTextEx(*this, position, text, useOwnColor, color, font);
}
void YCustomDialogEx::AddLink(const YPoint& position, const WCHAR* text, const WCHAR* address, bool useOwnColor,
                              COLORREF color, HFONT font) {
  YCustomDialogWork::AddLink(*this, position, text, address, useOwnColor, color, font);
}
void YCustomDialogEx::SetWidth(unsigned width) { m_nWidth = width; }
void YCustomDialogEx::SetButtonsRightAlign() { m_bRightAlign = true; }
void YCustomDialogEx::AddImageInfo(const YPoint& position, YIImage* image) {
  if (!image) return;
  image->AddRef();
  m_images.push_back(ImageInfo{image, static_cast<int>(position.x), static_cast<int>(position.y)});
}
int YCustomDialogEx::DoModal() { return YCustomDialogWork::DoModal(*this); }
HWND YCustomDialogEx::GetDlgItem(int id) { return ::GetDlgItem(m_hDlg, id); }
