#include "framework/ControlToolTip.h"

#include "platform/commctrl.h"
#include "platform/kernel.h"

TCustomControlToolTip::TCustomControlToolTip(HWND parent, INT maxWidth) : parent_(parent), maxWidth_(maxWidth) {
  items_.OwnsObject = true;
}

TCustomControlToolTip::~TCustomControlToolTip() {
  ClearTools();
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

HWND TCustomControlToolTip::Handle() {
  if (handle_) return handle_;
  handle_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, parent_, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (handle_ && maxWidth_ != 0) SendMessageW(handle_, TTM_SETMAXTIPWIDTH, 0, maxWidth_);
  return handle_;
}

// The record the tool-tip window takes in its older, shorter form.
TOOLINFOW TCustomControlToolTip::InfoOf(INT id, HWND window) const {
  TOOLINFOW info{};
  info.cbSize = UINT(TTTOOLINFOW_V2_SIZE);
  info.hwnd = window;
  info.uId = UINT_PTR(id);
  return info;
}

void TCustomControlToolTip::UpdateTool(INT id, const std::u16string& hintText, const RECT& rect, HWND window) {
  HWND owner = window ? window : (IsWindow(parent_) ? parent_ : nullptr);
  int index = -1;
  if (!items_.Find(id, index)) {
    auto* item = new TCustomControlToolTipItem(id);
    item->Handle = owner;
    item->ItemRect = rect;
    item->HintText = hintText;
    items_.Add(id, item);
    TOOLINFOW info = InfoOf(id, owner);
    info.uFlags = TTF_SUBCLASS;
    info.rect = rect;
    info.lpszText = const_cast<LPWSTR>(item->HintText.c_str());
    SendMessageW(Handle(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    return;
  }
  TCustomControlToolTipItem& item = *items_.Objects(index);
  item.Handle = owner;
  const bool textChanged = item.HintText != hintText, rectChanged = item.ItemRect.left != rect.left || item.ItemRect.top != rect.top ||
                                                             item.ItemRect.right != rect.right || item.ItemRect.bottom != rect.bottom;
  item.HintText = hintText;
  item.ItemRect = rect;
  // Changes address the tool by the parent window, under which tools are added.
  if (textChanged) {
    TOOLINFOW info = InfoOf(id, parent_);
    info.lpszText = const_cast<LPWSTR>(item.HintText.c_str());
    SendMessageW(Handle(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  }
  if (rectChanged) {
    TOOLINFOW info = InfoOf(id, parent_);
    info.rect = rect;
    SendMessageW(Handle(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
  }
}

int TCustomControlToolTip::FindTool(INT id) const {
  int index = -1;
  return items_.Find(id, index) ? index : -1;
}

void TCustomControlToolTip::DeleteTool(INT id) { DeleteToolFromIndex(FindTool(id)); }

void TCustomControlToolTip::DeleteToolFromIndex(int index) {
  if (index < 0 || index >= items_.Count()) return;
  TOOLINFOW info = InfoOf(items_.Items(index), parent_);
  if (handle_) SendMessageW(handle_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  items_.Delete(index);
}

void TCustomControlToolTip::ClearTools() {
  for (int index = items_.Count() - 1; index >= 0; --index) DeleteToolFromIndex(index);
  items_.Clear();
}

void TCustomControlToolTip::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (!active) SendMessageW(Handle(), TTM_POP, 0, 0);
  SendMessageW(Handle(), TTM_ACTIVATE, active ? TRUE : FALSE, 0);
}

void TCustomControlToolTip::DeActivate() {
  SendMessageW(Handle(), TTM_POP, 0, 0);
  SendMessageW(Handle(), TTM_ACTIVATE, FALSE, 0);
}
