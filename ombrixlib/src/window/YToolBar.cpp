// The tool bars' custom drawing. One drawing routine serves the four classes; what differs
// between them (where images come from, whether pixel counts follow the DPI, which text and
// background colours a state takes) travels in a ToolBarLook. Host modules are fetched for each
// notification and released after it: the host keeps them alive for the whole process, and a
// lookup per paint is cheap beside the paint.
#include "window/HostModules.h"
#include "ombrixlib/YToolBar.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "drawing/LibraryDpi.h"
#include "ombrixlib/YDC.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YImageList.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YToolBarButtonData.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/gdi.h"
#include "platform/utf16.h"

namespace {

// A button image index with this value is a request: the index to draw comes from the parent
// through ParentImage. It still counts as an image in Place, so the full image width is reserved
// for it.
constexpr UINT kParentChoosesImage = 1000;
constexpr UINT kNoImage = static_cast<UINT>(-1);
constexpr UINT kNoCommand = static_cast<UINT>(-1);
// DT_VCENTER works only together with DT_SINGLELINE. DT_NOPREFIX shows an ampersand in a label as
// it is, and DT_END_ELLIPSIS shortens a label that Place had to squeeze.
constexpr UINT kLabelFormat = DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX | DT_END_ELLIPSIS;
// SkinnedItemPrePaint hands the skin one of these at a time, not a combination; 0 stands for a
// button at rest.
constexpr DWORD kSkinHot = 16, kSkinPressed = 256, kSkinChecked = 4096, kSkinDisabled = 0x10000;

bool ThemeLibraryLoaded() {
  YThemeManager* themes = YyxGetThemeManager();
  return themes && themes->IsLoaded();
}

// The arrow is a character of the resource module's symbol font, so its width is that of the glyph
// '6'. Without that font the DC's current font is measured instead. The old font goes back before
// the DC is released, as a font should not stay selected in a DC that is given up.
int MeasureDropDownArrow() {
  ComPtr<YIResourceManager> resources = ResourceModule();
  HFONT* font = resources ? resources->GetSymbolFont(0) : nullptr;
  YClientDC screen(nullptr);
  HGDIOBJ old = font && *font ? SelectObject(screen, *font) : nullptr;
  INT width = 0;
  GetCharWidthW(screen, u'6', u'6', &width);
  if (old) SelectObject(screen, old);
  return width;
}

enum Slot { kNormal = 0, kHot = 1, kDisabled = 2 };

// Disabled is tested first, so an item with both bits set takes the disabled list. Pressed and
// checked have no slot of their own: such a button uses the hot list when CDIS_HOT is also set,
// else the normal one.
Slot SlotOf(UINT itemState) {
  if (itemState & CDIS_DISABLED) return kDisabled;
  if (itemState & CDIS_HOT) return kHot;
  return kNormal;
}

// What one class of tool bar draws with.
struct ToolBarLook {
  HWND window = nullptr;
  bool autoHideDropDown = false;
  // A function and not a number, so that the arrow is measured only when SkinnedItemPrePaint
  // really draws one.
  std::function<int()> dropDownWidth;
  // The image lists of the three slots; YToolBar asks its control, the others keep their own.
  HIMAGELIST lists[3] = {nullptr, nullptr, nullptr};
  // Whether image type 1 selects the host's image lists; YToolBar has none and ignores the type.
  bool hostLists = false;
  // Borrowed pointers without a reference of their own. A look is built for one notification and
  // must not outlive the tool bar object it was filled from.
  YIImageListEx* listsEx[3] = {nullptr, nullptr, nullptr};
  bool scaled = false;     // pixel counts follow the library DPI
  bool clipLabel = false;  // the measured label is cut to the item width
  // Must be set before SkinnedItemPrePaint runs, which calls it unchecked; an empty std::function
  // would throw. The color state is 1 for a resting or checked button, 2 for disabled, 3 for
  // pressed or hot.
  std::function<COLORREF(int colorState)> textColor;
  // May stay empty. Empty, or a false answer, leaves the DC's background colour as it is.
  std::function<bool(int colorState, COLORREF* color)> backgroundColor;

