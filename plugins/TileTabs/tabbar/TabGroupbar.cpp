// The tab group bar of the bar's form: one button per tab group while the cabinet shows, the
// current group's wider with its menu button and its name to rename in place, and the
// exit-cabinet button at its left end.
#include <algorithm>
#include <string>
#include <utility>

#include "core_library/YzITabModel.h"
#include "core_library/YzIValueObjects.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "images/TabbarImageRes.h"
#include "layout/ModuleDpi.h"
#include "platform/utf16.h"
#include "tabbar/BaseForm.h"
#include "tabbar/TabbarParentForm.h"

namespace {

constexpr char16_t kGroupbarMenuId[] = u"tabgroupbar-popup-menu";
constexpr char16_t kGroupbarMenu[] = u"menu://toolbar/TabGroupBar/TabGroupPopupMenu.xml";
constexpr UINT_PTR kTitleEditSubclassId = 1;
// Sizes at 96 DPI.
constexpr int kExitLayoutWidth = 36;
// The current group always takes this width. The others shrink from it down to the least width,
// and show their names only from the least named width on.
constexpr int kGroupWidth = 110;
constexpr int kLeastGroupWidth = 46;
constexpr int kLeastNamedGroupWidth = 66;
constexpr int kBarHeight = 54;
constexpr int kColourMarkSize = 28, kColourMarkTop = 13;
constexpr int kMenuButtonWidth = 12;
constexpr int kNameTop = 35, kNameHeight = 19;
constexpr int kExitButtonSize = 28, kExitButtonTop = 16;
constexpr int kActiveImageWidth = 128, kActiveImageLeft = -9;
constexpr int kBackgroundEndWidth = 20, kBackgroundEndMargin = 9;
constexpr int kDragHoverEndWidth = 16;
constexpr int kEditorMargin = 10;
// The parts a press on the bar may start a click on, besides a group's button (its index).
constexpr int kExitPart = 100, kMenuPart = 200, kNamePart = 300;
// The names' colours by group; their shadows are black at these opacities over the bar.
constexpr COLORREF kNameColours[TTabbarParentForm::kGroupSlots] = {RGB(110, 156, 198), RGB(152, 152, 152),
                                                                   RGB(190, 156, 104), RGB(198, 132, 104),
                                                                   RGB(122, 164, 118), RGB(154, 128, 154)};
constexpr int kCurrentShadowAlpha = 0x6B, kShadowAlpha = 0x38;
constexpr COLORREF kBarColour = RGB(222, 226, 232);

// GDI text has no opacity, so the black shadow is blended with the bar's colour beforehand: red
// 222 at opacity 0x38 becomes 222 x 199 / 255 = 173.
COLORREF Shadow(int alpha) {
  auto channel = [&](int c) { return BYTE(c * (255 - alpha) / 255); };
  return RGB(channel(GetRValue(kBarColour)), channel(GetGValue(kBarColour)), channel(GetBValue(kBarColour)));
}

// PtInRect leaves out the right and bottom edges, so touching rectangles do not both claim a
// point, and an empty one claims none.
bool Inside(const RECT& rect, POINT point) { return PtInRect(&rect, point) != FALSE; }

// A picture the skin lacks or a size that has shrunk to nothing is skipped.
void DrawImageIn(Gdiplus::Graphics& graphics, TBitmap* image, int left, int top, int width, int height) {
  if (image && width > 0 && height > 0) graphics.DrawImage(image, Gdiplus::Rect(left, top, width, height));
}

}  // namespace

// The limit keeps the result a valid bound for the arrays of buttons, titles and colours, which
// have kGroupSlots entries.
int TTabbarParentForm::GroupCount() const {
  ComPtr<YzITabManager> tabs;
  if (serviceCore_) serviceCore_->GetTabManager(tabs.Put());
  INT count = 0;
  if (!tabs || FAILED(tabs->GetGroupCount(&count))) return 0;
  return std::clamp<int>(count, 0, kGroupSlots);
}

