// The X display's input method: where the server offers one that composes in the callback style
// (XIM's pre-edit callbacks, as ibus and fcitx do), each top-level window gets an input context
// when it first takes the keyboard; the pre-edit the method draws and the text it commits become
// the input-method messages of the window that has the keyboard (tw::XimPreedit, on that
// window's thread). Without such a method, or in a locale that is not UTF-8, keys go as before.
// The contexts live on the display thread, which alone touches them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/user.h"
#include "platform/user/imm.h"
#include "platform/utf16.h"
#include "user/display/Display.h"
#include "user/display/X11Display.h"

namespace tw::user::x11 {
namespace {

struct Context {
  XIC ic = nullptr;
  HWND top = nullptr;
  // The callbacks the context was made with, kept as long as it, whether or not Xlib copied them.
  XICCallback start{};
  XIMCallback done{}, draw{}, caret{};
  // Kept alive by the tasks on the window's thread that still use it.
  std::shared_ptr<tw::XimPreedit> preedit = std::make_shared<tw::XimPreedit>();
};

struct InputMethod {
  XIM im = nullptr;
  XIMStyle style = 0;
  XIMCallback destroyed{};
  std::map<::Window, std::unique_ptr<Context>> contexts;
};

InputMethod& Method() {  // display thread only
  static auto* method = new InputMethod;
  return *method;
}

// The text the method drew, as code points: multi-byte text is UTF-8 (the locale's, checked at
// the start), wide text is UTF-32 as Linux's wchar_t.
std::u32string DrawnText(const XIMText* text) {
  std::u32string out;
  if (!text || text->length == 0) return out;
  if (text->encoding_is_wchar) {
    if (!text->string.wide_char) return out;
    for (unsigned short i = 0; i < text->length; ++i) out += char32_t(text->string.wide_char[i]);
    return out;
  }
  if (!text->string.multi_byte) return out;
  const std::u16string wide = tw::Utf8ToUtf16(text->string.multi_byte);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      out += char32_t(0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
      ++i;
    } else {
      out += char32_t(c);
    }
  }
  return out;
}

// Runs the step with the window that has the keyboard in the context's top-level window.
template <class Step>
void OnFocusedWindow(const Context& context, Step step) {
  const HWND top = context.top;
  display::RunOnWindowThread(top, [top, preedit = context.preedit, step] {
    HWND focused = GetFocus();
    if (!focused || GetAncestor(focused, GA_ROOT) != top) focused = top;
    if (IsWindow(focused)) step(*preedit, focused);
  });
}

int PreeditStart(XIC, XPointer, XPointer) { return -1; }  // no limit on the pre-edit's length

// Xlib's callback type names the method where the context is passed; neither is read.
void PreeditDone(XIM, XPointer client, XPointer) {
  OnFocusedWindow(*reinterpret_cast<Context*>(client), [](tw::XimPreedit& preedit, HWND window) { preedit.Done(window); });
}

void PreeditDraw(XIM, XPointer client, XPointer data) {
  const auto* draw = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(data);
  if (!draw) return;
  const int caret = draw->caret, first = draw->chg_first, length = draw->chg_length;
  OnFocusedWindow(*reinterpret_cast<Context*>(client),
                  [caret, first, length, text = DrawnText(draw->text)](tw::XimPreedit& preedit, HWND window) {
                    preedit.Draw(window, caret, first, length, text);
                  });
}

void PreeditCaret(XIM, XPointer client, XPointer data) {
  auto* move = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(data);
  if (!move) return;
  int position = 0, step = 0;
  constexpr int kFar = 1 << 20;  // past either end, held to the text
  switch (move->direction) {
    case XIMForwardChar: step = 1; break;
    case XIMBackwardChar: step = -1; break;
    case XIMLineStart: step = -kFar; break;
    case XIMLineEnd: step = kFar; break;
    case XIMAbsolutePosition: position = move->position; break;
    default: return;  // words and lines of a one-line pre-edit: the caret stays
  }
  OnFocusedWindow(*reinterpret_cast<Context*>(client),
                  [position, step](tw::XimPreedit& preedit, HWND window) { preedit.Caret(window, position, step); });
}

// The method's server went away: its contexts went with it.
void MethodDestroyed(XIM, XPointer, XPointer) {
  InputMethod& m = Method();
  m.im = nullptr;
  m.contexts.clear();
}

Context* ContextOf(::Window xwindow) {
  InputMethod& m = Method();
  const auto found = m.contexts.find(xwindow);
  return found == m.contexts.end() ? nullptr : found->second.get();
}

// The window's context, made when it first takes the keyboard; the window then also hears what
// the method filters from its events.
Context* EnsureContext(::Display* d, ::Window xwindow) {
  InputMethod& m = Method();
  if (!m.im) return nullptr;
  if (Context* known = ContextOf(xwindow)) return known;
  const HWND top = WindowOfX(xwindow);
  if (!top) return nullptr;
  auto context = std::make_unique<Context>();
  context->top = top;
  const XPointer client = reinterpret_cast<XPointer>(context.get());
  context->start = XICCallback{client, &PreeditStart};
  context->done = XIMCallback{client, &PreeditDone};
  context->draw = XIMCallback{client, &PreeditDraw};
  context->caret = XIMCallback{client, &PreeditCaret};
  XVaNestedList preedit =
      XVaCreateNestedList(0, XNPreeditStartCallback, &context->start, XNPreeditDoneCallback, &context->done,
                          XNPreeditDrawCallback, &context->draw, XNPreeditCaretCallback, &context->caret, nullptr);
  context->ic = XCreateIC(m.im, XNInputStyle, m.style, XNClientWindow, xwindow, XNFocusWindow, xwindow, XNPreeditAttributes,
                          preedit, nullptr);
  XFree(preedit);
  if (!context->ic) return nullptr;
  unsigned long filtered = 0;
  XWindowAttributes attributes{};
  if (!XGetICValues(context->ic, XNFilterEvents, &filtered, nullptr) && filtered &&
      XGetWindowAttributes(d, xwindow, &attributes))
    XSelectInput(d, xwindow, attributes.your_event_mask | long(filtered));
  Context* made = context.get();
  m.contexts[xwindow] = std::move(context);
  return made;
}

// The method sees every event first; a key it commits text with goes to the window as that text.
bool HandleInputMethodEvent(XEvent& event) {
  InputMethod& m = Method();
  if (!m.im) return false;
  if (XFilterEvent(&event, None)) return true;
  switch (event.type) {
    case FocusIn:
      if (Context* context = EnsureContext(event.xfocus.display, event.xfocus.window)) XSetICFocus(context->ic);
      return false;
    case FocusOut:
      if (Context* context = ContextOf(event.xfocus.window)) XUnsetICFocus(context->ic);
      return false;
    case DestroyNotify:
      if (Context* context = ContextOf(event.xdestroywindow.window)) {
        XDestroyIC(context->ic);
        m.contexts.erase(event.xdestroywindow.window);
      }
      return false;
    case KeyPress: {
      Context* context = ContextOf(event.xkey.window);
      if (!context) return false;
      char buffer[256] = {};
      KeySym sym = 0;
      Status status = 0;
      int length = Xutf8LookupString(context->ic, &event.xkey, buffer, int(sizeof buffer) - 1, &sym, &status);
      std::string committed;
      if (status == XBufferOverflow && length > 0) {
        committed.resize(std::size_t(length));
        length = Xutf8LookupString(context->ic, &event.xkey, committed.data(), length, &sym, &status);
        committed.resize(std::size_t(std::max(length, 0)));
      } else if (length > 0) {
        committed.assign(buffer, std::size_t(length));
      }
      // Text without a key of its own is what the method committed; a key with its character
      // goes the ordinary way.
      if (status != XLookupChars || committed.empty()) return false;
      OnFocusedWindow(*context, [text = tw::Utf8ToUtf16(committed)](tw::XimPreedit& preedit, HWND window) {
        preedit.Commit(window, text);
      });
      return true;
    }
    default: return false;
  }
}

// The characters' locale of the environment, where the server gives UTF-8 pre-edits in it; the
// answer is the locale before, to go back to when no input method comes of it.
std::optional<std::string> TakeUtf8Locale() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string before = current ? current : "C";
  if (std::setlocale(LC_CTYPE, "") && XSupportsLocale() && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return before;
  std::setlocale(LC_CTYPE, before.c_str());
  return std::nullopt;
}

}  // namespace

void StartInputMethod(::Display* d) {
  if (!d) return;
  const std::optional<std::string> before = TakeUtf8Locale();
  if (!before) return;
  XIM im = XSetLocaleModifiers("") ? XOpenIM(d, nullptr, nullptr, nullptr) : nullptr;
  XIMStyles* styles = nullptr;
  bool callbacks = false;
  if (im && !XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) && styles) {
    for (unsigned short i = 0; i < styles->count_styles; ++i)
      if (styles->supported_styles[i] == (XIMPreeditCallbacks | XIMStatusNothing)) callbacks = true;
    XFree(styles);
  }
  if (!callbacks) {
    // Xlib's own method composes nothing the windows would see: everything stays as it was.
    if (im) XCloseIM(im);
    std::setlocale(LC_CTYPE, before->c_str());
    return;
  }
  InputMethod& m = Method();
  m.destroyed = XIMCallback{nullptr, &MethodDestroyed};
  XSetIMValues(im, XNDestroyCallback, &m.destroyed, nullptr);
  m.im = im;
  m.style = XIMPreeditCallbacks | XIMStatusNothing;
  AddEventHandler(&HandleInputMethodEvent);
}

}  // namespace tw::user::x11