  int Px(int value) const { return scaled ? ombrixlib::ScaleByLibraryDpi(value) : value; }
};

COLORREF ColorManagerColor(int) {
  // The library's colour managers are inert (YyxGetColorManager answers null): colour 0.
  return 0;
}

// The lists are asked from the control each time, so a list exchanged on the control shows at the
// next paint. dropDownWidth stays empty here: a caller that goes on to RunCustomDraw has to set
// it, while DrawParentChosenImage needs just the lists.
ToolBarLook ControlListsLook(HWND window) {
  ToolBarLook look;
  look.window = window;
  look.lists[kNormal] = reinterpret_cast<HIMAGELIST>(SendMessageW(window, TB_GETIMAGELIST, 0, 0));
  look.lists[kHot] = reinterpret_cast<HIMAGELIST>(SendMessageW(window, TB_GETHOTIMAGELIST, 0, 0));
  look.lists[kDisabled] = reinterpret_cast<HIMAGELIST>(SendMessageW(window, TB_GETDISABLEDIMAGELIST, 0, 0));
  look.textColor = &ColorManagerColor;
  return look;
}

// The look of the tool bars that keep image lists of their own, with YToolBarEx's scaled
// pixel counts and clipped labels.
ToolBarLook StoredListsLook(HWND window, bool autoHideDropDown, std::function<int()> dropDownWidth,
                            const HIMAGELIST (&lists)[3], YIImageListEx* const (&listsEx)[3]) {
  ToolBarLook look;
  look.window = window;
  look.autoHideDropDown = autoHideDropDown;
  look.dropDownWidth = std::move(dropDownWidth);
  // The index is a Slot value, so callers must pass both arrays in the order normal, hot,
  // disabled.
  for (int i = 0; i < 3; ++i) {
    look.lists[i] = lists[i];
    look.listsEx[i] = listsEx[i];
  }
  look.hostLists = true;
  look.scaled = true;
  look.clipLabel = true;
  look.textColor = &ColorManagerColor;
  return look;
}

// The item's lParam is the value stored with the button when it was added, so whoever adds buttons
// must store a YIToolBarButtonData pointer there, or null. The callers test it for null before
// use.
YIToolBarButtonData* DataOf(const NMTBCUSTOMDRAW* draw) {
  return reinterpret_cast<YIToolBarButtonData*>(draw->nmcd.lItemlParam);
}

// Type 0 is the answer for button data without the extended interface, which sends PickImage to
// the plain image lists.
UINT ImageTypeOf(YIToolBarButtonData* data) {
  YIToolBarButtonDataEx* ex = nullptr;
  if (FAILED(data->QueryInterface(__uuidof(YIToolBarButtonDataEx), reinterpret_cast<void**>(&ex))) || !ex) return 0;
  UINT type = ex->GetButtonImageType();
  ex->Release();
  return type;
}

// Without auto-hiding, a drop-down button shows its arrow. With it, the client's tool bar option
// decides at each paint, and a missing client means no arrow.
bool DropDownShown(const ToolBarLook& look, YIToolBarButtonData* data) {
  if (!data->IsDropDown()) return false;
  if (!look.autoHideDropDown) return true;
  YIClient* client = YyxGetClient();
  return client && client->IsToolBarOptionEnabled();
}

// The image a button draws and the list it comes from; false when the state has no list.
struct ImageSource {
  // Tells which of the two pointers below is in use; PickImage fills just that one. Both are
  // borrowed from the look.
  bool host = false;  // a host image list (image type 1)
  HIMAGELIST list = nullptr;
  YIImageListEx* listEx = nullptr;
  int width = 0;
};

// A state without a list fails here instead of falling back to the normal list, as
// DrawParentChosenImage does. On failure the source must not be drawn, because DrawImage does not
// check its pointers.
bool PickImage(const ToolBarLook& look, YIToolBarButtonData* data, UINT itemState, ImageSource* source) {
  const Slot slot = SlotOf(itemState);
  if (look.hostLists && ImageTypeOf(data) == 1) {
    source->listEx = look.listsEx[slot];
    if (!source->listEx) return false;
    source->host = true;
    int height = 0;
    source->listEx->GetImageSize(&source->width, &height);
    return true;
  }
  source->list = look.lists[slot];
  if (!source->list) return false;
  // The images of one list share one size, so image 0 gives the width for whichever index is drawn
  // later. Height is not kept: the callers centre vertically with half the width, which treats
  // images as square.
  IMAGEINFO info{};
  ImageList_GetImageInfo(source->list, 0, &info);
  source->width = info.rcImage.right - info.rcImage.left;
  return true;
}

void DrawImage(const ImageSource& source, int index, HDC dc, int x, int y) {
  if (source.host)
    source.listEx->Draw(index, dc, x, y);
  else
    ImageList_Draw(source.list, index, dc, x, y, ILD_TRANSPARENT);
}

// Asks the parent which image a button of image index 1000 shows in `where`; -1 for none.
int ParentImage(HWND window, NMTBCUSTOMDRAW* draw, RECT* where) {
  // The send is synchronous, so the parent may change the rectangle before this returns.
  // DrawParentChosenImage draws at the changed position, SkinnedItemPrePaint keeps its own x and
  // y. An answer of 0 means image 0, so a parent that wants no image must return a negative
  // number.
  LRESULT answer =
      SendMessageW(GetParent(window), WM_TOOLBAR_QUERYIMAGE, reinterpret_cast<WPARAM>(draw), reinterpret_cast<LPARAM>(where));
  return answer < 0 ? -1 : static_cast<int>(answer);
}

// The horizontal placement of a button's image (and right label) inside its item.
struct Placement {
  // Distance from the item's left edge to the image, before any shift for a pressed or hovered
  // button.
  int xOffset = 0;
  // Width reserved for the image; 1 when the button has none, which keeps the arithmetic the same
  // for both cases.
  int slot = 1;
  bool label = false;
  // Holds a rectangle only when `label` is true.
  RECT labelRect{};
  WCHAR* text = nullptr;  // YyxAlloc'd, freed by the owner
  // Belongs to the resource module, so it is not deleted here.
  HFONT font = nullptr;
  // Frees the text on each way out of the drawing routines, early returns included. Pass a
  // Placement by pointer as Place does: a copy would hold the same text and free it a second time.
  ~Placement() {
    if (text) YyxFree(text);
  }
};

// False when the label cannot be measured (no resource-manager module or default font).
bool Place(const ToolBarLook& look, YIToolBarButtonData* data, const NMTBCUSTOMDRAW* draw, bool dropDown,
           int imageWidth, Placement* out) {
  const RECT& item = draw->nmcd.rc;
  const bool split = data->GetCommandId() != kNoCommand;
  const bool rightLabel = data->IsShowButtonRightLabel();
  const bool themed = ThemeLibraryLoaded();
  // From here w is the width left for image and label once the arrow's strip is taken off.
  // Unscaled and themed, an item 40 wide with an arrow leaves 40 - 4 - 5 = 31, and a 16 wide image
  // starts at (31 - 16) / 2 = 7. Without the theme library it is 40 - 6 - 7 = 27, and the image
  // starts at 5.
  int w = item.right - item.left;
  if (dropDown) {
    w -= look.Px(themed ? 4 : 6);
    if (rightLabel && split) w -= look.Px(1);
    w -= look.Px(themed ? 5 : 7);
  }
  out->slot = data->GetButtonImageIndex() != kNoImage ? imageWidth : 1;
  out->xOffset = (w - out->slot) / 2;
  // A button without a right label is finished here, so the resource module and its font matter
  // just for labelled ones.
  if (!rightLabel) return true;
  ComPtr<YIResourceManager> resources = ResourceModule();
  HFONT* font = resources ? resources->GetDefaultFont() : nullptr;
  if (!font || !*font) return false;
  out->font = *font;
  // The text is stored in the Placement at once, so its destructor frees it whatever happens next.
  // Null is measured as an empty string of width 0.
  data->GetButtonText(&out->text);
  const WCHAR* text = out->text ? out->text : u"";
  SIZE size{0, 0};
  // Measured in the DC that will draw it, with the same font, so that the label rectangle fits the
  // output.
  HGDIOBJ old = SelectObject(draw->nmcd.hdc, out->font);
  GetTextExtentPoint32W(draw->nmcd.hdc, text, static_cast<int>(tw::WideLength(text)), &size);
  SelectObject(draw->nmcd.hdc, old);
  int textWidth = size.cx;
  if (look.clipLabel) textWidth = std::min<int>(textWidth, item.right - item.left - look.Px(4));
  // Image and label are centred as one block, with 4 of the 8 pixels as the gap between them. With
  // w = 100, a 40 wide text and a 16 wide image, the offset is (100 - 40 - 16 - 8) / 2 = 18 and
  // the label runs from 38 to 78.
  out->xOffset = (w - textWidth - out->slot - 8) / 2;
  const int left = item.left + out->xOffset + out->slot + 4;
  int right = left + textWidth;
  // Too little room: the image is pinned 3 pixels from the left and the label ends 6 before the
  // right edge. An item 60 wide without an arrow, with a 40 wide text and a 16 wide image, gives
  // (60 - 64) / 2 = -2, so the offset becomes 3 and the label gets 23 to 54, where DrawTextW ends
  // it with an ellipsis.
  if (out->xOffset < 3) {
    out->xOffset = 3;
    right = item.right - 6;
  }
  out->label = true;
  out->labelRect = RECT{item.left + out->xOffset + out->slot + 4, item.top, right, item.bottom};
  return true;
}

// Item pre-paint with skinning on: the whole button, background, arrow, label and image.
bool SkinnedItemPrePaint(const ToolBarLook& look, YISkinManager* skin, NMTBCUSTOMDRAW* draw, LRESULT* result) {
  HDC dc = draw->nmcd.hdc;
  const UINT state = draw->nmcd.uItemState;
  DWORD skinState = 0;
  int colorState = 1, offset = 0;
  // The order decides when several bits are set: pressed wins over checked, checked over disabled,
  // disabled over hot. A skin that shifts buttons moves the content down and right by 1 when
  // pressed or checked, and up and left by 1 when hovered.
  if (state & CDIS_SELECTED) {
    skinState = kSkinPressed;
    colorState = 3;
    offset = skin->GetToolBarShiftPressed() ? 1 : 0;
  } else if (state & CDIS_CHECKED) {
    skinState = kSkinChecked;
    offset = skin->GetToolBarShiftPressed() ? 1 : 0;
  } else if (state & CDIS_DISABLED) {
    skinState = kSkinDisabled;
    colorState = 2;
  } else if (state & CDIS_HOT) {
    skinState = kSkinHot;
    colorState = 3;
    offset = skin->GetToolBarShiftHovered() ? -1 : 0;
  }
  // Resting and disabled buttons get no skin background, so whatever lies behind them shows
  // through.
  const bool background = skinState != 0 && skinState != kSkinDisabled;
  if (background) skin->DrawToolBarButton(dc, &draw->nmcd.rc, skinState);
  YIToolBarButtonData* data = DataOf(draw);
  // A button without data has nothing more to draw. The default drawing is still suppressed, or
  // the control would paint its own button over the skin's.
  if (!data) {
    *result = CDRF_SKIPDEFAULT;
    return true;
  }
  // The DC belongs to the control, so its colours are remembered here and each return below has to
  // call restore first.
  const COLORREF oldText = SetTextColor(dc, look.textColor(colorState));
  COLORREF back = 0;
  const bool setBack = look.backgroundColor && look.backgroundColor(colorState, &back);
  const COLORREF oldBack = setBack ? SetBkColor(dc, back) : 0;
  auto restore = [&] {
    SetTextColor(dc, oldText);
    if (setBack) SetBkColor(dc, oldBack);
  };

  const bool dropDown = DropDownShown(look, data);
  if (dropDown) {
    // A copy, so that shifting the arrow leaves the item's own rectangle alone; the image and
    // label are placed from that one.
    RECT part = draw->nmcd.rc;
    // The separate drop-down part is drawn just for a button that has a command of its own beside
    // the menu, and only where the button has a background too.
    if (background && data->GetCommandId() != kNoCommand) skin->DrawToolBarDropDown(dc, &part, skinState == kSkinPressed);
    // The arrow follows a press but not the hover lift, as an offset of -1 fails this test.
    if (offset > 0) part = RECT{part.left + offset, part.top + offset, part.right + offset, part.bottom + offset};
    skin->DrawDropDownMark(dc, &part, look.dropDownWidth());
  }
  ImageSource source;
  // This return and the next leave *result untouched and report the notification as not handled.
  if (!PickImage(look, data, state, &source)) {
    restore();
    return false;
  }
  Placement place;
  if (!Place(look, data, draw, dropDown, source.width, &place)) {
    restore();
    return false;
  }
  const RECT& item = draw->nmcd.rc;
  if (place.label) {
    const int oldMode = SetBkMode(dc, draw->nHLStringBkMode);
    HGDIOBJ oldFont = SelectObject(dc, place.font);
    DrawTextW(dc, place.text ? place.text : u"", -1, &place.labelRect, kLabelFormat);
    SelectObject(dc, oldFont);
    SetBkMode(dc, oldMode);
  }
  const int x = item.left + place.xOffset + offset;
  // Half the width stands in for half the height. An item from 0 to 30 with a 16 wide image and an
  // offset of 1 gives 15 + 1 - 8 = 8.
  const int y = item.top + (item.bottom - item.top) / 2 + offset - source.width / 2;
  int index = static_cast<int>(data->GetButtonImageIndex());
  if (data->GetButtonImageIndex() == kParentChoosesImage) {
    RECT where{x, y, x + ombrixlib::ScaleByLibraryDpi(16), y + ombrixlib::ScaleByLibraryDpi(16)};
    index = ParentImage(look.window, draw, &where);
  }
  // kNoImage turns into -1 in the cast to int, and a parent that wants no image also gives -1, so
  // this one test covers both.
  if (index >= 0) DrawImage(source, index, dc, x, y);
  restore();
  *result = CDRF_SKIPDEFAULT;
  return true;
}

// The item is looked up by command in two steps, because TB_GETITEMRECT wants an index while the
// notification carries the command. If either step fails, the notification's rectangle serves. The
// inset is used as given, so a caller that wants it to follow the DPI scales it first. With inset
// 3 an item at 50 gives 53, or 54 while pressed or checked.
RECT ParentImageRect(HWND window, const NMTBCUSTOMDRAW* draw, int inset, bool followPress = true) {
  RECT item{};
  const LRESULT at = SendMessageW(window, TB_COMMANDTOINDEX, draw->nmcd.dwItemSpec, 0);
  if (at < 0 || !SendMessageW(window, TB_GETITEMRECT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item)))
    item = draw->nmcd.rc;
  const int size = ombrixlib::ScaleByLibraryDpi(16);
  RECT r{item.left + inset, item.top + inset, item.left + inset + size, item.top + inset + size};
  if (followPress && (draw->nmcd.uItemState & (CDIS_SELECTED | CDIS_CHECKED)))
    r = RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
  return r;
}