// Negative indexes are refused here, while one past the end is left for the tab manager to fail.
ComPtr<YzITabGroup> TTabbarParentForm::GroupAt(int index) const {
  ComPtr<YzITabManager> tabs;
  if (serviceCore_) serviceCore_->GetTabManager(tabs.Put());
  ComPtr<YzITabGroup> group;
  if (!tabs || index < 0 || FAILED(tabs->GetGroup(index, group.Put()))) group.Reset();
  return group;
}

int TTabbarParentForm::CurrentGroupIndex() const {
  ComPtr<YzITabManager> tabs;
  ComPtr<YzITabGroup> current;
  if (serviceCore_) {
    serviceCore_->GetTabManager(tabs.Put());
    serviceCore_->GetCurrentGroup(current.Put());
  }
  INT index = -1;
  if (!tabs || !current || FAILED(tabs->GetGroupIndex(current.Get(), &index))) return -1;
  return index;
}

// Gives every slot a place, whether or not its group exists, so the widths do not depend on the
// number of groups. It must run again whenever the client width or the current group changes,
// because hit testing, painting and the name editor all use its results.
void TTabbarParentForm::UpdateGroupbarLayout() {
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  const int width = client.right, exit = ScaleInt(kExitLayoutWidth), current = CurrentGroupIndex();
  const int fixed = 2 * ScaleInt(8) + 7 * ScaleInt(1);
  // At 96 DPI the fixed part is 16 + 7 = 23. A client 1000 wide gives the smaller of 940 and 683,
  // so 683; one 500 wide gives 440.
  const int space = std::min(width - ScaleInt(24) - exit, fixed + 6 * ScaleInt(kGroupWidth));
  // Five groups share what the current one leaves: (683 - 133) / 5 = 110, but (440 - 133) / 5 =
  // 61, which is too narrow for a name.
  const int other = std::max(ScaleInt(kLeastGroupWidth), (space - (fixed + ScaleInt(kGroupWidth))) / 5);
  // Positions count from the bar's left end, past the exit button; GroupLayoutRect adds the bar's
  // own offset.
  int x = exit + ScaleInt(kBackgroundEndMargin);
  for (int n = 0; n < kGroupSlots; ++n) {
    TGroupButton& button = GroupButtons_[std::size_t(n)];
    button.Width = n == current ? ScaleInt(kGroupWidth) : other;
    button.NameVisible = button.Width >= ScaleInt(kLeastNamedGroupWidth);
    button.X = x + ScaleInt(1);
    x += ScaleInt(1) + button.Width;
  }
  GroupButtonLayoutWidth_ = std::min(width, fixed + exit + ScaleInt(kGroupWidth) + 5 * other);
  // For the 500-wide client the bar takes 23 + 36 + 110 + 305 = 474 and starts at 13. When it
  // fills the client, it starts at 0.
  GroupButtonLayoutLeft_ = (width - GroupButtonLayoutWidth_) / 2;
  // The editor is a window of its own and has to be moved along. This comes last because
  // GroupNameRect needs the new button places and bar offset.
  if (Editing_ && TitleInplaceEdit_) {
    const RECT name = GroupNameRect(EditingGroup_);
    MoveWindow(TitleInplaceEdit_, name.left + ScaleInt(kEditorMargin), name.top,
               std::max(0, int(name.right - name.left) - 2 * ScaleInt(kEditorMargin)), name.bottom - name.top, TRUE);
  }
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

// An index outside the slots gives an empty rectangle, which no point can hit.
RECT TTabbarParentForm::GroupLayoutRect(int index) const {
  if (index < 0 || index >= kGroupSlots) return {};
  const TGroupButton& button = GroupButtons_[std::size_t(index)];
  const int left = GroupButtonLayoutLeft_ + button.X;
  return RECT{left, 0, left + button.Width, ScaleInt(kBarHeight)};
}

RECT TTabbarParentForm::GroupNameRect(int index) const {
  const RECT layout = GroupLayoutRect(index);
  return RECT{layout.left, ScaleInt(kNameTop), layout.right, ScaleInt(kNameTop) + ScaleInt(kNameHeight)};
}

// The menu button touches the right side of the centred colour mark: in a group 110 wide the mark
// starts at 41 and the button covers 69 to 81.
RECT TTabbarParentForm::GroupMenuButtonRect(int index) const {
  const RECT layout = GroupLayoutRect(index);
  const int mark = layout.left + (int(layout.right - layout.left) - ScaleInt(kColourMarkSize)) / 2;
  const int left = mark + ScaleInt(kColourMarkSize);
  return RECT{left, ScaleInt(kColourMarkTop), left + ScaleInt(kMenuButtonWidth), ScaleInt(kColourMarkTop) + ScaleInt(kColourMarkSize)};
}

RECT TTabbarParentForm::ExitCabinetButtonRect() const {
  const int left = GroupButtonLayoutLeft_ + (ScaleInt(kExitLayoutWidth) - ScaleInt(kExitButtonSize)) / 2;
  return RECT{left, ScaleInt(kExitButtonTop), left + ScaleInt(kExitButtonSize), ScaleInt(kExitButtonTop) + ScaleInt(kExitButtonSize)};
}

void TTabbarParentForm::InitGroupbar() {
  // The flag is set before the work, so the font and the menu are set up at most once through
  // here.
  if (InitGroupbar_) return;
  InitGroupbar_ = true;
  InitGroupButtons();
  std::u16string face;
  int height = 0;
  if (GetUIFont(serviceCore_.Get(), &face, &height)) {
    LOGFONTW font{};
    // Kept at 1 or more, since a height of 0 would make GDI pick a default size.
    font.lfHeight = -LONG(std::max(1, height - 1));
    font.lfWeight = FW_BOLD;
    font.lfCharSet = DEFAULT_CHARSET;
    std::copy_n(face.begin(), std::min<std::size_t>(face.size(), LF_FACESIZE - 1), font.lfFaceName);
    TitleFont_ = CreateFontIndirectW(&font);
  }
  CreateGroupbarMenu();
}

// The created flag is set only after the popup has accepted the document, so a call that failed
// does not block another one.
void TTabbarParentForm::CreateGroupbarMenu() {
  if (GroupbarMenuCreated_ || !serviceCore_) return;
  ComPtr<YzIXmlWidgetPopup> popup;
  serviceCore_->GetXmlWidgetPopup(popup.Put());
  ComPtr<YzIXmlService> xml;
  serviceCore_->GetXmlService(xml.Put());
  if (!popup || !xml) return;
  ComPtr<YzIXmlElement> menu;
  serviceCore_->LoadXmlResource(kGroupbarMenu, menu.Put());
  // The popup builds its menus from documents: the loaded root stands for its document.
  ComPtr<YzIXmlDocument> document;
  if (menu) menu->GetDocument(document.Put());
  if (document && SUCCEEDED(popup->SetMenuSource(kGroupbarMenuId, document.Get()))) GroupbarMenuCreated_ = true;
}

void TTabbarParentForm::SetupTabGroupbar() {
  TabGroupbarSetupDone_ = true;
  UpdateActiveGroup();
}

void TTabbarParentForm::InitGroupButtons() {
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void TTabbarParentForm::UpdateActiveGroup() {
  // The editor stays over the group it edits: the news of the switch to that group can come after
  // the user has clicked its name, and closing the editor then lost what was being typed.
  if (!Editing_ || EditingGroup_ != CurrentGroupIndex()) HideEditAndUpdateTitle(false);
  // The current group may have changed, and with it which button is the wide one.
  UpdateGroupbarLayout();
  // Titles are cached here for painting and for the editor's first text; a slot without a group
  // gets an empty one.
  for (int n = 0; n < kGroupSlots; ++n) {
    ComPtr<YzITabGroup> group = n < GroupCount() ? GroupAt(n) : ComPtr<YzITabGroup>();
    GroupTitles_[std::size_t(n)] = group && serviceCore_ ? serviceCore_->GetGroupProperty(group.Get(), u"title") : u"";
  }
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void TTabbarParentForm::ShowTabGroupbar() {
  if (GroupbarVisible_) return;
  InitGroupbar();
  if (!TabGroupbarSetupDone_) SetupTabGroupbar();
  UpdateGroupbarLayout();
  // Set before UpdateActiveGroup, because HideEditAndUpdateTitle does nothing while the bar counts
  // as hidden.
  GroupbarVisible_ = true;
  if (frame_) frame_->HideTitleForm(0);
  UpdateActiveGroup();
  UpdateToolTip();
  if (frame_) frame_->AskCaptionRoom();
}

void TTabbarParentForm::HideTabGroupbar() {
  // A name being typed is kept rather than left in an editor over a bar that is gone.
  HideEditAndUpdateTitle(false);
  // Cleared only after the editor has closed; the other way round HideEditAndUpdateTitle would
  // return early and the typed name would be lost.
  GroupbarVisible_ = false;
  DragHoverIndex_ = -1;
  if (window_) InvalidateRect(window_, nullptr, FALSE);
  UpdateToolTip();
  if (frame_) frame_->AskCaptionRoom();
}

void TTabbarParentForm::UpdateMainWindowActive(bool active) {
  if (active == MainWindowActive_) return;
  MainWindowActive_ = active;
  if (GroupbarVisible_ && window_) InvalidateRect(window_, nullptr, FALSE);
}

// Only groups that exist are tested, although the layout has places for all slots. The point is a
// copy, so converting it does not touch the caller's.
int TTabbarParentForm::GetGroupIndexFromScreenPoint(POINT screen) const {
  if (!window_) return -1;
  ScreenToClient(window_, &screen);
  const int count = GroupCount();
  for (int n = 0; n < count; ++n)
    if (Inside(GroupLayoutRect(n), screen)) return n;
  return -1;
}

// True only over a group other than the current one, and only when neither of the two is private.
bool TTabbarParentForm::ScreenPointInGroupTab(POINT screen) const {
  const int index = GetGroupIndexFromScreenPoint(screen), current = CurrentGroupIndex();
  if (index < 0 || index == current || !serviceCore_) return false;
  const auto isPrivate = [&](int n) {
    ComPtr<YzITabGroup> group = GroupAt(n);
    return group && serviceCore_->IsPrivateGroup(group.Get());
  };
  return !isPrivate(index) && !isPrivate(current);
}

RECT TTabbarParentForm::GetGroupTabRect(int index) const {
  if (index < 0 || index >= kGroupSlots || !window_) return {};
  RECT rect = GroupLayoutRect(index);
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  for (POINT& corner : corners) ClientToScreen(window_, &corner);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void TTabbarParentForm::UpdateTabGroupDragHover(int index) {
  // The current group and indexes without a group count as no hover. This happens before the
  // comparison, so moving about over them does not repaint each time.
  if (index < 0 || index >= GroupCount() || index == CurrentGroupIndex()) index = -1;
  if (index == DragHoverIndex_) return;
  DragHoverIndex_ = index;
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

bool TTabbarParentForm::IsHitTestTranparentOnGroupbar(POINT formPoint) const {
  // While a name is edited the whole bar takes hits, so that a press beside the editor reaches
  // GroupbarMouse, which closes it.
  if (Editing_) return false;
  if (Inside(ExitCabinetButtonRect(), formPoint)) return false;
  const int count = GroupCount();
  for (int n = 0; n < count; ++n)
    if (Inside(GroupLayoutRect(n), formPoint)) return false;
  return true;
}

// A press stores the part under the pointer, and the release acts only if it is still over the
// same part. Presses and releases count as handled even where nothing comes of them.
bool TTabbarParentForm::GroupbarMouse(UINT message, POINT formPoint) {
  const int current = CurrentGroupIndex();
  // The menu button and the name lie inside their group's button, so they are tested before it.
  // The result is a plain index for a group and a base plus index for its parts: 302 is the name
  // of the group with index 2.
  auto partAt = [&]() -> int {
    if (Inside(ExitCabinetButtonRect(), formPoint)) return kExitPart;
    if (current >= 0 && Inside(GroupMenuButtonRect(current), formPoint)) return kMenuPart + current;
    // Only the current group's name takes hits: a click on another's switches to it.
    if (current >= 0 && GroupButtons_[std::size_t(current)].NameVisible && Inside(GroupNameRect(current), formPoint))
      return kNamePart + current;
    return GetGroupIndexFromScreenPoint([&] {
      POINT screen = formPoint;
      ClientToScreen(window_, &screen);
      return screen;
    }());
  };
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // A press on the bar first saves a name being typed. If it lands on the current name, the
      // release opens the editor anew.
      HideEditAndUpdateTitle(false);
      PressedGroupbarPart_ = partAt();
      if (PressedGroupbarPart_ == kExitPart) InvalidateRect(window_, nullptr, FALSE);
      return true;
    case WM_LBUTTONUP: {
      // Forgotten on every release, so one that ends elsewhere cannot pair with a later press.
      const int pressed = std::exchange(PressedGroupbarPart_, -1);
      if (pressed == kExitPart) InvalidateRect(window_, nullptr, FALSE);
      if (pressed < 0 || pressed != partAt()) return true;
      // The tests run from the exit code through the highest base downwards: 302 also exceeds the
      // menu base and must be caught as a name first.
      if (pressed == kExitPart) ExitCabinetClick();
      else if (pressed >= kNamePart) StartTitleEdit();
      else if (pressed >= kMenuPart) ShowGroupMenu(pressed - kMenuPart, false);
      else GroupLayoutClick(pressed);
      return true;
    }
    case WM_RBUTTONUP: {
      const int pressed = std::exchange(PressedGroupbarPart_, -1);
      const int part = partAt();
      if (pressed == part && part == current) ShowGroupMenu(part, true);
      return true;
    }
    default:
      return false;
  }
}

void TTabbarParentForm::GroupLayoutClick(int index) {
  // Saves the name under the group being edited before the switch changes which group is current.
  HideEditAndUpdateTitle(false);
  // The index is checked against the present count, as a group may have gone since the press.
  ComPtr<YzITabGroup> group = index < GroupCount() ? GroupAt(index) : ComPtr<YzITabGroup>();
  if (!group || index == CurrentGroupIndex()) return;
  ComPtr<YzITabManager> tabs;
  serviceCore_->GetTabManager(tabs.Put());
  if (tabs) tabs->SetCurrentGroup(group.Get());
  // Refreshes the bar at once, without depending on an event about the switch.
  UpdateActiveGroup();
}

// The menu opens for the current group only. A right click places it 5 pixels right of and below
// the cursor in screen coordinates; the menu button instead places it relative to the tab bar
// control, using the button's left edge.
void TTabbarParentForm::ShowGroupMenu(int index, bool atCursor) {
  if (!serviceCore_ || index != CurrentGroupIndex()) return;
  if (atCursor) {
    POINT cursor{};
    GetCursorPos(&cursor);
    serviceCore_->FireEventWithArgs(u"XmlWidget.MenuOpen", {u"window-id", u"menu-id", u"screen-x", u"screen-y"},
                                    {u"MainWindow", kGroupbarMenuId, tw::Utf8ToUtf16(std::to_string(cursor.x + 5)),
                                     tw::Utf8ToUtf16(std::to_string(cursor.y + 5))});
    return;
  }
  const RECT button = GroupMenuButtonRect(index);
  serviceCore_->FireEventWithArgs(u"XmlWidget.MenuOpen", {u"window-id", u"menu-id", u"menu-owner-id", u"offset-y", u"offset-x"},
                                  {u"MainWindow", kGroupbarMenuId, u"TabBarControl", u"-20",
                                   tw::Utf8ToUtf16(std::to_string(button.left))});
}

void TTabbarParentForm::EditGroupTitle() {
  if (GroupbarVisible_) StartTitleEdit();
}

// The edit control is created on first use and then kept, hidden between uses. Its subclass
// procedure gets this object for handling the keys and the loss of focus.
void TTabbarParentForm::StartTitleEdit() {
  const int current = CurrentGroupIndex();
  if (current < 0 || current >= kGroupSlots || !window_) return;
  if (!TitleInplaceEdit_) {
    TitleInplaceEdit_ = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | ES_CENTER | ES_AUTOHSCROLL, 0, 0, 10, 10, window_,
                                        nullptr, nullptr, nullptr);
    if (!TitleInplaceEdit_) return;
    SetWindowSubclass(TitleInplaceEdit_, &TTabbarParentForm::TitleEditProc, kTitleEditSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));
    if (TitleFont_) SendMessageW(TitleInplaceEdit_, WM_SETFONT, reinterpret_cast<WPARAM>(TitleFont_), FALSE);
  }
  // The group and the flag come before the layout call, which places the editor only while one is
  // marked as open.
  EditingGroup_ = current;
  Editing_ = true;
  UpdateGroupbarLayout();
  SetWindowTextW(TitleInplaceEdit_, GroupTitles_[std::size_t(current)].c_str());
  SendMessageW(TitleInplaceEdit_, EM_SETSEL, 0, -1);
  ShowWindow(TitleInplaceEdit_, SW_SHOW);
  const HWND focus = GetFocus();
  // Remembers where the keyboard was so that closing can give it back. The form itself and the
  // editor are not remembered, since closing falls back to the form anyway.
  LastFocus_ = focus == window_ || focus == TitleInplaceEdit_ ? nullptr : focus;
  SetFocus(TitleInplaceEdit_);
}

// Closes the editor, storing the text unless cancelled. It does nothing when no name is being
// edited, so callers can use it freely before other actions.
void TTabbarParentForm::HideEditAndUpdateTitle(bool cancel) {
  if (!Editing_ || !GroupbarVisible_ || !TitleInplaceEdit_) return;
  // Cleared first because moving the focus below sends WM_KILLFOCUS to the editor, whose handler
  // calls this method again; that inner call must return at the check above.
  Editing_ = false;
  const int index = std::exchange(EditingGroup_, -1);
  if (!cancel) {
    const int length = GetWindowTextLengthW(TitleInplaceEdit_);
    // One extra character leaves room for the terminator, and the text is then cut to the number
    // of characters really copied.
    std::u16string text(std::size_t(std::max(length, 0)) + 1, u'\0');
    text.resize(std::size_t(GetWindowTextW(TitleInplaceEdit_, text.data(), length + 1)));
    if (ComPtr<YzITabGroup> group = GroupAt(index); group && serviceCore_)
      serviceCore_->SetGroupProperty(group.Get(), u"title", text.c_str());
    // The cached title is updated too, so the next paint shows the new name without asking the
    // core.
    if (index >= 0 && index < kGroupSlots) GroupTitles_[std::size_t(index)] = text;
  }
  // Taken before SetFocus, since the WM_KILLFOCUS handler clears LastFocus_.
  const HWND back = std::exchange(LastFocus_, nullptr);
  const bool hadFocus = GetFocus() == TitleInplaceEdit_;
  // The remembered window may have been destroyed meanwhile. Without one, the form takes the focus
  // if the editor had it, so that the keyboard does not stay with a hidden control.
  if (back && IsWindow(back)) SetFocus(back);
  else if (hadFocus) SetFocus(window_);
  ShowWindow(TitleInplaceEdit_, SW_HIDE);
  SetWindowTextW(TitleInplaceEdit_, u"");
  InvalidateRect(window_, nullptr, FALSE);
}

LRESULT TTabbarParentForm::TitleEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                  DWORD_PTR data) {
  auto* form = reinterpret_cast<TTabbarParentForm*>(data);
  if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    form->HideEditAndUpdateTitle(wParam == VK_ESCAPE);
    return 0;
  }
  // The keys handled above still produce a character message, at which a single-line edit control
  // would beep.
  if (message == WM_CHAR && (wParam == u'\r' || wParam == 0x1B)) return 0;
  if (message == WM_KILLFOCUS) {
    // The control finishes its own handling of the lost focus before it is hidden and emptied.
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    // The focus went where the user took it: it stays there.
    form->LastFocus_ = nullptr;
    form->HideEditAndUpdateTitle(false);
    return result;
  }
  // A subclass has to be removed before its window is gone, and this is the last message the
  // window gets.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, &TTabbarParentForm::TitleEditProc, kTitleEditSubclassId);
  return DefSubclassProc(window, message, wParam, lParam);
}

