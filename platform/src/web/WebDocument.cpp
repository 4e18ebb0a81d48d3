/*
 * Gives hosts and scripts the COM view of one loaded page: its elements, title, address, handlers
 * and a single command. Page data comes from page_, while scrolling, focus, navigation and caret
 * browsing go through control_, which may be null and is tested before each use. Element handlers
 * sit in elementHandlers_, filled through HandlersOf and run by FireElementEvent, which sets
 * currentEvent_ for GiveCurrentEvent to hand out meanwhile. TW_WEB_ON_OWNER_THREAD receives the
 * owner thread and a repeat of the call, so where it appears it has to stay ahead of any use of
 * the document's state.
 */
#include "web/WebDocument.h"

#include <cstring>

#include "platform/utf16.h"
#include "web/WebBrowserControl.h"
#include "web/WebElement.h"
#include "web/WebElementCollection.h"
#include "web/WebWindow.h"

namespace tw::web {

namespace {

// The host part of an address ("" for one without).
std::string HostOf(const std::string& url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  std::size_t start = scheme + 3;
  std::size_t end = url.find_first_of(":/?#", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// States other than the four named ones, READYSTATE_UNINITIALIZED among them, fall to the default,
// so the result is never null.
const char* ReadyStateText(READYSTATE state) {
  switch (state) {
    case READYSTATE_LOADING: return "loading";
    case READYSTATE_LOADED: return "loaded";
    case READYSTATE_INTERACTIVE: return "interactive";
    case READYSTATE_COMPLETE: return "complete";
    default: return "uninitialized";
  }
}

}  // namespace


// Changes made while no control is attached are kept but reported to nobody.
void WebDocument::ContentChanged() {
  if (control_) control_->DocumentContentChanged();
}

HRESULT WebDocument::QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT*) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, QueryStatus(group, count, commands, nullptr));
  // A null group, which stands for the standard commands, is refused as well: the one command
  // known here belongs to CGID_MSHTML.
  if (!group || *group != CGID_MSHTML) return OLECMDERR_E_UNKNOWNGROUP;
  // A null array is acceptable as long as the count is zero, because the loop then never touches
  // it.
  if (count && !commands) return E_POINTER;
  for (ULONG i = 0; i < count; ++i) {
    // Cleared first, so a command that is skipped below reads as not supported instead of keeping
    // what the caller left there.
    commands[i].cmdf = 0;
    if (commands[i].cmdID != IDM_CARETBROWSINGMODE || !control_) continue;
    // OLECMDF_LATCHED carries the on/off state, which a host can show as a check mark.
    commands[i].cmdf = OLECMDF_SUPPORTED | OLECMDF_ENABLED | (control_->CaretBrowsing() ? OLECMDF_LATCHED : 0);
  }
  return S_OK;
}

HRESULT WebDocument::Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, Exec(group, command, options, in, out));
  if (!group || *group != CGID_MSHTML) return OLECMDERR_E_UNKNOWNGROUP;
  if (command != IDM_CARETBROWSINGMODE) return OLECMDERR_E_NOTSUPPORTED;
  if (!control_) return OLECMDERR_E_DISABLED;
  // A plain toggle: the options and the input value are not looked at, so a caller that wants a
  // certain state has to read OLECMDF_LATCHED through QueryStatus first.
  control_->ToggleCaretBrowsing();
  return S_OK;
}

// Finds or creates the handler table of an element. The slots live behind a unique_ptr, so the
// returned reference survives a move of the map's entry, but not the replacement of the slots
// below.
HandlerSlots& WebDocument::HandlersOf(const litehtml::element::ptr& element) {
  ElementHandlers& entry = elementHandlers_[element.get()];
  // The key is a bare address, which a new element can receive after the old one is freed. The
  // weak pointer tells the two apart; without it the new element would inherit the dead one's
  // handlers.
  if (!entry.slots || entry.element.lock() != element) {
    entry.element = element;
    entry.slots = std::make_unique<HandlerSlots>();
  }
  return *entry.slots;
}