// Image 1000 over the control's button, in the rectangle the parent is shown. The parent's
// index counts in the control's own lists (the state's, else the normal one), whatever lists
// the tool bar object keeps for its other buttons.
bool DrawParentChosenImage(HWND window, NMTBCUSTOMDRAW* draw, RECT where) {
  // The parent is asked before the lists are read, so lists it exchanges on the control while
  // answering are the ones drawn from. `where` is passed by value, which keeps its changes inside
  // this call.
  int index = ParentImage(window, draw, &where);
  const ToolBarLook control = ControlListsLook(window);
  HIMAGELIST list = control.lists[SlotOf(draw->nmcd.uItemState)];
  if (!list) list = control.lists[kNormal];
  // False means that the control has neither the state's list nor a normal one. A negative index
  // with a list present counts as success with nothing to draw.
  if (!list) return false;
  if (index >= 0) ImageList_Draw(list, index, draw->nmcd.hdc, where.left, where.top, ILD_TRANSPARENT);
  return true;
}

// Item post-paint with skinning off: the image over the control's own button.
bool ItemPostPaint(const ToolBarLook& look, YISkinManager* skin, NMTBCUSTOMDRAW* draw, LRESULT* result) {
  YIToolBarButtonData* data = DataOf(draw);
  if (!data) return false;
  if (data->GetButtonImageIndex() == kParentChoosesImage) {
    if (!DrawParentChosenImage(look.window, draw, ParentImageRect(look.window, draw, ombrixlib::ScaleByLibraryDpi(3))))
      return false;
    *result = CDRF_DODEFAULT;
    return true;
  }
  ImageSource source;
  if (!PickImage(look, data, draw->nmcd.uItemState, &source)) return false;
  // Here the pixel counts follow the DPI for each class, also for YToolBar, whose own look is
  // unscaled.
  ToolBarLook scaled = look;
  scaled.scaled = true;
  const bool dropDown = DropDownShown(look, data);
  Placement place;
  // Only xOffset is used from the Placement. A right label is measured because it pushes the image
  // to the left, but this routine does not draw it.
  if (!Place(scaled, data, draw, dropDown, source.width, &place)) return false;
  int x = draw->nmcd.rc.left + place.xOffset;
  // From Windows 6.0 on, with a themed client area, the image of a split button moves 4 pixels to
  // the left, away from the arrow part.
  if (data->GetCommandId() != kNoCommand && dropDown && (YMisc::IsWinVerEqual(6, 0) || YMisc::IsWinVerUpper(6, 0))) {
    YThemeManager* themes = YyxGetThemeManager();
    if (themes && themes->IsClientThemed()) x -= 4;
  }
  const int p = skin && skin->GetToolBarShiftPressed() ? 1 : 0;
  const RECT& item = draw->nmcd.rc;
  x += p - 1;
  const int y = item.top + (item.bottom - item.top) / 2 + p - source.width / 2 - 1;
  // A button without an image still counts as handled; kNoImage must not reach DrawImage as index
  // -1.
  if (data->GetButtonImageIndex() != kNoImage) DrawImage(source, static_cast<int>(data->GetButtonImageIndex()), draw->nmcd.hdc, x, y);
  *result = CDRF_DODEFAULT;
  return true;
}

