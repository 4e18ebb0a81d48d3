#include "PageClipboard.h"

#include <json/json.h>

#include <cstring>
#include <memory>

#include "platform/com/stream.h"
#include "platform/utf16.h"

namespace engine_standin {

// The listener of the window's capture phase runs before any of the page's; the one it adds for
// the same event runs after every handler of the page, so it sees whether the page took the
// copy over and what it put in its place. A password field's text never leaves the page.
const char* const kClipboardWatch = R"JS((() => {
  const selected = () => {
    const field = document.activeElement;
    if (field instanceof HTMLInputElement && field.type.toLowerCase() === 'password') return '';
    if ((field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) && field.selectionStart !== null) {
      return field.value.substring(field.selectionStart, field.selectionEnd);
    }
    return String(getSelection());
  };
  const watch = (type) => addEventListener(type, (first) => {
    addEventListener(type, (event) => {
      if (event !== first) return;
      const text = event.defaultPrevented ? (event.clipboardData ? event.clipboardData.getData('text/plain') : '') : selected();
      if (text) __tarnwickClipboard(JSON.stringify({type, text}));
    }, {once: true});
  }, true);
  watch('copy');
  watch('cut');
})())JS";

std::optional<std::u16string> ClipboardTextOf(const std::string& payload) {
  Json::Value call;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(payload.data(), payload.data() + payload.size(), &call, &errors) || !call.isObject()) return std::nullopt;
  const Json::Value& type = call["type"];
  const Json::Value& text = call["text"];
  if (!type.isString() || (type.asString() != "copy" && type.asString() != "cut") || !text.isString()) return std::nullopt;
  if (text.asString().empty()) return std::nullopt;
  return tw::Utf8ToUtf16(text.asString());
}

bool PutOnClipboard(HWND owner, const std::u16string& text) {
  if (!OpenClipboard(owner && IsWindow(owner) ? owner : nullptr)) return false;
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  bool put = false;
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* data = GlobalLock(block)) {
      std::memcpy(data, text.c_str(), bytes);
      GlobalUnlock(block);
      put = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    }
    if (!put) GlobalFree(block);
  }
  CloseClipboard();
  return put;
}

}  // namespace engine_standin