void WebDocument::FireElementEvent(const litehtml::element::ptr& target, const char* event, IHTMLEventObj* object) {
  // Held: a handler may let the page go.
  ComRef<WebDocument> self = ComRef<WebDocument>::Adopt((AddRef(), this));
  // Adopt takes over a reference without adding one, so this supplies it and the caller keeps its
  // own.
  object->AddRef();
  // The outer event is put aside because a handler may cause another event to fire; each level
  // puts back what it found when it ends.
  ComRef<IHTMLEventObj> previous = std::exchange(currentEvent_, ComRef<IHTMLEventObj>::Adopt(object));
  // The event bubbles from the target through its parents up to the root. The shared pointer keeps
  // the current element alive even if its handler removes it from the page. The document's own
  // handlers_ take no part in this walk.
  for (litehtml::element::ptr at = target; at; at = at->parent()) {
    auto found = elementHandlers_.find(at.get());
    // The same test for a reused address as in HandlersOf, but here a stale entry is passed over
    // and not replaced.
    if (found == elementHandlers_.end() || found->second.element.lock() != at) continue;
    VARIANT handler;
    found->second.slots->Get(event, &handler);
    if (handler.vt == VT_DISPATCH && handler.pdispVal) {
      DISPPARAMS none{};
      VARIANT result;
      VariantInit(&result);
      // The handler is called through its default member with no arguments and has to fetch the
      // event from GiveCurrentEvent. A failed call is ignored and its return value dropped, so
      // neither stops the bubbling.
      handler.pdispVal->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
      VariantClear(&result);
    }
    VariantClear(&handler);
    VARIANT_BOOL cancelled = VARIANT_FALSE;
    // Asked after the handler has run, since the handler is what sets it: a link that cancels the
    // event still gets its own call, but the table cell around it does not.
    if (SUCCEEDED(object->get_cancelBubble(&cancelled)) && cancelled) break;
  }
  currentEvent_ = std::move(previous);
}

HRESULT WebDocument::GiveCurrentEvent(IDispatch** event) const {
  if (!event) return E_POINTER;
  *event = nullptr;
  // Outside an event the answer is success with a null pointer, so callers have to test the
  // pointer too.
  if (!currentEvent_) return S_OK;
  return currentEvent_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(event));
}

SIZE WebDocument::ClientSize() const { return control_ ? control_->ClientSize() : SIZE{0, 0}; }
POINT WebDocument::ScrollPosition() const { return control_ ? POINT{control_->ScrollX(), control_->ScrollY()} : POINT{0, 0}; }
void WebDocument::ScrollWindowTo(int x, int y) {
  if (control_) control_->ScrollTo(x, y);
}

void WebDocument::Restyle(const litehtml::element::ptr& element) {
  if (!element) return;
  // As litehtml does for a change of media: the sheets' rules again, then the element's own
  // attributes and style on top of them.
  element->refresh_styles();
  element->parse_attributes();
  element->parse_styles();
  // Reported last, so the control finds the finished style.
  ContentChanged();
}

const std::string& WebDocument::Title() const {
  // The flag decides, not the text: a title set to the empty string stays empty and does not bring
  // the page's own title back.
  return titleSet_ || !page_.container ? title_ : page_.container->title();
}

HRESULT WebDocument::get_Script(IDispatch** script) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_Script(script));
  if (script) *script = nullptr;
  return E_NOTIMPL;
}

litehtml::element::ptr WebDocument::Body() const {
  litehtml::element::ptr root = page_.document ? page_.document->root() : nullptr;
  // Looks only at the root's direct children. A page without a body element gives the root itself,
  // and no page at all gives null.
  for (std::size_t i = 0; root && i < root->get_children_count(); ++i) {
    litehtml::element::ptr child = root->get_child(static_cast<int>(i));
    if (child && child->is_body()) return child;
  }
  return root;
}

HRESULT WebDocument::get_body(IHTMLElement** body) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_body(body));
  return WebElement::Give(this, Body(), body);
}
// The form control that has the focus, else the body (as when nothing in the page has it).
HRESULT WebDocument::get_activeElement(IHTMLElement** element) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_activeElement(element));
  litehtml::element::ptr focused = control_ ? control_->FocusedElement() : nullptr;
  // The control's focus may still be on an element of another document; such an element must not
  // be handed out as part of this one.
  if (focused && focused->get_document() == page_.document) return WebElement::Give(this, focused, element);
  return WebElement::Give(this, Body(), element);
}

HRESULT WebDocument::elementFromPoint(LONG x, LONG y, IHTMLElement** element) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, elementFromPoint(x, y, element));
  if (!element) return E_POINTER;
  *element = nullptr;
  litehtml::element::ptr root = page_.document ? page_.document->root() : nullptr;
  if (!root) return S_OK;
  // The point is in the window's client area; the page may be scrolled.
  const POINT scrolled = ScrollPosition();
  // litehtml wants both positions: the page's for normal content and the window's for content
  // fixed in place. With the page scrolled down by 300, the point (10, 20) is passed as (10, 320,
  // 10, 20).
  litehtml::element::ptr found = root->get_element_by_point(x + scrolled.x, y + scrolled.y, x, y);
  // Text is no element of its own: the point is in the element around it.
  while (found && (!found->get_tagName() || !*found->get_tagName())) found = found->parent();
  // A point that hits no element counts as the body.
  return WebElement::Give(this, found ? found : Body(), element);
}