// A parent may receive notifications from several controls, so the sender is compared too. A tool
// bar without a window matches nothing, which lets the CustomDraw methods run before Create.
bool FromThisToolBar(HWND window, UINT code, const NMTBCUSTOMDRAW* draw) {
  return code == NM_CUSTOMDRAW && draw && window && draw->nmcd.hdr.hwndFrom == window;
}

// The stages depend on each other's answers. CDRF_NOTIFYITEMDRAW at the start brings one pre-paint
// per button; there, without a skin, CDRF_NOTIFYPOSTPAINT lets the control draw and then brings
// the post-paint that adds the image. With a skin, the pre-paint draws everything and no
// post-paint is asked for.
bool RunCustomDraw(const ToolBarLook& look, UINT code, NMTBCUSTOMDRAW* draw, LRESULT* result) {
  if (!FromThisToolBar(look.window, code, draw) || !result) return false;
  // Held until the end of the call, since the helpers below get the bare pointer and take no
  // reference.
  ComPtr<YISkinManager> skin = SkinModule();
  const bool skinned = skin && skin->HasToolBarSkin();
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: *result = CDRF_NOTIFYITEMDRAW; return true;
    case CDDS_ITEMPREPAINT:
      if (!skinned) {
        *result = CDRF_NOTIFYPOSTPAINT;
        return true;
      }
      return SkinnedItemPrePaint(look, skin.Get(), draw, result);
    case CDDS_ITEMPOSTPAINT: return ItemPostPaint(look, skin.Get(), draw, result);
    default: return false;
  }
}

}  // namespace

