#include "DialogButtons.h"

#include <string>

#include "SkinImages.h"
#include "core_library/MenuFont.h"
#include "core_library/ScreenDpi.h"
#include "platform/gdi.h"

namespace bookmark_dialogs {

void DrawDialogButton(const DRAWITEMSTRUCT& draw, bool leftAligned, HIMAGELIST images, int image) {
  const bool pressed = draw.itemState & ODS_SELECTED;
  const bool disabled = draw.itemState & ODS_DISABLED;
  RECT frame = draw.rcItem;
  DrawFrameControl(draw.hDC, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  RECT content = draw.rcItem;
  InflateRect(&content, -2, -2);
  if (pressed) OffsetRect(&content, 1, 1);
  if (draw.itemState & ODS_FOCUS) {
    RECT focus = draw.rcItem;
    InflateRect(&focus, -4, -4);
    DrawFocusRect(draw.hDC, &focus);
  }
  std::u16string text(std::size_t(GetWindowTextLengthW(draw.hwndItem)) + 1, u'\0');
  text.resize(std::size_t(GetWindowTextW(draw.hwndItem, text.data(), int(text.size()))));
  HFONT font = CreateMenuFont(false, false, false);
  HGDIOBJ previous = SelectObject(draw.hDC, font);
  SetBkMode(draw.hDC, TRANSPARENT);
  UINT format = DT_SINGLELINE | DT_VCENTER | (leftAligned ? DT_LEFT : DT_CENTER);
  if (leftAligned && images && image >= 0) {
    int width = 0, height = 0;
    ImageList_GetIconSize(images, &width, &height);
    ImageList_Draw(images, image, draw.hDC, content.left, content.top + (content.bottom - content.top - height) / 2,
                   ILD_TRANSPARENT);
  }
  if (leftAligned) content.left += ScaleByDpi(20);
  if (disabled) {
    RECT raised = content;
    OffsetRect(&raised, 1, 1);
    SetTextColor(draw.hDC, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextW(draw.hDC, text.c_str(), -1, &raised, format);
    SetTextColor(draw.hDC, GetSysColor(COLOR_GRAYTEXT));
  } else {
    SetTextColor(draw.hDC, RGB(0, 0, 0));
  }
  DrawTextW(draw.hDC, text.c_str(), -1, &content, format);
  SelectObject(draw.hDC, previous);
  DeleteObject(font);
}

int LeftAlignedButtonWidth(HWND button) {
  std::u16string text(std::size_t(GetWindowTextLengthW(button)) + 1, u'\0');
  text.resize(std::size_t(GetWindowTextW(button, text.data(), int(text.size()))));
  HDC dc = GetDC(button);
  HFONT font = CreateMenuFont(false, false, false);
  HGDIOBJ previous = SelectObject(dc, font);
  RECT measured{};
  DrawTextW(dc, text.c_str(), -1, &measured, DT_SINGLELINE | DT_CALCRECT);
  SelectObject(dc, previous);
  DeleteObject(font);
  ReleaseDC(button, dc);
  // The frame's 2 px on either side, the image's room before the caption and as much after it
  // as the focus rectangle keeps off the frame.
  return 2 + ScaleByDpi(20) + (measured.right - measured.left) + ScaleByDpi(4) + 2;
}

void FitLeftAlignedButtonToCaption(HWND button) {
  if (!button) return;
  RECT rect{};
  GetWindowRect(button, &rect);
  MapWindowPoints(nullptr, GetParent(button), reinterpret_cast<POINT*>(&rect), 2);
  const int needed = LeftAlignedButtonWidth(button);
  if (rect.right - rect.left >= needed) return;
  MoveWindow(button, rect.right - needed, rect.top, needed, rect.bottom - rect.top, TRUE);
}

void DrawLabelListRow(const DRAWITEMSTRUCT& draw, const LabelRow& row, HIMAGELIST images, int firstColour) {
  RECT area = draw.rcItem;
  FillRect(draw.hDC, &area, GetSysColorBrush(COLOR_WINDOW));
  if (draw.itemState & ODS_FOCUS) DrawFocusRect(draw.hDC, &area);
  InflateRect(&area, -2, -2);
  SetBkMode(draw.hDC, TRANSPARENT);
  if (!row.header) {
    RECT box{draw.rcItem.left + 2, draw.rcItem.top, draw.rcItem.left + 18, draw.rcItem.bottom};
    DrawFrameControl(draw.hDC, &box, DFC_BUTTON, DFCS_BUTTONCHECK | ((draw.itemState & ODS_SELECTED) ? DFCS_CHECKED : 0));
    // A colour outside the twenty draws no image; its place stays empty, so that the names line up.
    if (const int image = LabelColourImage(firstColour, row.color); images && image >= 0)
      ImageList_Draw(images, image, draw.hDC, draw.rcItem.left + 20, draw.rcItem.top, ILD_TRANSPARENT);
    area.left = draw.rcItem.left + 38;
  }
  SetTextColor(draw.hDC, row.header ? RGB(128, 128, 128) : RGB(0, 0, 0));
  DrawTextW(draw.hDC, row.text.c_str(), -1, &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void MeasureLabelListRow(MEASUREITEMSTRUCT& measure) {
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  DeleteDC(dc);
  measure.itemHeight = UINT(metrics.tmHeight);
}

}  // namespace bookmark_dialogs
