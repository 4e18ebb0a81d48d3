#include "core_library/MessageBoxCaptions.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "platform/gdi.h"

namespace {

constexpr struct {
  const char16_t* key;
  int id;
} kButtonCaptions[] = {
    {u"app.msgbox.ok", IDOK},          {u"app.msgbox.cancel", IDCANCEL},       {u"app.msgbox.abort", IDABORT},
    {u"app.msgbox.retry", IDRETRY},    {u"app.msgbox.ignore", IDIGNORE},       {u"app.msgbox.yes", IDYES},
    {u"app.msgbox.no", IDNO},          {u"app.msgbox.close", IDCLOSE},         {u"app.msgbox.help", IDHELP},
    {u"app.msgbox.tryagain", IDTRYAGAIN}, {u"app.msgbox.continue", IDCONTINUE},
};
constexpr const char16_t* kChangeKey = u"app.msgbox.change";
constexpr const char16_t* kSizeTextKey = u"app.msgbox.button.size.text";
// The static control that carries the box's message text.
constexpr int kMessageTextId = 0xFFFF;

struct RelabelledButton {
  HWND button;
  RECT rect;  // screen coordinates
};

void MoveWithinBox(HWND box, HWND child, const RECT& screen) {
  POINT corners[2] = {{screen.left, screen.top}, {screen.right, screen.bottom}};
  ::MapWindowPoints(nullptr, box, corners, 2);
  ::MoveWindow(child, corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y, TRUE);
}

// Room beside a caption on either side: the button's raised edge, the default button's frame and
// the focus rectangle drawn inside them.
constexpr int kCaptionMargin = 8;

// The width a button needs to show its caption whole: measured as the button draws it, in its
// own font and without the "&" that marks the mnemonic, with room for the edges.
int CaptionWidth(HDC dc, HWND button, const WCHAR* text, int length) {
  if (length <= 0) return 0;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageW(button, WM_GETFONT, 0, 0));
  if (!font) font = ::GetStockObject(DEFAULT_GUI_FONT);
  HGDIOBJ previous = ::SelectObject(dc, font);
  RECT measured{};
  ::DrawTextW(dc, text, length, &measured, DT_SINGLELINE | DT_CALCRECT);
  ::SelectObject(dc, previous);
  return measured.right - measured.left + 2 * kCaptionMargin;
}

// Widens each button to its text from the rightmost one on; the growth of a button moves every
// button to its left by as much, so the row never overlaps. When that leaves the left margin
// smaller than the right one, the box grows by the difference (the odd pixel to the left) and
// its controls move right by it, so the row ends with equal margins.
// A sample text (null when none was asked for) takes the place of each caption in that
// measure, so that the row keeps one width; a button still grows to its own caption as it
// draws it, which a shorter sample, as a translated one can be, would cut.
void LayOutButtons(HWND box, std::vector<RelabelledButton> buttons, const CStringW* sizeText) {
  std::sort(buttons.begin(), buttons.end(),
            [](const RelabelledButton& a, const RelabelledButton& b) { return a.rect.left > b.rect.left; });
  HDC dc = ::GetDC(box);
  int shift = 0;
  int smallestLeft = 0, largestRight = 0;
  bool first = true;
  for (const RelabelledButton& entry : buttons) {
    WCHAR own[257] = {};
    const int length = ::GetWindowTextW(entry.button, own, 257);
    SIZE extent{};
    if (sizeText)
      ::GetTextExtentPoint32W(dc, sizeText->GetString(), sizeText->GetLength(), &extent);
    else
      ::GetTextExtentPoint32W(dc, own, length, &extent);
    const int needed = std::max<int>(extent.cx, CaptionWidth(dc, entry.button, own, length));
    RECT moved = entry.rect;
    moved.left += shift;
    moved.right += shift;
    const int width = entry.rect.right - entry.rect.left;
    if (width < needed) {
      moved.left = moved.right - needed;
      shift -= needed - width;
    }
    MoveWithinBox(box, entry.button, moved);
    smallestLeft = first ? moved.left : std::min<int>(smallestLeft, moved.left);
    largestRight = first ? moved.right : std::max<int>(largestRight, moved.right);
    first = false;
  }
  RECT frame{};
  ::GetWindowRect(box, &frame);
  const int rightMargin = frame.right - largestRight;
  const int leftMargin = smallestLeft - frame.left;
  if (rightMargin > leftMargin) {
    const int d = rightMargin - leftMargin;
    const int h = d / 2;
    const int left = frame.left - (d - h), right = frame.right + h;
    ::MoveWindow(box, left, frame.top, right - left, frame.bottom - frame.top, TRUE);
    std::vector<HWND> children;
    ::EnumChildWindows(
        box,
        [](HWND child, LPARAM list) -> BOOL {
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
      if (::GetDlgCtrlID(child) == kMessageTextId) continue;
      RECT r{};
      ::GetWindowRect(child, &r);
      r.left += d;
      r.right += d;
      MoveWithinBox(box, child, r);
    }
  }
  ::ReleaseDC(box, dc);
}

}  // namespace

void CentreMessageBoxOverOwner(HWND box) {
  HWND owner = ::GetWindow(box, GW_OWNER);
  if (!owner) return;
  RECT o{}, b{};
  ::GetWindowRect(owner, &o);
  ::GetWindowRect(box, &b);
  const int x = o.left + (o.right - o.left) / 2 - (b.right - b.left) / 2;
  const int y = o.top + (o.bottom - o.top) / 2 - (b.bottom - b.top) / 2;
  ::SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ApplyRequestedButtonCaptions(HWND box) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  // Exactly "true": a request is made by code, never typed, so any other text is no request.
  if (FindSettingText(properties.Get(), kChangeKey) != u"true") return;
  properties->RemoveValue(kChangeKey);
  const std::optional<std::u16string> size = FindSettingText(properties.Get(), kSizeTextKey);
  if (size) properties->RemoveValue(kSizeTextKey);
  const CStringW sizeText = size ? CStringW(size->c_str(), int(size->size())) : CStringW();
  std::vector<RelabelledButton> relabelled;
  for (const auto& caption : kButtonCaptions) {
    const std::optional<std::u16string> text = FindSettingText(properties.Get(), caption.key);
    if (!text) continue;
    if (HWND button = ::GetDlgItem(box, caption.id)) {
      ::SetWindowTextW(button, text->c_str());
      RECT rect{};
      ::GetWindowRect(button, &rect);
      relabelled.push_back({button, rect});
    }
    properties->RemoveValue(caption.key);
  }
  if (!relabelled.empty()) LayOutButtons(box, std::move(relabelled), size ? &sizeText : nullptr);
}

void DiscardButtonCaptionRequests() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  for (const char16_t* key : {kChangeKey, kSizeTextKey}) {
    if (FindSettingText(properties.Get(), key)) properties->RemoveValue(key);
  }
  for (const auto& caption : kButtonCaptions) {
    if (FindSettingText(properties.Get(), caption.key)) properties->RemoveValue(caption.key);
  }
}