// --- YToolBar ---

YToolBar::YToolBar() : m_nDropDownWidth(-1), m_bAutoHideDropDown(false) {}
YToolBar::~YToolBar() = default;

bool YToolBar::Create(DWORD style, const RECT* rect, HWND parent, UINT id) {
  return YWnd::Create(u"ToolBarWindow32", u"", style, rect, parent, id);
}

// Foreign notifications are turned away first, before ControlListsLook sends its three messages to
// the control.
bool YToolBar::CustomDraw(UINT code, NMTBCUSTOMDRAW* draw, LRESULT* result) {
  if (!FromThisToolBar(m_hWnd, code, draw)) return false;
  ToolBarLook look = ControlListsLook(m_hWnd);
  look.autoHideDropDown = m_bAutoHideDropDown;
  // Capturing this is fine because the look ends with this call.
  look.dropDownWidth = [this] { return GetDropDownWidth(); };
  return RunCustomDraw(look, code, draw, result);
}

// -1 means not measured yet. The width is kept from the first arrow drawn until UpdateSysColor
// resets it.
int YToolBar::GetDropDownWidth() {
  if (m_nDropDownWidth == -1) m_nDropDownWidth = MeasureDropDownArrow();
  return m_nDropDownWidth;
}

void YToolBar::UpdateSysColor() { m_nDropDownWidth = -1; }
bool YToolBar::IsAutoHideDropDown() { return m_bAutoHideDropDown; }
void YToolBar::AutoHideDropDown(bool hide) { m_bAutoHideDropDown = hide; }

