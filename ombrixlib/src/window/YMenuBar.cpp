#include "ombrixlib/YMenuBar.h"

#include <vector>

#include "ombrixlib/YDCT.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/gdi.h"

namespace {

constexpr DWORD kSkinHot = 16;
constexpr DWORD kSkinPressed = 256;
constexpr DWORD kSkinChecked = 4096;

template <class T>
T* ModuleOf(const IID& iid) {
  T* module = nullptr;
  if (YIClient* client = YyxGetClient()) client->GetModuleInterface(iid, reinterpret_cast<void**>(&module));
  return module;
}

void EdgeLines(HDC dc, HPEN pen, const POINT (&points)[3]) {
  if (!pen) return;
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, points[0].x, points[0].y, nullptr);
  LineTo(dc, points[1].x, points[1].y);
  LineTo(dc, points[2].x, points[2].y);
  SelectObject(dc, old);
}

}  // namespace

YMenuBar::YMenuBar() : m_hWnd(nullptr) {}

YMenuBar::~YMenuBar() { Uninstall(); }

bool YMenuBar::Install(HWND toolBar) {
  m_hWnd = toolBar;
  return true;
}

bool YMenuBar::Uninstall() {
  m_hWnd = nullptr;
  return true;
}

void YMenuBar::UpdateSysColor() {}

bool YMenuBar::CustomDraw(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header || !m_hWnd || header->hwndFrom != m_hWnd || header->code != static_cast<UINT>(NM_CUSTOMDRAW)) return false;
  auto* draw = reinterpret_cast<NMTBCUSTOMDRAW*>(lParam);
  NMCUSTOMDRAW& nmcd = draw->nmcd;
  if (nmcd.dwDrawStage == CDDS_PREPAINT) {
    if (result) *result = CDRF_NOTIFYITEMDRAW;
    return true;
  }
  if (nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return false;
  if (result) *result = CDRF_SKIPDEFAULT;

  const UINT itemState = nmcd.uItemState;
  DWORD state;
  if (itemState & CDIS_SELECTED) {
    state = kSkinPressed;
  } else if (itemState & CDIS_CHECKED) {
    state = kSkinChecked;
  } else if ((itemState & CDIS_DISABLED) || !(itemState & CDIS_HOT)) {
    DrawButtonText(draw, false);
    return true;
  } else {
    state = kSkinHot;
  }

  HDC dc = nmcd.hdc;
  RECT inner = nmcd.rc;
  inner.top += 1;
  inner.bottom -= 1;
  YISkinManager* skin = ModuleOf<YISkinManager>(IID_YISkinManagerModule);
  const bool skinned = skin && skin->HasMenuSkin();
  if (skinned) {
    skin->DrawMenuBarItem(dc, &inner, state);
    skin->Release();
    DrawButtonText(draw, true);
    return true;
  }
  if (skin) skin->Release();

  YThemeManager* themes = YyxGetThemeManager();
  YIClient* client = YyxGetClient();
  if (!(themes && themes->IsLoaded()) && client && client->IsMenuBarOptionEnabled()) {
    YIResourceManager* resources = ModuleOf<YIResourceManager>(__uuidof(YIResourceManager));
    HPEN* light = resources ? resources->GetPen(1) : nullptr;
    HPEN* shadow = resources ? resources->GetPen(3) : nullptr;
    const RECT& r = nmcd.rc;
    // Hot is raised: light on the top and left edges, shadow on the bottom and right; pressed
    // and checked are sunken, the other way round.
    const bool raised = state == kSkinHot;
    HPEN topLeft = raised ? (light ? *light : nullptr) : (shadow ? *shadow : nullptr);
    HPEN bottomRight = raised ? (shadow ? *shadow : nullptr) : (light ? *light : nullptr);
    EdgeLines(dc, topLeft, {{r.left, r.bottom - 1}, {r.left, r.top}, {r.right - 1, r.top}});
    EdgeLines(dc, bottomRight, {{r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left - 1, r.bottom - 1}});
    if (resources) resources->Release();
    DrawButtonText(draw, false);
    return true;
  }

  {
    YBrushT brush;
    FillRect(dc, &inner, brush.CreateSolidBrush(YyxGetColor(2)));
  }
  DrawButtonText(draw, true);
  return true;
}

void YMenuBar::DrawButtonText(NMTBCUSTOMDRAW* draw, bool highlighted) {
  if (!draw || !m_hWnd) return;
  const WPARAM command = draw->nmcd.dwItemSpec;
  // The text's length first, so the buffer always fits it.
  const LRESULT length = SendMessageW(m_hWnd, TB_GETBUTTONTEXTW, command, 0);
  std::vector<WCHAR> text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, 0);
  if (length > 0) SendMessageW(m_hWnd, TB_GETBUTTONTEXTW, command, reinterpret_cast<LPARAM>(text.data()));
  HDC dc = draw->nmcd.hdc;
  const int saved = SaveDC(dc);
  SetBkMode(dc, draw->nStringBkMode);
  SetTextColor(dc, YyxGetColor(highlighted ? 3 : 1));
  if (HFONT font = reinterpret_cast<HFONT>(SendMessageW(m_hWnd, WM_GETFONT, 0, 0))) SelectObject(dc, font);
  RECT rect = draw->nmcd.rc;
  DrawTextW(dc, text.data(), -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  RestoreDC(dc, saved);
}