// The page's elements in document order, all of them or its pictures.
HRESULT WebDocument::GiveElements(const char* tag, IHTMLElementCollection** out) {
  if (!out) return E_POINTER;
  litehtml::element::ptr root = page_.document ? page_.document->root() : nullptr;
  // A null tag asks for all elements. Detach below passes the reference on to the caller, who must
  // release it.
  auto made = WebElementCollection::Make(this, WebElementCollection::ElementsUnder(root, tag));
  *out = made ? made.Detach() : nullptr;
  return *out ? S_OK : E_OUTOFMEMORY;
}
HRESULT WebDocument::get_all(IHTMLElementCollection** all) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_all(all));
  return GiveElements(nullptr, all);
}
HRESULT WebDocument::get_images(IHTMLElementCollection** images) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_images(images));
  return GiveElements("img", images);
}

HRESULT WebDocument::get_parentWindow(IHTMLWindow2** window) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_parentWindow(window));
  if (!window) return E_POINTER;
  // Made anew on each call and not remembered here, so callers should not rely on getting the same
  // pointer twice.
  auto made = WebWindow::Make(this);
  *window = made ? made.Detach() : nullptr;
  return *window ? S_OK : E_OUTOFMEMORY;
}

HRESULT WebDocument::get_title(BSTR* title) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_title(title));
  return GiveText(Title(), title);
}
HRESULT WebDocument::put_title(BSTR title) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, put_title(title));
  title_ = TextOf(title);
  // From here on Title prefers this text to the one the page came with.
  titleSet_ = true;
  if (control_) control_->DocumentTitleChanged(title_);
  return S_OK;
}
HRESULT WebDocument::get_readyState(BSTR* state) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_readyState(state));
  return GiveText(ReadyStateText(readyState_), state);
}
HRESULT WebDocument::get_URL(BSTR* url) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_URL(url));
  return GiveText(page_.url, url);
}
HRESULT WebDocument::put_URL(BSTR url) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, put_URL(url));
  if (!url) return E_INVALIDARG;
  // Starts a navigation and leaves page_.url as it is, so get_URL still gives the present address
  // right after this call.
  return control_ ? control_->NavigateFromDocument(TextOf(url)) : E_FAIL;
}
HRESULT WebDocument::get_domain(BSTR* domain) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_domain(domain));
  return GiveText(HostOf(page_.url), domain);
}
HRESULT WebDocument::put_domain(BSTR domain) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, put_domain(domain));
  // Every assignment is refused, even one that repeats the current host.
  return E_ACCESSDENIED;
}
HRESULT WebDocument::get_protocol(BSTR* protocol) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_protocol(protocol));
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test. It is case-sensitive, and every other scheme gets the plain text.
  bool secure = page_.url.rfind("https:", 0) == 0;
  return GiveText(secure ? "HyperText Transfer Protocol with Privacy" : "HyperText Transfer Protocol", protocol);
}
HRESULT WebDocument::get_mimeType(BSTR* mimeType) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_mimeType(mimeType));
  // Parameters are cut off: in "text/html; charset=utf-8" the ';' is at 9, which leaves
  // "text/html" and so "HTML Document". Without a ';' the whole type is kept, and "text/plain"
  // comes back unchanged.
  std::string type = page_.contentType.substr(0, page_.contentType.find(';'));
  return GiveText(type == "text/html" || type.empty() ? "HTML Document" : type, mimeType);
}
HRESULT WebDocument::get_charset(BSTR* charset) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_charset(charset));
  // A constant, whatever charset the page's content type names.
  return GiveText("utf-8", charset);
}
HRESULT WebDocument::get_defaultCharset(BSTR* charset) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_defaultCharset(charset));
  return GiveText("utf-8", charset);
}
HRESULT WebDocument::get_nameProp(BSTR* name) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_nameProp(name));
  return GiveText(Title(), name);
}
HRESULT WebDocument::get_fileSize(BSTR* size) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_fileSize(size));
  return GiveText(std::to_string(page_.size), size);
}
HRESULT WebDocument::get_lastModified(BSTR* lastModified) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_lastModified(lastModified));
  // Answered with empty text and not an error, so a script that reads the property goes on; the
  // referrer and the cookie below do the same.
  return GiveText("", lastModified);
}
HRESULT WebDocument::get_referrer(BSTR* referrer) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_referrer(referrer));
  return GiveText("", referrer);
}
HRESULT WebDocument::get_cookie(BSTR* cookie) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_cookie(cookie));
  return GiveText("", cookie);
}
HRESULT WebDocument::put_cookie(BSTR cookie) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, put_cookie(cookie));
  // Unlike reading, which succeeds with empty text, writing reports that it is not implemented.
  return E_NOTIMPL;
}
HRESULT WebDocument::toString(BSTR* text) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, toString(text));
  return GiveText("[object]", text);
}
HRESULT WebDocument::get_designMode(BSTR* mode) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_designMode(mode));
  return GiveText(designMode_, mode);
}
HRESULT WebDocument::put_designMode(BSTR mode) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, put_designMode(mode));
  std::string value = TextOf(mode);
  // Case does not matter for the test, but the caller's spelling is stored: "On" reads back as
  // "On". A refused value leaves the former mode in place.
  if (strcasecmp(value.c_str(), "on") != 0 && strcasecmp(value.c_str(), "off") != 0 &&
      strcasecmp(value.c_str(), "inherit") != 0) {
    return E_INVALIDARG;
  }
  designMode_ = value;
  return S_OK;
}
HRESULT WebDocument::get_expando(VARIANT_BOOL* expando) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, get_expando(expando));
  if (!expando) return E_POINTER;
  *expando = VARIANT_TRUE;
  return S_OK;
}
HRESULT WebDocument::put_expando(VARIANT_BOOL expando) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, put_expando(expando));
  // Accepted without being stored, so get_expando keeps answering true.
  return S_OK;
}