// --- YToolBarEx ---

YToolBarEx::YToolBarEx()
    : m_nDropDownWidth(-1),
      m_bAutoHideDropDown(false),
      m_hImageList(nullptr),
      m_hHotImageList(nullptr),
      m_hDisabledImageList(nullptr),
      m_pImageListEx(nullptr),
      m_pHotImageListEx(nullptr),
      m_pDisabledImageListEx(nullptr) {}

// Gives back the references Keep took. The plain HIMAGELIST handles are not destroyed, so they
// stay with whoever set them.
YToolBarEx::~YToolBarEx() {
  for (YIImageListEx* list : {m_pImageListEx, m_pHotImageListEx, m_pDisabledImageListEx})
    if (list) list->Release();
}

LRESULT YToolBarEx::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A click of the other button while one is held over a hot button would start a second
  // press inside the first; the control is kept out of it.
  bool mixed = false;
  // The wParam of a mouse message tells which buttons are down, so each case looks for the other
  // button's flag. WM_LBUTTONUP is not listed and reaches the control, which needs it to end its
  // own press.
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: mixed = wParam & MK_RBUTTON; break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: mixed = wParam & MK_LBUTTON; break;
    default: break;
  }
  // TB_GETHOTITEM answers -1 when no button is hot; then the click goes on as usual. Returning 0
  // marks the message as handled.
  if (mixed && static_cast<int>(::SendMessageW(window, TB_GETHOTITEM, 0, 0)) >= 0) return 0;
  return YWnd::WndProc(window, message, wParam, lParam);
}

bool YToolBarEx::CustomDraw(UINT code, NMTBCUSTOMDRAW* draw, LRESULT* result) {
  if (!FromThisToolBar(m_hWnd, code, draw)) return false;
  const ToolBarLook look = StoredListsLook(m_hWnd, m_bAutoHideDropDown, [this] { return GetDropDownWidth(); },
                                     {m_hImageList, m_hHotImageList, m_hDisabledImageList},
                                     {m_pImageListEx, m_pHotImageListEx, m_pDisabledImageListEx});
  return RunCustomDraw(look, code, draw, result);
}

int YToolBarEx::GetDropDownWidth() {
  if (m_nDropDownWidth == -1) m_nDropDownWidth = MeasureDropDownArrow();
  return m_nDropDownWidth;
}

void YToolBarEx::UpdateSysColor() { m_nDropDownWidth = -1; }

bool YToolBarEx::Create(DWORD style, const RECT* rect, HWND parent, UINT id) {
  return YWnd::Create(u"ToolBarWindow32", u"", style, rect, parent, id);
}

bool YToolBarEx::IsAutoHideDropDown() { return m_bAutoHideDropDown; }
void YToolBarEx::AutoHideDropDown(bool hide) { m_bAutoHideDropDown = hide; }
// The three plain setters store the handle and nothing else. The list must exist for as long as
// the tool bar may paint, and the change shows at the next paint, as no redraw is asked for.
void YToolBarEx::SetHImageList(HIMAGELIST list) { m_hImageList = list; }
void YToolBarEx::SetHHotImageList(HIMAGELIST list) { m_hHotImageList = list; }
void YToolBarEx::SetHDisabledImageList(HIMAGELIST list) { m_hDisabledImageList = list; }

namespace {
void Keep(YIImageListEx*& slot, YIImageListEx* list) {
  // The new reference first, so that storing the same list again cannot free it.
  if (list) list->AddRef();
  if (slot) slot->Release();
  slot = list;
}
}  // namespace

// The tool bar takes a reference of its own, so the caller still releases its own. Null empties
// the slot, and PickImage then finds no list of this kind for the state.
void YToolBarEx::SetImageListEx(YIImageListEx* list) { Keep(m_pImageListEx, list); }
void YToolBarEx::SetHotImageListEx(YIImageListEx* list) { Keep(m_pHotImageListEx, list); }
void YToolBarEx::SetDisabledImageListEx(YIImageListEx* list) { Keep(m_pDisabledImageListEx, list); }

// --- YToolBarEx2 ---

YToolBarEx2::YToolBarEx2() : m_bGlassMode(false), m_bCustomizing(false), m_bGlassDropDown(false) {}
YToolBarEx2::~YToolBarEx2() = default;

