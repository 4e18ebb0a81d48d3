// The Bookmark Editor's tool bar: back, forward, new folder, new bookmark and the settings
// drop-down as flat buttons showing the skin's pictures (a normal and a disabled one each), with
// etched separators between the groups, and each button enabled as its command is.
#include <algorithm>
#include <stdexcept>

#include "editor/BookmarkEditorForm.h"
#include "framework/Application.h"
#include "model/ImageCache.h"
#include "platform/commctrl/tooltip.h"
#include "platform/gdi.h"
#include "platform/kernel/file.h"
#include "platform/user/owner_draw.h"

namespace {

using TAction = TBookmarkEditorForm::TEditorAction;

constexpr int kButtonSize = 25, kSettingWidth = 32, kSettingGlyphMargin = 6, kSeparatorWidth = 2, kSeparatorHeight = 22;
constexpr int kToolbarTop = 1;
constexpr COLORREF kToolbarColour = 0xF0F0F0, kSeparatorShadow = 0xBBBBBB, kPressedFill = 0xE8D9C6, kPressedEdge = 0xC8A880;

struct TToolButtonDesign {
  TAction action;
  const char16_t* image;
  int offsetX, offsetY;
  bool separatorBefore;
};
constexpr TToolButtonDesign kToolButtons[] = {
    {TAction::GoBack, u"GoBack", -1, -1, false},
    {TAction::GoForward, u"GoForward", -1, -1, false},
    {TAction::CreateFolder, u"NewFolder", 0, -1, true},
    {TAction::CreateBookmark, u"NewBookmark", -1, -1, false},
    {TAction::Setting, u"Setting", 0, -1, true},
};

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

}  // namespace

// Both pictures of the name go to the two lists at the same index, or neither.
int TBookmarkEditorForm::AddToolImage(const std::u16string& name) {
  const std::u16string base = u"skin://widget/module/BookmarkEditor/" + name;
  TPngImage normal = LoadSkinPicture(FServiceCore, base + u".png");
  TPngImage disabled = LoadSkinPicture(FServiceCore, base + u"_D.png");
  if (normal.Empty() || disabled.Empty()) return -1;
  FToolImagesN.push_back(std::move(normal));
  FToolImagesD.push_back(std::move(disabled));
  return int(FToolImagesN.size()) - 1;
}

void TBookmarkEditorForm::LoadInsertionMark() {
  FInsertionMark = LoadSkinPicture(FServiceCore, u"skin://widget/module/BookmarkEditor/TreeInsertionMark.png");
}

void TBookmarkEditorForm::CreateToolbar() {
  int id = IDC_TOOL_BUTTON;
  for (const TToolButtonDesign& design : kToolButtons) {
    TToolButton button{design.action, nullptr, -1, design.offsetX, design.offsetY, design.separatorBefore};
    button.window = CreateWindowExW(0, u"Button", ActionCaption(design.action).c_str(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                                    0, 0, kButtonSize, kButtonSize, FWindow,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), nullptr, nullptr);
    button.imageIndex = AddToolImage(design.image);
    FToolButtons.push_back(button);
  }
  FSetting_Arrow_N = LoadSkinPicture(FServiceCore, u"skin://widget/module/BookmarkEditor/Setting_Arrow.png");
  FSetting_Arrow_D = LoadSkinPicture(FServiceCore, u"skin://widget/module/BookmarkEditor/Setting_Arrow_D.png");
}

void TBookmarkEditorForm::LayoutToolbar() {
  int x = 0;
  FToolbarSeparators.clear();
  for (const TToolButton& button : FToolButtons) {
    if (button.separatorBefore) {
      FToolbarSeparators.push_back(x);
      x += ScaleForDpi(kSeparatorWidth);
    }
    const int width = ScaleForDpi(button.action == TAction::Setting ? kSettingWidth : kButtonSize);
    MoveWindow(button.window, x, ScaleForDpi(kToolbarTop), width, ScaleForDpi(kButtonSize), TRUE);
    x += width;
  }
}

void TBookmarkEditorForm::UpdateToolTips() {
  if (!FToolbarToolTip)
    FToolbarToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0,
                                      0, FWindow, nullptr, nullptr, nullptr);
  if (!FToolbarToolTip) return;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  while (SendMessageW(FToolbarToolTip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool))) {
    SendMessageW(FToolbarToolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    tool = TTTOOLINFOW{};
    tool.cbSize = sizeof tool;
  }
  for (const TToolButton& button : FToolButtons) {
    std::u16string hint = ActionHint(button.action);
    if (hint.empty() || !IsWindowVisible(button.window)) continue;
    TTTOOLINFOW added{};
    added.cbSize = sizeof added;
    added.uFlags = TTF_IDISHWND;
    added.hwnd = FWindow;
    added.uId = reinterpret_cast<UINT_PTR>(button.window);
    added.lpszText = hint.data();
    SendMessageW(FToolbarToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&added));
  }
}