// No editing commands run in a page shown for reading.
#define TW_WEB_DOCUMENT_NO_COMMAND(Name)                        \
  HRESULT WebDocument::Name(BSTR, VARIANT_BOOL* result) {       \
    if (!result) return E_POINTER;                              \
    *result = VARIANT_FALSE;                                    \
    return S_OK;                                                \
  }
// The four queries succeed with "false" for any command name. They read no state of the document
// and so go without the owner-thread step.
TW_WEB_DOCUMENT_NO_COMMAND(queryCommandSupported)
TW_WEB_DOCUMENT_NO_COMMAND(queryCommandEnabled)
TW_WEB_DOCUMENT_NO_COMMAND(queryCommandState)
TW_WEB_DOCUMENT_NO_COMMAND(queryCommandIndeterm)
#undef TW_WEB_DOCUMENT_NO_COMMAND
HRESULT WebDocument::execCommand(BSTR command, VARIANT_BOOL showUI, VARIANT value, VARIANT_BOOL* result) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, execCommand(command, showUI, value, result));
  // The result is optional here, unlike in the queries above, and is set before the error returns
  // so that no caller reads a leftover value.
  if (result) *result = VARIANT_FALSE;
  return OLECMDERR_E_NOTSUPPORTED;
}

// The event's name without "on" is the key: put_onclick and get_onclick both use the slot "click".
// These slots belong to the document as a whole and are separate from the per-element tables of
// HandlersOf.
#define TW_WEB_DOCUMENT_HANDLER(Event)                                                             \
  HRESULT WebDocument::put_on##Event(VARIANT handler) { return handlers_.Put(#Event, handler); }   \
  HRESULT WebDocument::get_on##Event(VARIANT* handler) { return handlers_.Get(#Event, handler); }
TW_WEB_DOCUMENT_HANDLER(help)
TW_WEB_DOCUMENT_HANDLER(click)
TW_WEB_DOCUMENT_HANDLER(dblclick)
TW_WEB_DOCUMENT_HANDLER(keyup)
TW_WEB_DOCUMENT_HANDLER(keydown)
TW_WEB_DOCUMENT_HANDLER(keypress)
TW_WEB_DOCUMENT_HANDLER(mouseup)
TW_WEB_DOCUMENT_HANDLER(mousedown)
TW_WEB_DOCUMENT_HANDLER(mousemove)
TW_WEB_DOCUMENT_HANDLER(mouseout)
TW_WEB_DOCUMENT_HANDLER(mouseover)
TW_WEB_DOCUMENT_HANDLER(readystatechange)
TW_WEB_DOCUMENT_HANDLER(afterupdate)
TW_WEB_DOCUMENT_HANDLER(rowexit)
TW_WEB_DOCUMENT_HANDLER(rowenter)
TW_WEB_DOCUMENT_HANDLER(dragstart)
TW_WEB_DOCUMENT_HANDLER(selectstart)
TW_WEB_DOCUMENT_HANDLER(beforeupdate)
TW_WEB_DOCUMENT_HANDLER(errorupdate)
#undef TW_WEB_DOCUMENT_HANDLER

}  // namespace tw::web