// Paints through a memory bitmap to avoid flicker. A nonzero lParam marks the two messages that
// this routine sends to its own window; they go straight to the control's drawing with the memory
// DC in wParam. Without that test the inner WM_PAINT would start another buffer and recurse
// without end.
LRESULT YToolBarEx2::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    if (lParam) return YWnd::WndProc(window, message, wParam, lParam);
    RECT client{};
    ::GetClientRect(window, &client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    YClientDC screen(nullptr);
    YBitmapT bitmap;
    bitmap.CreateCompatibleBitmap(screen, width, height);
    YDCT<1> memory;
    memory.CreateCompatibleDC(screen);
    // Has to come before the two sends: a new memory DC holds a bitmap of a single pixel, so
    // drawing into it would be lost.
    bitmap.SelectObject(memory);
    ::SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.GetHandle()), 255);
    ::SendMessageW(window, WM_PAINT, reinterpret_cast<WPARAM>(memory.GetHandle()), 255);
    PAINTSTRUCT paint{};
    // BeginPaint also validates the update region. Without it Windows would keep sending WM_PAINT.
    HDC target = ::BeginPaint(window, &paint);
    BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    ::EndPaint(window, &paint);
    // The bitmap leaves the memory DC now; the DC, the bitmap and the screen DC go in that order.
    bitmap.Deselect();
    return 1;
  }
  // The system's own erase request is answered as done without drawing, since erasing on screen
  // before the blit would flicker. The background is painted into the buffer instead.
  if (message == WM_ERASEBKGND) return lParam ? YWnd::WndProc(window, message, wParam, lParam) : 1;
  return YToolBarEx::WndProc(window, message, wParam, lParam);
}