void TBookmarkEditorForm::FreeToolTips() {
  if (FToolbarToolTip) DestroyWindow(FToolbarToolTip);
  FToolbarToolTip = nullptr;
}

HWND TBookmarkEditorForm::ToolButton(TEditorAction action) const {
  for (const TToolButton& button : FToolButtons)
    if (button.action == action) return button.window;
  return nullptr;
}

int TBookmarkEditorForm::ToolButtonImage(TEditorAction action) const {
  for (const TToolButton& button : FToolButtons)
    if (button.action == action) return button.imageIndex;
  return -1;
}

void TBookmarkEditorForm::UpdateActions() {
  if (!Visible() || !IsWindowEnabled(FWindow)) return;
  for (const TToolButton& button : FToolButtons) {
    const bool enabled = ActionEnabled(button.action);
    if (bool(IsWindowEnabled(button.window)) != enabled) EnableWindow(button.window, enabled);
  }
}

// Each separator: a shadow line beside a light one, over the tool bar's height.
void TBookmarkEditorForm::PaintToolbarSeparators(HDC dc) {
  const int top = ScaleForDpi(kToolbarTop) + (ScaleForDpi(kButtonSize) - ScaleForDpi(kSeparatorHeight)) / 2;
  for (int x : FToolbarSeparators) {
    Fill(dc, RECT{x, top, x + 1, top + ScaleForDpi(kSeparatorHeight)}, kSeparatorShadow);
    Fill(dc, RECT{x + 1, top, x + 2, top + ScaleForDpi(kSeparatorHeight)}, RGB(255, 255, 255));
  }
}

// A flat button: the tool bar shows through but while it is pressed (or its menu is open); the
// picture of its state, and for the settings button the drop-down arrow beside it.
bool TBookmarkEditorForm::DrawToolButton(const DRAWITEMSTRUCT& draw) {
  const auto found = std::find_if(FToolButtons.begin(), FToolButtons.end(),
                                  [&](const TToolButton& button) { return button.window == draw.hwndItem; });
  if (found == FToolButtons.end()) return false;
  const bool setting = found->action == TAction::Setting;
  const bool pressed = (draw.itemState & ODS_SELECTED) || (setting && FSettingButtonDown);
  const bool disabled = (draw.itemState & ODS_DISABLED) != 0;
  Fill(draw.hDC, draw.rcItem, kToolbarColour);
  if (pressed) {
    Fill(draw.hDC, draw.rcItem, kPressedEdge);
    RECT inner = draw.rcItem;
    InflateRect(&inner, -1, -1);
    Fill(draw.hDC, inner, kPressedFill);
  }
  if (found->imageIndex >= 0 && found->imageIndex < int(FToolImagesN.size())) {
    const TPngImage& picture = (disabled ? FToolImagesD : FToolImagesN)[std::size_t(found->imageIndex)];
    const int width = int(draw.rcItem.right - draw.rcItem.left), height = int(draw.rcItem.bottom - draw.rcItem.top);
    int x = setting ? ScaleForDpi(kSettingGlyphMargin) : (width - picture.Width()) / 2;
    int y = (height - picture.Height()) / 2;
    x += found->offsetX + (pressed ? 1 : 0);
    y += found->offsetY;
    picture.Draw(draw.hDC, int(draw.rcItem.left) + x, int(draw.rcItem.top) + y);
  }
  if (setting) {
    const TPngImage& arrow = disabled ? FSetting_Arrow_D : FSetting_Arrow_N;
    if (!arrow.Empty())
      arrow.Draw(draw.hDC, int(draw.rcItem.left) + ScaleForDpi(16) + ScaleForDpi(kSettingGlyphMargin) + ScaleForDpi(1),
                 int(draw.rcItem.top) + ScaleForDpi(5));
  }
  return true;
}

// The foreground-idle hook: buttons follow the state of the views once the queue is empty.
LRESULT TBookmarkEditorForm::IdleHook(int code, WPARAM wParam, LPARAM lParam) {
  TBookmarkEditorForm* self = CurrentEditor();
  HHOOK hook = self ? self->FIdleHook : nullptr;
  if (self) CallAtModuleBoundary([&] { self->UpdateActions(); });
  return CallNextHookEx(hook, code, wParam, lParam);
}