// Asks the page in the cabinet tab to close the cabinet by running its script function. The bar is
// not hidden here; the frame's check timer is started, even if the script could not be run.
void TTabbarParentForm::ExitCabinetClick() {
  ComPtr<YzITabManager> tabs;
  if (serviceCore_) serviceCore_->GetTabManager(tabs.Put());
  ComPtr<YzITab> cabinet;
  if (!tabs || FAILED(tabs->GetCabinetTab(cabinet.Put())) || !cabinet) return;
  ComPtr<YzIBrowser> browser;
  serviceCore_->GetTabBrowser(cabinet.Get(), browser.Put());
  ComPtr<YzIStringDictionary> parameters;
  serviceCore_->CreateStringDictionary(parameters.Put());
  if (browser && parameters) {
    parameters->SetValue(u"code", u"doneCabinet()");
    browser->ExecuteCommand(u"ExecuteJavascript", parameters.Get(), nullptr);
  }
  if (frame_) frame_->StartCabinetCheckTimer();
}

// Paints from back to front: background, exit button, then each group with its separator, active
// and hover pictures, mark, menu button and name. Later pictures overlap earlier ones, so the
// order matters.
void TTabbarParentForm::PaintGroupbar(HDC dc, const RECT& client) {
  Gdiplus::Graphics graphics(dc);
  auto image = [&](const std::u16string& name) { return imageRes_ ? imageRes_->Image(name) : nullptr; };
  const int height = client.bottom;
  if (TBitmap* back = image(u"TabbarBack")) DrawImageIn(graphics, back, 0, 0, client.right, height);
  else {
    HBRUSH brush = CreateSolidBrush(kBarColour);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  const int left = GroupButtonLayoutLeft_, right = left + GroupButtonLayoutWidth_;
  const int endWidth = ScaleInt(kBackgroundEndWidth), endMargin = ScaleInt(kBackgroundEndMargin);
  const int exit = ScaleInt(kExitLayoutWidth);
  // The three background pieces meet edge to edge. At 96 DPI the left end covers 25 to 45 from the
  // bar's left and so reaches under the exit button, which is painted after it.
  DrawImageIn(graphics, image(u"TabGroupbarBackgroundLeft"), left + exit + endMargin - endWidth, 0, endWidth, height);
  DrawImageIn(graphics, image(u"TabGroupbarBackgroundFill"), left + exit + endMargin, 0,
              right - endMargin - (left + exit + endMargin), height);
  DrawImageIn(graphics, image(u"TabGroupbarBackgroundRight"), right - endMargin, 0, endWidth, height);
  const RECT exitButton = ExitCabinetButtonRect();
  DrawImageIn(graphics, image(PressedGroupbarPart_ == kExitPart ? u"TabbarCabinetOpenedPressed" : u"TabbarCabinetOpened"),
              exitButton.left, exitButton.top, exitButton.right - exitButton.left, exitButton.bottom - exitButton.top);

  const int count = GroupCount(), current = CurrentGroupIndex();
  for (int n = 0; n < count; ++n) {
    const RECT layout = GroupLayoutRect(n);
    const int width = layout.right - layout.left;
    // Fills the one-unit gap the layout leaves before each button; the first group has none.
    if (n >= 1) DrawImageIn(graphics, image(u"TabgroupbarSeparator"), layout.left - ScaleInt(1), 0, ScaleInt(1), height);
    const bool active = n == current;
    if (active) {
      // The first and last groups have end pictures of their own; a single group counts as the
      // first.
      std::u16string name = n == 0 ? u"TabGroupLeftActive" : n == count - 1 ? u"TabGroupRightActive" : u"TabGroupActive";
      if (!MainWindowActive_) name += u"Inactive";
      // The picture is wider than the button: starting 9 to the left, its 128 reach 9 past the
      // right edge of a group 110 wide.
      DrawImageIn(graphics, image(name), layout.left + ScaleInt(kActiveImageLeft), 0, ScaleInt(kActiveImageWidth), height);
    }
    if (n == DragHoverIndex_) {
      const int end = ScaleInt(kDragHoverEndWidth);
      DrawImageIn(graphics, image(u"TabGroupDragHoveredLeft"), layout.left, 0, end, height);
      DrawImageIn(graphics, image(u"TabGroupDragHoveredFill"), layout.left + end, 0, width - 2 * end, height);
      DrawImageIn(graphics, image(u"TabGroupDragHoveredRight"), layout.right - end, 0, end, height);
    }
    ComPtr<YzITabGroup> group = GroupAt(n);
    const bool isPrivate = group && serviceCore_ && serviceCore_->IsPrivateGroup(group.Get());
    // Numbers in the picture names start at 1: the private group with index 1 gives
    // "TabGroupPrivate2", followed by "Active" when it is current.
    const std::u16string mark = std::u16string(isPrivate ? u"TabGroupPrivate" : u"TabGroup") +
                                tw::Utf8ToUtf16(std::to_string(n + 1)) + (active ? u"Active" : u"");
    const int size = ScaleInt(kColourMarkSize);
    DrawImageIn(graphics, image(mark), layout.left + (width - size) / 2, ScaleInt(kColourMarkTop), size, size);
    if (active) {
      const RECT menu = GroupMenuButtonRect(n);
      DrawImageIn(graphics, image(PressedGroupbarPart_ == kMenuPart + n ? u"TabGroupActiveMunePressed" : u"TabGroupActiveMune"),
                  menu.left, menu.top, menu.right - menu.left, menu.bottom - menu.top);
    }
    // No name is painted where the button is too narrow or where the editor stands in its place.
    if (!GroupButtons_[std::size_t(n)].NameVisible || (Editing_ && n == EditingGroup_)) continue;
    const std::u16string& title = GroupTitles_[std::size_t(n)];
    HGDIOBJ old = TitleFont_ ? SelectObject(dc, TitleFont_) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    RECT name = GroupNameRect(n);
    // DT_NOPREFIX shows an ampersand in a name as it is instead of underlining the next character.
    const UINT format = DT_SINGLELINE | DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    // The shadow sits one pixel lower and is drawn first, so the name lies on top of it.
    RECT shadow{name.left, name.top + 1, name.right, name.bottom + 1};
    SetTextColor(dc, Shadow(active ? kCurrentShadowAlpha : kShadowAlpha));
    DrawTextW(dc, title.c_str(), int(title.size()), &shadow, format);
    SetTextColor(dc, kNameColours[n]);
    DrawTextW(dc, title.c_str(), int(title.size()), &name, format);
    // The DC is the caller's, and TitleFont_ must not stay selected in it.
    if (old) SelectObject(dc, old);
  }
}