bool YToolBarEx2::CustomDraw(UINT code, NMTBCUSTOMDRAW* draw, LRESULT* result) {
  // With all three modes off the bar draws exactly as YToolBarEx does.
  if (!m_bGlassMode && !m_bCustomizing && !m_bGlassDropDown) return YToolBarEx::CustomDraw(code, draw, result);
  if (!FromThisToolBar(m_hWnd, code, draw) || !result) return false;
  ComPtr<YISkinManager> skin = SkinModule();
  const bool skinned = skin && skin->HasToolBarSkin();
  const DWORD stage = draw->nmcd.dwDrawStage;
  YIToolBarButtonData* data = DataOf(draw);
  const ToolBarLook look = StoredListsLook(m_hWnd, m_bAutoHideDropDown, [this] { return GetDropDownWidth(); },
                                     {m_hImageList, m_hHotImageList, m_hDisabledImageList},
                                     {m_pImageListEx, m_pHotImageListEx, m_pDisabledImageListEx});

  if (stage == CDDS_ITEMPREPAINT && m_bCustomizing && !skinned) {
    // While the bar is customized only the images show.
    *result = CDRF_SKIPDEFAULT;
    // The result is already set, so a button without data, list or measurable label stays empty
    // and is not drawn by the control.
    if (!data) return true;
    if (data->GetButtonImageIndex() == kParentChoosesImage) {
      // The last argument keeps the image in place when the button is pressed or checked.
      DrawParentChosenImage(m_hWnd, draw, ParentImageRect(m_hWnd, draw, 3, false));
      return true;
    }
    ImageSource source;
    Placement place;
    const bool dropDown = DropDownShown(look, data);
    if (!PickImage(look, data, draw->nmcd.uItemState, &source) || !Place(look, data, draw, dropDown, source.width, &place))
      return true;
    const RECT& item = draw->nmcd.rc;
    const int x = item.left + place.xOffset;
    const int y = item.top + (item.bottom - item.top) / 2 - source.width / 2;
    if (data->GetButtonImageIndex() != kNoImage) DrawImage(source, static_cast<int>(data->GetButtonImageIndex()), draw->nmcd.hdc, x, y);
    return true;
  }
  if (stage == CDDS_ITEMPOSTPAINT) {
    YISkinManager* glass = nullptr;
    // The glass interface is optional: a skin without it gives null, which counts as having no
    // arrows for glass. A successful query adds a reference, which each path below has to release.
    if (skin && FAILED(skin->QueryInterface(IID_YISkinManagerGlass, reinterpret_cast<void**>(&glass)))) glass = nullptr;
    const bool glassArrows = glass && glass->HasToolBarDropDownMarkOnGlass();
    if (skinned && !glassArrows) {
      if (glass) glass->Release();
      return YToolBarEx::CustomDraw(code, draw, result);
    }
    if (m_bGlassMode && m_bCustomizing) {
      RECT image = ParentImageRect(m_hWnd, draw, ombrixlib::ScaleByLibraryDpi(3));
      FillRect(draw->nmcd.hdc, &image, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    // Both glass flags must be set, the theme library loaded and the button's arrow shown. The
    // last argument is false for a disabled button.
    if (glassArrows && m_bGlassMode && m_bGlassDropDown && ThemeLibraryLoaded() && data && DropDownShown(look, data))
      glass->DrawToolBarDropDownMarkOnGlass(draw->nmcd.hdc, &draw->nmcd.rc, !(draw->nmcd.uItemState & CDIS_DISABLED));
    if (glass) glass->Release();
    if (m_bCustomizing) {
      *result = CDRF_SKIPDEFAULT;
      return true;
    }
  }
  return YToolBarEx::CustomDraw(code, draw, result);
}

// Sets flags for the next paint and asks for no redraw. The second flag has an effect on the arrow
// only together with the first.
void YToolBarEx2::SetGlassMode(bool glass, bool glassDropDown) {
  m_bGlassMode = glass;
  m_bGlassDropDown = glassDropDown;
}

void YToolBarEx2::SetCustomizing(bool customizing) { m_bCustomizing = customizing; }

// --- YToolBarEx3 ---

YToolBarEx3::YToolBarEx3() = default;
YToolBarEx3::~YToolBarEx3() = default;

// Only the skinned item pre-paint differs from YToolBarEx2; each other stage, and drawing without
// a skin, goes on to the base class.
bool YToolBarEx3::CustomDraw(UINT code, NMTBCUSTOMDRAW* draw, LRESULT* result) {
  if (FromThisToolBar(m_hWnd, code, draw) && result && draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
    ComPtr<YISkinManager> skin = SkinModule();
    if (skin && skin->HasToolBarSkin()) {
      // As YToolBarEx draws, but with unscaled pixel counts, the whole label and its own colours.
      ToolBarLook look = StoredListsLook(m_hWnd, m_bAutoHideDropDown, [this] { return GetDropDownWidth(); },
                                     {m_hImageList, m_hHotImageList, m_hDisabledImageList},
                                     {m_pImageListEx, m_pHotImageListEx, m_pDisabledImageListEx});
      look.scaled = false;
      look.clipLabel = false;
      // The colour starts at 0 because GetTextColor leaves it alone for a state outside 1 to 3.
      look.textColor = [this](int state) {
        COLORREF color = 0;
        GetTextColor(state, &color);
        return color;
      };
      // False for a state without a stored background, in which case SkinnedItemPrePaint does not
      // touch the DC's background colour.
      look.backgroundColor = [this](int state, COLORREF* color) { return GetBackgroundColor(state, color); };
      return SkinnedItemPrePaint(look, skin.Get(), draw, result);
    }
  }
  return YToolBarEx2::CustomDraw(code, draw, result);
}

// Returns the value that was replaced, or null for a new id; a stored null looks the same as a new
// id. emplace leaves an existing entry alone, so the old value can be read before it is
// overwritten. The map holds bare pointers and frees none of them.
void* YToolBarEx3::SetProperty(UINT id, void* value) {
  auto [it, added] = m_properties.emplace(id, value);
  if (added) return nullptr;
  void* previous = it->second;
  it->second = value;
  return previous;
}

// `value` may be null to ask just whether the id exists. When it does not, *value is left as it
// was.
bool YToolBarEx3::GetProperty(UINT id, void** value) {
  auto it = m_properties.find(id);
  if (it == m_properties.end()) return false;
  if (value) *value = it->second;
  return true;
}

void* YToolBarEx3::RemoveProperty(UINT id) {
  auto it = m_properties.find(id);
  if (it == m_properties.end()) return nullptr;
  void* value = it->second;
  m_properties.erase(it);
  return value;
}

namespace {
// Colours and fonts share the property map with SetProperty: ids 1 to 3 are text colours, 4 to 6
// backgrounds, 7 to 9 fonts. State 2 thus uses 2, 5 and 8, and a caller that stores something else
// under ids 1 to 9 changes them.
bool ValidState(int state) { return state >= 1 && state <= 3; }
// A colour is kept in the pointer itself, not behind it. The getters cast it back, so such a value
// must not be dereferenced.
void* AsValue(std::uintptr_t v) { return reinterpret_cast<void*>(v); }
}  // namespace

void YToolBarEx3::SetTextColor(int state, COLORREF color) {
  if (ValidState(state)) SetProperty(static_cast<UINT>(state), AsValue(color));
}

// True for each valid state, set or not; an unset one gives the colour manager's colour.
// GetBackgroundColor differs, as its answer tells whether a colour was stored.
bool YToolBarEx3::GetTextColor(int state, COLORREF* color) {
  if (!ValidState(state)) return false;
  void* value = nullptr;
  if (color) *color = GetProperty(static_cast<UINT>(state), &value) ? static_cast<COLORREF>(reinterpret_cast<std::uintptr_t>(value))
                                                                   : ColorManagerColor(state + 3);
  return true;
}

void YToolBarEx3::SetBackgroundColor(int state, COLORREF color) {
  if (ValidState(state)) SetProperty(static_cast<UINT>(state + 3), AsValue(color));
}

bool YToolBarEx3::GetBackgroundColor(int state, COLORREF* color) {
  if (!ValidState(state)) return false;
  void* value = nullptr;
  const bool present = GetProperty(static_cast<UINT>(state + 3), &value);
  if (color) *color = present ? static_cast<COLORREF>(reinterpret_cast<std::uintptr_t>(value)) : 0;
  return present;
}

// Keeps the bare handle; the font is neither copied nor deleted here.
void YToolBarEx3::SetFont(int state, HFONT font) {
  if (ValidState(state)) SetProperty(static_cast<UINT>(state + 6), font);
}

bool YToolBarEx3::GetFont(int state, HFONT* font) {
  if (!ValidState(state)) return false;
  void* value = nullptr;
  const bool present = GetProperty(static_cast<UINT>(state + 6), &value);
  if (font) *font = present ? static_cast<HFONT>(value) : nullptr;
  return present;
}
