/*
 * Checks the account fields and holds back the resulting messages until a balloon can show them. A
 * rule stops at the first breach, so the order of its tests decides which message the user sees.
 * BalloonTips stores a refusal when an edit loses the focus and shows it when a different edit
 * gains it; ControlText supplies the texts to check.
 */
#include "AccountInputRules.h"

#include "core_library/TextTranslation.h"
#include "platform/user/edit_listbox.h"

namespace bookmark_dialogs {

namespace {

#define TR(text) TranslateText(text, "NewOnlineAccountDialog.cpp", __LINE__)

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsNameCharacter(char16_t c) { return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_'; }

// The character at `at`, with its partner when it is the first half of a surrogate pair.
std::u16string CharacterAt(const std::u16string& text, std::size_t at) {
  // The test for at + 1 comes before text[at + 1] is read, so a lone first half at the end of the
  // text is returned by itself.
  const bool pair = text[at] >= 0xD800 && text[at] <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
                    text[at + 1] <= 0xDFFF;
  return text.substr(at, pair ? 2 : 1);
}

// The white space of regular expressions' "\s".
bool IsSpace(char16_t c) {
  if ((c >= 0x09 && c <= 0x0D) || c == u' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)) return true;
  return c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

}  // namespace

std::u16string CheckUserName(const std::u16string& text) {
  if (text.empty()) return {};
  if (text.size() < 4 || text.size() > 32) return TR(u"ユーザー名は 4～32 文字以内で入力してください。");
  // This must run before the next loop: afterwards the characters are known to be ASCII, so the
  // refused one can be appended as a single unit.
  for (char16_t c : text)
    if (c < 0x01 || c > 0x7E) return TR(u"ユーザー名には全角文字は使えません。");
  for (std::size_t at = 0; at < text.size(); ++at)
    if (!IsNameCharacter(text[at])) return std::u16string(TR(u"ユーザー名には次の文字は使えません。: ")) + text[at];
  if (!IsAsciiLetter(text[0])) return TR(u"ユーザー名の最初の文字は英字を使用してください。");
  return {};
}

std::u16string CheckPassword(const std::u16string& text) {
  if (text.empty()) return {};
  if (text.size() < 4 || text.size() > 32) return TR(u"パスワードは 4～32 文字以内で入力してください。");
  // The range leaves out the space as well as control and non-ASCII characters. CharacterAt keeps
  // an emoji whole in the message instead of showing half of it.
  for (std::size_t at = 0; at < text.size(); ++at)
    if (text[at] < u'!' || text[at] > u'~')
      return std::u16string(TR(u"パスワードには次の文字は使えません。: ")) + CharacterAt(text, at);
  return {};
}

// Something without white space, an at sign, then something without white space or at signs.
std::u16string CheckMailAddress(const std::u16string& text) {
  if (text.empty()) return {};
  bool spaced = false;
  for (char16_t c : text) spaced = spaced || IsSpace(c);
  // The last at sign counts: "a@b@c" splits at 3 and passes, while "a@" and "@b" are refused for
  // an empty side.
  const std::size_t at = text.rfind(u'@');
  if (spaced || at == std::u16string::npos || at == 0 || at + 1 == text.size())
    return TR(u"メールアドレスを正しい形式で入力してください。");
  return {};
}

void BalloonTips::OnLeave(HWND edit, int id, const std::u16string& message) {
  // The first refusal waits until it is shown; a later one does not replace it.
  if (pendingText_.empty() && !message.empty()) {
    pendingEdit_ = edit;
    pendingText_ = message;
  }
  lastEditId_ = id;
}

void BalloonTips::OnEnter(int id) {
  // Coming back to the edit that was left last, for example from a button, shows nothing and keeps
  // the refusal waiting.
  if (id == lastEditId_) return;
  lastEditId_ = id;
  if (!pendingEdit_ || pendingText_.empty()) return;
  EDITBALLOONTIP tip{sizeof(EDITBALLOONTIP), u"", pendingText_.c_str(), 0 /* TTI_NONE */};
  // The tip points into pendingText_, so that text may be cleared only after this synchronous
  // send.
  SendMessageW(pendingEdit_, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip));
  lastShown_ = pendingText_;
  pendingEdit_ = nullptr;
  pendingText_.clear();
}

std::u16string ControlText(HWND dialog, int id) {
  const HWND control = GetDlgItem(dialog, id);
  std::u16string text(std::size_t(GetWindowTextLengthW(control)) + 1, u'\0');
  // The buffer has one unit more for the terminating null; the resize then cuts it to the length
  // really copied. A missing control gives the empty text.
  text.resize(std::size_t(GetWindowTextW(control, text.data(), int(text.size()))));
  return text;
}

}  // namespace bookmark_dialogs
