// How the suggestion window lays itself out, paints its groups and finds the row under a point.
#include "SuggestWindow.h"

#include "core_library/DibImage.h"
#include "core_library/ScreenDpi.h"
#include "core_library/TextTranslation.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

constexpr COLORREF kTitleColor = RGB(109, 109, 109);
constexpr COLORREF kMatchColor = RGB(36, 111, 209);
constexpr COLORREF kHoverFill = RGB(212, 208, 200);
constexpr COLORREF kSelectionFill = RGB(10, 36, 106);
constexpr int kGroupGap = 5;

std::u16string Lower(const std::u16string& text) {
  std::u16string lower = text;
  for (char16_t& c : lower) c = tw::WideToLower(c);
  return lower;
}

int PieceWidth(HDC dc, const char16_t* text, int length) {
  SIZE size{};
  if (length > 0) GetTextExtentPoint32W(dc, text, length, &size);
  return size.cx;
}

}  // namespace

std::array<bool, SuggestWindow::kGroups> SuggestWindow::TitlesShown() const {
  const bool all = mode_ == u"all";
  std::array<bool, kGroups> shown{};
  bool above = !rows_[0].empty() || all;
  for (int group = 1; group < kGroups; ++group) {
    if (!rows_[std::size_t(group)].empty()) {
      shown[std::size_t(group)] = above;
      above = true;
    } else if (group == 2 && mode_ == u"search") {
      above = true;
    }
  }
  return shown;
}

void SuggestWindow::UpdateLayout() {
  int height = 0;
  for (const auto& group : rows_)
    if (!group.empty()) height += (int(group.size()) + 1) * rowHeight_ + kGroupGap;
  if (height != 0) {
    height += 2;
    // The mode's first group is drawn without its title.
    if (!rows_[mode_ == u"all" ? 0 : 2].empty()) height -= rowHeight_;
  }
  MoveWindow(Window(), x_, y_, width_, height, TRUE);
}

SuggestWindow::Place SuggestWindow::HitTest(POINT screen) const {
  if (!Window()) return kNowhere;
  POINT point = screen;
  ScreenToClient(Window(), &point);
  RECT client{};
  GetClientRect(Window(), &client);
  if (point.x < client.left || point.x >= client.right) return kNowhere;
  const auto titles = TitlesShown();
  int y = 0;
  for (int group = 0; group < kGroups; ++group) {
    const auto& rows = rows_[std::size_t(group)];
    if (rows.empty()) continue;
    if (titles[std::size_t(group)]) y += rowHeight_;
    for (std::size_t i = 0; i < rows.size(); ++i, y += rowHeight_)
      if (point.y >= y && point.y < y + rowHeight_) return {int(i), group};
    y += kGroupGap;
  }
  return kNowhere;
}

void SuggestWindow::Paint(HDC dc, const RECT& client) {
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &client, white);
  DeleteObject(white);
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  const auto titles = TitlesShown();
  int y = 0;
  for (int group = 0; group < kGroups; ++group)
    if (!rows_[std::size_t(group)].empty()) DrawGroup(dc, client, group, titles[std::size_t(group)], &y);
  SelectObject(dc, oldFont);
}

void SuggestWindow::DrawGroup(HDC dc, const RECT& client, int group, bool title, int* y) {
  static const struct {
    const char16_t* text;
    int line;
  } kTitles[kGroups] = {{u"アドレス入力履歴", 204}, {u"履歴", 213}, {u"検索キーワード入力履歴", 219}, {u"検索候補", 228}};
  const bool all = mode_ == u"all";
  if (title) {
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(229, 229, 229));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, 2, *y, nullptr);
    LineTo(dc, client.right, *y);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    const char16_t* text = group == kWebGroup && !all ? u"候補" : kTitles[group].text;
    RECT area{10, *y + 2, client.right, *y + rowHeight_ + 2};
    SetTextColor(dc, kTitleColor);
    DrawTextW(dc, TranslateText(text, "SuggestWindow", kTitles[group].line), -1, &area,
              DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    *y += rowHeight_;
  }
  const auto& rows = rows_[std::size_t(group)];
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SuggestRow& row = rows[i];
    const RECT box{client.left + 2, *y, client.right - 2, *y + rowHeight_};
    int textX = client.left + (all || title ? 22 : 5), textRight = client.right - 5;
    const int rowTop = *y + 2, rowBottom = *y + rowHeight_;
    COLORREF color = RGB(0, 0, 0);
    if (hover_ == Place{int(i), group}) {
      HBRUSH fill = CreateSolidBrush(kHoverFill);
      FillRect(dc, &box, fill);
      DeleteObject(fill);
    } else if (selection_ == Place{int(i), group}) {
      HBRUSH fill = CreateSolidBrush(kSelectionFill);
      FillRect(dc, &box, fill);
      DeleteObject(fill);
      color = RGB(255, 255, 255);
    }
    if (all && !row.icon.empty()) {
      DibImage icon;
      if (SUCCEEDED(icon.LoadFileDirect(row.icon.c_str())))
        AlphaBlend(dc, textX, rowTop + (rowBottom - rowTop - 16) / 2 - 1, 16, 16, icon.dc, 0, 0, icon.width,
                   icon.height, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
      textX += 20;
    }
    if (!row.name.empty()) {
      const int middle = (textX + textRight) / 2;
      DrawItemText(dc, row.name, RECT{textX, rowTop, middle - 5, rowBottom}, color);
      textX = middle;
      textRight -= 5;
    }
    DrawItemText(dc, row.uri, RECT{textX, rowTop, textRight, rowBottom}, color);
    *y += rowHeight_;
  }
  *y += kGroupGap;
}

void SuggestWindow::DrawItemText(HDC dc, const std::u16string& text, RECT box, COLORREF color) const {
  const std::u16string lower = Lower(text), keyword = Lower(keyword_);
  std::u16string shown = text;
  bool cut = false;
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  if (PieceWidth(dc, text.c_str(), int(text.size())) > box.right - box.left) {
    // Cut so that "..." still fits after the longest part that does.
    box.right -= PieceWidth(dc, u"...", 3);
    int width = 0;
    std::size_t keep = 0;
    while (keep < text.size()) {
      const int next = width + PieceWidth(dc, text.c_str() + keep, 1);
      if (next >= box.right - box.left) break;
      width = next;
      ++keep;
    }
    shown.resize(keep);
    cut = true;
  }
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
  auto piece = [&](std::size_t from, std::size_t to, COLORREF pieceColor) {
    if (from >= to) return;
    SetTextColor(dc, pieceColor);
    RECT area = box;
    DrawTextW(dc, shown.c_str() + from, int(to - from), &area, format);
    box.left += PieceWidth(dc, shown.c_str() + from, int(to - from));
  };
  std::size_t at = 0;
  while (!keyword.empty() && at < shown.size()) {
    const std::size_t match = lower.find(keyword, at);
    if (match == std::u16string::npos || match >= shown.size()) break;
    piece(at, match, color);
    piece(match, std::min(match + keyword.size(), shown.size()), kMatchColor);
    at = match + keyword.size();
  }
  piece(std::min(at, shown.size()), shown.size(), color);
  RestoreDC(dc, saved);
  if (cut) {
    SetTextColor(dc, color);
    RECT area{box.left, box.top, box.left + PieceWidth(dc, u"...", 3) + 2, box.bottom};
    DrawTextW(dc, u"...", 3, &area, format | DT_NOCLIP);
  }
}

}  // namespace portal_field
