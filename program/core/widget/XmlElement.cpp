/*
 * Keeps one element's attributes and answers reads of them by code or by name. The setters end in
 * Store, which picks the place for the code, drops results that no longer hold and tells the
 * templates that use the attribute. A resolved read goes through ResolvedValue, which tries
 * fields, templates, literals and styles in turn; an own read stops at OwnValue. A template lies
 * under its attribute's code with the twin bit set and resolves against the nearest ancestor that
 * offers variables. registrations_ on the reader and dependents_ on that holder mirror each other
 * and must change together.
 */
#include "XmlElement.h"

#include <algorithm>

#include "AttributeTable.h"
#include "XmlDocument.h"
#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

namespace {

// Counters shared by all elements: calls of ResolvedValue, and those calls that got as far as the
// styles.
uint64_t g_resolvedReads = 0;
uint64_t g_styleReads = 0;

// Writes quotes, backslashes and control characters as "\u" escapes, so that the text can sit
// inside a script string literal of a bound command.
std::u16string EscapeForJForm(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'"' || c == u'\'' || c == u'\\' || (c >= 0x1 && c <= 0x1F)) {
      out += tw::WideFormat(u"\\u%.4x", static_cast<unsigned>(c));
    } else {
      out += c;
    }
  }
  return out;
}

// A placeholder with a longer name is skipped and adds nothing to the result.
constexpr size_t kLongestPlaceholderName = 127;

// Looking up leaves the table as it is; the writing variant enters a name that is new.
std::optional<int> CodeForReading(LPCWSTR name) { return AttributeTable::Instance().Find(name); }
int CodeForWriting(LPCWSTR name) { return AttributeTable::Instance().Enter(name); }

// S_FALSE tells the caller that the default was used, here and in the helpers below. The text
// pointer is borrowed from the value: it holds only until that value is replaced, discarded or
// freed.
HRESULT TextResult(AttributeValue* value, LPCWSTR* text, LPCWSTR defaultText) {
  if (!value) {
    *text = defaultText;
    return S_FALSE;
  }
  *text = value->Text().c_str();
  return S_OK;
}

// An absent value still yields a string object, an empty one, with S_FALSE.
HRESULT StringResult(AttributeValue* value, YzIString** text) {
  return GuardHResult([&] {
    YziString* s = YziString::FromStdString(value ? value->Text() : std::u16string());
    if (!s) return E_OUTOFMEMORY;
    *text = s;
    return value ? S_OK : S_FALSE;
  });
}

HRESULT BoolResult(AttributeValue* value, bool* out, bool defaultValue) {
  *out = value ? value->Bool() : defaultValue;
  return value ? S_OK : S_FALSE;
}

HRESULT IntResult(AttributeValue* value, INT* out, INT defaultValue) {
  *out = value ? value->Int() : defaultValue;
  return value ? S_OK : S_FALSE;
}

HRESULT SizeResult(AttributeValue* value, SIZE* out, INT d1, INT d2) {
  *out = value ? value->Size() : SIZE{d1, d2};
  return value ? S_OK : S_FALSE;
}

HRESULT RectResult(AttributeValue* value, RECT* out, INT l, INT t, INT r, INT b) {
  *out = value ? value->Rect() : RECT{l, t, r, b};
  return value ? S_OK : S_FALSE;
}

// The caller owns the added reference. Null is a regular answer with S_OK, for instance the parent
// of a root.
template <class T>
HRESULT HandOut(T* object, T** out) {
  *out = object;
  if (object) object->AddRef();
  return S_OK;
}

}  // namespace

XmlElement::XmlElement(XmlDocument* document) : document_(document) {
  AttributeTable::Instance();
}

// Other objects hold plain pointers to this element: the document's set, the holders' dependents
// and the readers' registrations. All of them are cleared before the memory goes. Children taken
// out through the document are no longer in the list; those still here lose their parent and the
// list's reference.
XmlElement::~XmlElement() {
  if (document_) document_->Forget(this);
  DropAllRegistrations();
  ForgetDependents();
  for (XmlElement* child : children_) {
    child->parent_ = nullptr;
    child->Release();
  }
}

// Returns null for null and for other implementations of the interface. The reference from
// QueryInterface is given back at once, so the result is borrowed and lives only as long as the
// caller's hold on `object`.
XmlElement* XmlElement::FromInterface(IUnknown* object) {
  if (!object) return nullptr;
  void* identity = nullptr;
  if (FAILED(object->QueryInterface(kXmlElementIdentity, &identity)) || !identity) return nullptr;
  // The void pointer stands for the YzIXmlElement base, so the cast goes through that type; going
  // straight to XmlElement could give a wrong address.
  auto* element = static_cast<XmlElement*>(static_cast<YzIXmlElement*>(identity));
  element->Release();
  return element;
}

uint64_t XmlElement::ResolvedReadCount() { return g_resolvedReads; }
uint64_t XmlElement::StyleReadCount() { return g_styleReads; }

uint32_t XmlElement::HashId(std::u16string_view text) {
  // FNV-1a over the code units: it only narrows the search, the texts are compared as well.
  uint32_t hash = 2166136261u;
  for (char16_t c : text) {
    hash ^= static_cast<uint32_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

// --- storage ---

AttributeValue* XmlElement::StoreFind(int code) const {
  // store_ keeps the attributes in the order they were first stored, and storeIndex_ maps each
  // code to its position there.
  auto it = storeIndex_.find(code);
  return it == storeIndex_.end() ? nullptr : store_[it->second].second.get();
}

bool XmlElement::StateIsTrue(int code) const {
  AttributeValue* v = StateValue(code);
  return v && v->Bool();
}

// Reads what the element itself holds, without styles. The code -1, which the by-name reads pass
// for an unknown name, is absent.
AttributeValue* XmlElement::OwnValue(int code) {
  if (code == -1) return nullptr;
  if (attr::IsState(code)) return StateValue(code);
  if (attr::IsLayoutSlot(code)) return layout_[code - attr::kVisible].get();
  if (code == attr::kId) {
    // An id template may have found no value when it was stored, so it is tried again while there
    // is no id.
    if (!id_ && StoreFind(attr::kId | attr::kTwinBit)) ResolveTemplate(attr::kId);
    return id_.get();
  }
  if (code == attr::kRect) return rect_.get();
  if (code == attr::kPseudoClassRelay) return relay_.get();
  return StoreFind(code);
}

// `value` is null when a state is removed. Children receive the same value object, and each passes
// it on only if its own relay flag is true, so the first element without the flag ends the chain.
void XmlElement::StoreState(int code, const AttributeValuePtr& value) {
  states_[code - attr::kHover] = value;
  // A value given only for a state must show once the state changes, so what was read as
  // absent in the previous state is read again.
  ForgetAbsentResults();
  if (relay_ && relay_->Bool()) {
    for (XmlElement* child : children_) child->StoreState(code, value);
  }
}

// Only a state accepts a null value; the other paths read or keep the value as given. Each special
// code returns early, and what remains goes into the general store.
void XmlElement::Store(int code, AttributeValuePtr value) {
  if (attr::IsState(code)) {
    StoreState(code, value);
    return;
  }
  if (code == attr::kId) {
    idHash_ = HashId(value->Text());
    id_ = std::move(value);
    // A literal id replaces a resolved one, and clearing the mark keeps DiscardResolved from
    // dropping it later.
    idFromTemplate_ = false;
    PropagateChange(attr::kId);
    return;
  }
  if (code == attr::kRect) {
    rect_ = std::move(value);
    return;
  }
  if (code == attr::kPseudoClassRelay) {
    relay_ = std::move(value);
    return;
  }
  if (code == attr::kClass) {
    ResetStyles();
    ForgetAbsentResults();
  }
  // Before the moves below, which leave `value` empty.
  ApplyToBox(code, *value);
  if (attr::IsLayoutSlot(code)) {
    layout_[code - attr::kVisible] = std::move(value);
    layoutResolved_.reset(code - attr::kVisible);
    // Otherwise a slot read as absent before it was stored would stay absent.
    ClearAbsent(code);
    return;
  }
  if (auto it = storeIndex_.find(code); it != storeIndex_.end()) {
    store_[it->second].second = std::move(value);
  } else {
    // The size before the append is the position the new entry takes.
    storeIndex_.emplace(code, store_.size());
    store_.emplace_back(code, std::move(value));
  }
  if (attr::IsTwin(code)) {
    // Clearing the twin bit gives the attribute that the template fills. Its old result goes now
    // and the template is read again on demand, except for an id, which FindElementById needs with
    // its hash.
    int base = code & ~attr::kTwinBit;
    DiscardResolved(base);
    // The new template must be read even where its attribute was read as absent before.
    ClearAbsent(base);
    if (base == attr::kId) ResolveTemplate(attr::kId);
  }
  PropagateChange(code);
}

// Mirrors Store: the same special codes, and the same caches dropped.
void XmlElement::Remove(int code) {
  if (code == -1) return;
  if (attr::IsState(code)) {
    StoreState(code, nullptr);
    return;
  }
  if (code == attr::kId) {
    id_.reset();
    idHash_ = 0;
    idFromTemplate_ = false;
    PropagateChange(attr::kId);
    return;
  }
  if (code == attr::kRect) {
    rect_.reset();
    return;
  }
  if (code == attr::kPseudoClassRelay) {
    relay_.reset();
    return;
  }
  if (attr::IsLayoutSlot(code)) {
    layout_[code - attr::kVisible].reset();
    layoutResolved_.reset(code - attr::kVisible);
    return;
  }
  if (code == attr::kClass) {
    ResetStyles();
    ForgetAbsentResults();
  }
  if (attr::IsTwin(code)) {
    int base = code & ~attr::kTwinBit;
    DropRegistrations(base);
    // A literal stored in a layout slot after the template is no resolved value: it stays.
    if (!attr::IsLayoutSlot(base) || layoutResolved_[base - attr::kVisible]) DiscardResolved(base);
  }
  if (auto it = storeIndex_.find(code); it != storeIndex_.end()) {
    const size_t at = it->second;
    storeIndex_.erase(it);
    store_.erase(store_.begin() + static_cast<std::ptrdiff_t>(at));
    // The entries behind the gap move down by one. With codes a, b, c at 0, 1, 2, removing b puts
    // c at 1, and its index entry must follow.
    for (size_t i = at; i < store_.size(); ++i) storeIndex_[store_[i].first] = i;
  }
  PropagateChange(code);
  if (box_) box_->ResetAttribute(code);
}

// --- resolution ---

void XmlElement::ResetStyles() {
  // The next resolved read that gets as far as the styles looks them up again.
  stylesLookedUp_ = false;
  styleBase_.reset();
  styleHover_.reset();
  stylePress_.reset();
}

// Finds the styles named by the class: "btn" leads to "btn", "btn:hover" and "btn:press".
void XmlElement::LookUpStyles() {
  // Set before anything is resolved: the reads for the box further down come back to
  // ResolvedValue, which would otherwise enter this method again. It also stays set when there is
  // no class, so the search is not repeated until ResetStyles.
  stylesLookedUp_ = true;
  styleBase_.reset();
  styleHover_.reset();
  stylePress_.reset();
  AttributeValue* cls = ResolvedValue(attr::kClass);
  const StyleLookup* lookup = CurrentStyleLookup();
  if (!cls || cls->Text().empty() || !lookup) return;
  std::u16string name = cls->Text();
  styleBase_ = lookup->FindStyle(name);
  styleHover_ = lookup->FindStyle(name + u":hover");
  stylePress_ = lookup->FindStyle(name + u":press");
  // Values that only the style gives have not reached the box through Store. Reading them through
  // ResolvedValue lets the element's own values win over the style's.
  if (styleBase_ && box_) {
    static const int kBoxCodes[] = {attr::kMarginRect, attr::kPaddingRect, attr::kWeight,
                                    attr::kSize,       attr::kMinSize,     attr::kMaxSize,
                                    attr::kBoxOrient,  attr::kBoxAlign,    attr::kBoxPack};
    for (int code : kBoxCodes) {
      if (AttributeValue* v = ResolvedValue(code)) box_->ApplyAttribute(code, *v);
    }
  }
}

// Returns the value in force, or null. After the fields that need no search, the order is:
// template result, stored literal, then the pressed, hovered and base styles. For a layout slot
// the filled slot comes first, whether a literal or an earlier template result filled it. The
// pointer is borrowed and ends with the value it belongs to.
AttributeValue* XmlElement::ResolvedValue(int code) {
  ++g_resolvedReads;
  if (code == -1) return nullptr;
  if (attr::IsState(code)) return StateValue(code);
  if (code == attr::kId || code == attr::kRect) return OwnValue(code);
  // Codes outside 0 to 511 are never noted as absent and are searched for on each read.
  const bool cached = code >= 0 && code < 512;
  if (cached && absent_[code]) return nullptr;
  const bool slot = attr::IsLayoutSlot(code);
  if (slot && layout_[code - attr::kVisible]) return layout_[code - attr::kVisible].get();

  // Hold counts as pressed and focus as hovered.
  const bool pressed = StateIsTrue(attr::kHold) || StateIsTrue(attr::kPress);
  const bool hovered = StateIsTrue(attr::kFocus) || StateIsTrue(attr::kHover);
  // Pressed wins over hovered. If the chosen variant has no template or does not resolve, the read
  // goes on with the plain attribute; the other variant is not tried.
  if (code == attr::kSrcId && (pressed || hovered)) {
    int variant = pressed ? attr::kSrcIdPress : attr::kSrcIdHover;
    if (StoreFind(variant | attr::kTwinBit)) {
      if (!resolved_.count(variant)) ResolveTemplate(variant);
      auto it = resolved_.find(variant);
      if (it != resolved_.end()) return it->second.get();
    }
  }
  // A result found earlier is used again until DiscardResolved removes it. A template that gives
  // no value falls through to the literal and the styles.
  if (!attr::IsTwin(code) && StoreFind(code | attr::kTwinBit)) {
    if (slot) {
      ResolveTemplate(code);
    } else {
      if (!resolved_.count(code)) ResolveTemplate(code);
      auto it = resolved_.find(code);
      if (it != resolved_.end()) return it->second.get();
    }
  }
  if (slot && layout_[code - attr::kVisible]) return layout_[code - attr::kVisible].get();
  if (code == attr::kPseudoClassRelay && relay_) return relay_.get();
  if (AttributeValue* v = StoreFind(code)) return v;
  // The class selects the styles, so it cannot come from one; LookUpStyles also asks for it
  // through this method.
  if (code == attr::kClass) return nullptr;

  if (!stylesLookedUp_) LookUpStyles();
  ++g_styleReads;
  // Each style is asked only if the one before lacks the attribute. For a pressed and hovered
  // element, a value given in the hover and base styles comes from the hover style.
  if (pressed && stylePress_)
    if (AttributeValue* v = stylePress_->Find(code)) return v;
  if (hovered && styleHover_)
    if (AttributeValue* v = styleHover_->Find(code)) return v;
  if (styleBase_)
    if (AttributeValue* v = styleBase_->Find(code)) return v;
  // Noted only after every source has failed. Whatever may supply a value later must clear the
  // note, as Store, StoreState and PropagateChange do.
  if (cached) absent_.set(code);
  return nullptr;
}

// Starts at the parent, so an element is never the holder for its own templates. Only the flag's
// slot is read: a flag that comes from a style alone does not count.
XmlElement* XmlElement::FindVariableHolder() const {
  for (XmlElement* e = parent_; e; e = e->parent_) {
    AttributeValue* v = e->layout_[attr::kUseVariable - attr::kVisible].get();
    if (v && v->Bool()) return e;
  }
  return nullptr;
}

void XmlElement::DiscardResolved(int code) {
  // Empties a slot whatever filled it, so a caller that must spare a literal checks
  // layoutResolved_ first. An id goes only if a template made it.
  if (attr::IsLayoutSlot(code)) {
    layout_[code - attr::kVisible].reset();
    layoutResolved_.reset(code - attr::kVisible);
  } else if (code == attr::kId) {
    if (idFromTemplate_) {
      id_.reset();
      idHash_ = 0;
      idFromTemplate_ = false;
    }
  } else {
    resolved_.erase(code);
  }
}

// Removes the template's entry from the holder's sets and then its own record. The holder is null
// when it has left the tree.
void XmlElement::DropRegistrations(int code) {
  auto it = registrations_.find(code);
  if (it == registrations_.end()) return;
  if (XmlElement* holder = it->second.holder) {
    for (int variable : it->second.variables) {
      auto d = holder->dependents_.find(variable);
      // A template that names a variable twice lists it twice here, and the first round may
      // already have erased the set.
      if (d == holder->dependents_.end()) continue;
      d->second.erase(Dependent{this, code});
      if (d->second.empty()) holder->dependents_.erase(d);
    }
  }
  registrations_.erase(it);
}

void XmlElement::DropAllRegistrations() {
  while (!registrations_.empty()) DropRegistrations(registrations_.begin()->first);
}

// Only the back pointers are cleared. The dependents keep the results they have until they are
// resolved again.
void XmlElement::ForgetDependents() {
  // The dependents keep no pointer to a holder that is leaving.
  for (auto& [variable, dependents] : dependents_) {
    for (const auto& [element, code] : dependents) {
      auto it = element->registrations_.find(code);
      if (it != element->registrations_.end() && it->second.holder == this) it->second.holder = nullptr;
    }
  }
  dependents_.clear();
}

// Replaces each {$name} by the holder's value: with name = "Ann", "Hi {$name}!" becomes "Hi Ann!".
// The form {$J:name} inserts the value escaped. Registers the template under each variable that
// had a value, so that PropagateChange can find it.
void XmlElement::ResolveTemplate(int code) {
  // The holder or the variables may differ this time, so the old entries go first.
  DropRegistrations(code);
  XmlElement* holder = FindVariableHolder();
  AttributeValue* templ = StoreFind(code | attr::kTwinBit);
  // Without a holder the attribute has no template result, even if the text has no placeholder.
  if (!holder || !templ) {
    DiscardResolved(code);
    ClearAbsent(code);
    return;
  }
  const std::u16string text = templ->Text();
  const size_t n = text.size();
  std::u16string result;
  AttributeValuePtr lone;
  int placeholders = 0, found = 0;
  Registration registration{holder, {}};
  size_t i = 0;
  while (i < n) {
    if (text[i] == u'{' && i + 1 < n && text[i + 1] == u'$') {
      const size_t start = i;
      size_t nameStart = i + 2;
      bool escaped = false;
      if (nameStart + 1 < n && text[nameStart] == u'J' && text[nameStart + 1] == u':') {
        escaped = true;
        nameStart += 2;
      }
      ++placeholders;
      size_t close = text.find(u'}', nameStart);
      if (close == std::u16string::npos) break;  // unclosed: dropped with the rest
      // Advanced before the checks below, since each `continue` relies on the placeholder having
      // been passed.
      i = close + 1;
      std::u16string_view name(text.data() + nameStart, close - nameStart);
      if (name.size() > kLongestPlaceholderName) continue;
      std::optional<int> variable = AttributeTable::Instance().Find(name);
      if (!variable) continue;
      // The variable may itself come from a template of the holder, which then resolves against a
      // holder further up.
      AttributeValue* value = holder->ResolvedValue(*variable);
      if (!value) continue;
      ++found;
      result += escaped ? EscapeForJForm(value->Text()) : value->Text();
      auto& dependents = holder->dependents_[*variable];
      dependents.insert(Dependent{this, code});
      registration.variables.push_back(*variable);
      // True only when the whole text is one placeholder, as in "{$size}" but not in "{$size} " or
      // "{$a}{$b}".
      if (start == 0 && i == n && placeholders == 1) {
        // The value itself, typed forms and all; the holder keeps sharing it.
        lone = value->Clone();
      }
    } else {
      result += text[i++];
    }
  }
  if (!registration.variables.empty()) registrations_[code] = std::move(registration);
  // Nothing found makes the attribute absent, so a literal or style can supply it. One value is
  // enough for a result: in "a{$x}b{$y}" with only x = "1", the text is "a1b". A text without
  // placeholders stands as it is.
  if (placeholders > 0 && found == 0) {
    DiscardResolved(code);
    DropRegistrations(code);
    ClearAbsent(code);
    return;
  }
  AttributeValuePtr value = lone ? lone : AttributeValue::FromText(result);
  // Written straight into the field, not through Store, which would mark the value as a literal.
  if (code == attr::kId) {
    idHash_ = HashId(value->Text());
    id_ = value;
    idFromTemplate_ = true;
  } else if (attr::IsLayoutSlot(code)) {
    layout_[code - attr::kVisible] = value;
    layoutResolved_.set(code - attr::kVisible);
  } else {
    resolved_[code] = value;
  }
  ClearAbsent(code);
  ApplyToBox(code, *value);
}

void XmlElement::PropagateChange(int code) {
  // In waves, each template once per wave. Every variable of an element's templates belongs to
  // its one holder, whose templates are re-resolved a wave earlier, so each template sees its
  // variables final; following every path instead would re-resolve a template once per path,
  // which grows exponentially with the depth of holders whose templates use several variables.
  std::vector<Dependent> wave{{this, code}};
  while (!wave.empty()) {
    // The set merges equal entries. If one change reaches two variables X and Y of a holder, a
    // template "{$X}{$Y}" below it is resolved once in the next wave, not twice. The waves end
    // because a holder is always an ancestor of its dependents, so each one lies deeper in the
    // tree.
    std::set<Dependent> next;
    for (const auto& [holder, variable] : wave) {
      holder->ClearAbsent(variable);
      auto it = holder->dependents_.find(variable);
      if (it != holder->dependents_.end()) next.insert(it->second.begin(), it->second.end());
    }
    // A copy, because ResolveTemplate edits the dependents_ sets the entries came from.
    wave.assign(next.begin(), next.end());
    for (const auto& [element, attribute] : wave) {
      element->ClearAbsent(attribute);
      // The old result goes before the new attempt, so no outdated value is left if it fails.
      element->DiscardResolved(attribute);
      element->ResolveTemplate(attribute);
    }
  }
}

// --- layout boxes and listing ---

LayoutBox* XmlElement::NewLayoutBox() {
  // A box from an earlier call is destroyed. The element owns the new one, so the pointer ends
  // with the next call, DropLayoutBox or the element.
  box_ = std::make_unique<LayoutBox>();
  return box_.get();
}

void XmlElement::DropLayoutBox() { box_.reset(); }

// The order is fixed: layout slots, id, states, then the store in the order of first storing.
// Slots and id appear with template results too, while rectangle and relay flag are left out. The
// pointers are borrowed.
std::vector<std::pair<int, AttributeValue*>> XmlElement::ListAttributes() {
  std::vector<std::pair<int, AttributeValue*>> out;
  for (int i = 0; i < 8; ++i)
    if (layout_[i]) out.emplace_back(attr::kVisible + i, layout_[i].get());
  if (id_) out.emplace_back(attr::kId, id_.get());
  for (int code : {attr::kHold, attr::kHover, attr::kPress, attr::kFocus})
    if (StateValue(code)) out.emplace_back(code, StateValue(code));
  for (const auto& [code, value] : store_) out.emplace_back(code, value.get());
  return out;
}

// --- YzIXmlElement ---

STDMETHODIMP XmlElement::GetAttributeCode(LPCWSTR name, INT* code, INT defaultCode) {
  if (!name) return E_INVALIDARG;
  if (!code) return E_POINTER;
  return GuardHResult([&] {
    std::optional<int> found = CodeForReading(name);
    *code = found ? *found : defaultCode;
    return found ? S_OK : S_FALSE;
  });
}

STDMETHODIMP XmlElement::GetAttributeName(INT code, LPCWSTR* name, LPCWSTR defaultName) {
  if (!name) return E_POINTER;
  if (!defaultName) return E_INVALIDARG;
  // The name handed out points into the table's own string, so the caller does not free it.
  const std::u16string* found = AttributeTable::Instance().NameOf(code);
  if (!found || found->empty()) {
    *name = defaultName;
    return S_FALSE;
  }
  *name = found->c_str();
  return S_OK;
}

// By-name reads map the name without entering it: an unknown name reads as absent.
#define TW_READ_BY_NAME(lookup, ...)                                   \
  if (!name) return E_INVALIDARG;                                      \
  return GuardHResult([&] {                                            \
    std::optional<int> code = CodeForReading(name);                    \
    return lookup(code ? *code : -1, __VA_ARGS__);                     \
  });

// An unknown name becomes the code -1, for which OwnValue finds nothing. The caller then gets its
// default with S_FALSE, just as for a known attribute that is not set.
STDMETHODIMP XmlElement::GetOwnTextByName(LPCWSTR name, LPCWSTR* text, LPCWSTR defaultText) {
  if (!defaultText) return E_INVALIDARG;
  TW_READ_BY_NAME(GetOwnText, text, defaultText)
}
STDMETHODIMP XmlElement::GetOwnStringByName(LPCWSTR name, YzIString** text, INT flag) {
  TW_READ_BY_NAME(GetOwnString, text, flag)
}
STDMETHODIMP XmlElement::GetOwnBoolByName(LPCWSTR name, bool* value, bool defaultValue) {
  TW_READ_BY_NAME(GetOwnBool, value, defaultValue)
}
STDMETHODIMP XmlElement::GetOwnIntByName(LPCWSTR name, INT* value, INT defaultValue) {
  TW_READ_BY_NAME(GetOwnInt, value, defaultValue)
}
STDMETHODIMP XmlElement::GetOwnSizeByName(LPCWSTR name, SIZE* value, INT d1, INT d2) {
  TW_READ_BY_NAME(GetOwnSize, value, d1, d2)
}
STDMETHODIMP XmlElement::GetOwnRectByName(LPCWSTR name, RECT* value, INT l, INT t, INT r, INT b) {
  TW_READ_BY_NAME(GetOwnRect, value, l, t, r, b)
}
// From here on the by-name reads go to the resolving getters, so templates and styles count.
STDMETHODIMP XmlElement::GetTextByName(LPCWSTR name, LPCWSTR* text, LPCWSTR defaultText) {
  if (!defaultText) return E_INVALIDARG;
  TW_READ_BY_NAME(GetText, text, defaultText)
}
STDMETHODIMP XmlElement::GetStringByName(LPCWSTR name, YzIString** text, INT flag) {
  TW_READ_BY_NAME(GetString, text, flag)
}
STDMETHODIMP XmlElement::GetBoolByName(LPCWSTR name, bool* value, bool defaultValue) {
  TW_READ_BY_NAME(GetBool, value, defaultValue)
}
STDMETHODIMP XmlElement::GetIntByName(LPCWSTR name, INT* value, INT defaultValue) {
  TW_READ_BY_NAME(GetInt, value, defaultValue)
}
STDMETHODIMP XmlElement::GetSizeByName(LPCWSTR name, SIZE* value, INT d1, INT d2) {
  TW_READ_BY_NAME(GetSize, value, d1, d2)
}
STDMETHODIMP XmlElement::GetRectByName(LPCWSTR name, RECT* value, INT l, INT t, INT r, INT b) {
  TW_READ_BY_NAME(GetRect, value, l, t, r, b)
}
#undef TW_READ_BY_NAME

STDMETHODIMP XmlElement::GetOwnText(INT code, LPCWSTR* text, LPCWSTR defaultText) {
  if (!defaultText) return E_INVALIDARG;
  if (!text) return E_POINTER;
  return TextResult(OwnValue(code), text, defaultText);
}
STDMETHODIMP XmlElement::GetOwnString(INT code, YzIString** text, INT flag) {
  if (!text) return E_POINTER;
  // The flag only has to be nonzero; its value has no other effect here.
  if (!flag) return E_INVALIDARG;
  return StringResult(OwnValue(code), text);
}
STDMETHODIMP XmlElement::GetOwnBool(INT code, bool* value, bool defaultValue) {
  if (!value) return E_POINTER;
  return BoolResult(OwnValue(code), value, defaultValue);
}
STDMETHODIMP XmlElement::GetOwnInt(INT code, INT* value, INT defaultValue) {
  if (!value) return E_POINTER;
  return IntResult(OwnValue(code), value, defaultValue);
}
STDMETHODIMP XmlElement::GetOwnSize(INT code, SIZE* value, INT d1, INT d2) {
  if (!value) return E_POINTER;
  return SizeResult(OwnValue(code), value, d1, d2);
}
STDMETHODIMP XmlElement::GetOwnRect(INT code, RECT* value, INT l, INT t, INT r, INT b) {
  if (!value) return E_POINTER;
  return RectResult(OwnValue(code), value, l, t, r, b);
}
STDMETHODIMP XmlElement::GetText(INT code, LPCWSTR* text, LPCWSTR defaultText) {
  if (!defaultText) return E_INVALIDARG;
  if (!text) return E_POINTER;
  // The text belongs to the resolved value, so a later change to the attribute, its template or a
  // variable can end it.
  return GuardHResult([&] { return TextResult(ResolvedValue(code), text, defaultText); });
}
STDMETHODIMP XmlElement::GetString(INT code, YzIString** text, INT flag) {
  if (!text) return E_POINTER;
  if (!flag) return E_INVALIDARG;
  return GuardHResult([&] { return StringResult(ResolvedValue(code), text); });
}
STDMETHODIMP XmlElement::GetBool(INT code, bool* value, bool defaultValue) {
  if (!value) return E_POINTER;
  return GuardHResult([&] { return BoolResult(ResolvedValue(code), value, defaultValue); });
}
STDMETHODIMP XmlElement::GetInt(INT code, INT* value, INT defaultValue) {
  if (!value) return E_POINTER;
  return GuardHResult([&] { return IntResult(ResolvedValue(code), value, defaultValue); });
}
STDMETHODIMP XmlElement::GetSize(INT code, SIZE* value, INT d1, INT d2) {
  if (!value) return E_POINTER;
  return GuardHResult([&] { return SizeResult(ResolvedValue(code), value, d1, d2); });
}
STDMETHODIMP XmlElement::GetRect(INT code, RECT* value, INT l, INT t, INT r, INT b) {
  if (!value) return E_POINTER;
  return GuardHResult([&] { return RectResult(ResolvedValue(code), value, l, t, r, b); });
}

STDMETHODIMP XmlElement::SetTextByName(LPCWSTR name, LPCWSTR text) {
  if (!name || !text) return E_INVALIDARG;
  // A new name is entered in the table, so that it has a code to store under.
  return GuardHResult([&] { return SetText(CodeForWriting(name), text); });
}
STDMETHODIMP XmlElement::SetBoolByName(LPCWSTR name, bool value) {
  if (!name) return E_INVALIDARG;
  return GuardHResult([&] { return SetBool(CodeForWriting(name), value); });
}
STDMETHODIMP XmlElement::SetIntByName(LPCWSTR name, INT value) {
  if (!name) return E_INVALIDARG;
  return GuardHResult([&] { return SetInt(CodeForWriting(name), value); });
}
STDMETHODIMP XmlElement::SetSizeByName(LPCWSTR name, INT first, INT second) {
  if (!name) return E_INVALIDARG;
  return GuardHResult([&] { return SetSize(CodeForWriting(name), first, second); });
}
STDMETHODIMP XmlElement::SetRectByName(LPCWSTR name, INT left, INT top, INT right, INT bottom) {
  if (!name) return E_INVALIDARG;
  return GuardHResult([&] { return SetRect(CodeForWriting(name), left, top, right, bottom); });
}
STDMETHODIMP XmlElement::SetText(INT code, LPCWSTR text) {
  if (!text) return E_INVALIDARG;
  return GuardHResult([&] {
    Store(code, AttributeValue::FromText(text));
    return S_OK;
  });
}
// The typed setters replace the whole value, whatever form it was given in before, and go through
// Store like texts do.
STDMETHODIMP XmlElement::SetBool(INT code, bool value) {
  return GuardHResult([&] {
    Store(code, AttributeValue::FromBool(value));
    return S_OK;
  });
}
STDMETHODIMP XmlElement::SetInt(INT code, INT value) {
  return GuardHResult([&] {
    Store(code, AttributeValue::FromInt(value));
    return S_OK;
  });
}
STDMETHODIMP XmlElement::SetSize(INT code, INT first, INT second) {
  return GuardHResult([&] {
    Store(code, AttributeValue::FromSize(first, second));
    return S_OK;
  });
}
STDMETHODIMP XmlElement::SetRect(INT code, INT left, INT top, INT right, INT bottom) {
  return GuardHResult([&] {
    Store(code, AttributeValue::FromRect(left, top, right, bottom));
    return S_OK;
  });
}
STDMETHODIMP XmlElement::RemoveAttributeByName(LPCWSTR name) {
  if (!name) return E_INVALIDARG;
  return GuardHResult([&] { return RemoveAttribute(CodeForWriting(name)); });
}
STDMETHODIMP XmlElement::RemoveAttribute(INT code) {
  return GuardHResult([&] {
    Remove(code);
    return S_OK;
  });
}

// Passing null for the second list makes the shared method collect the first alone, here and in
// GetAttributeCodes.
STDMETHODIMP XmlElement::GetAttributeNames(YzIStringArray** names) {
  return GetAttributesByName(names, nullptr);
}

STDMETHODIMP XmlElement::GetAttributeCodes(YzINumberArray** codes) {
  return GetAttributes(codes, nullptr);
}

STDMETHODIMP XmlElement::GetAttributesByName(YzIStringArray** names, YzIStringArray** values) {
  if (!names) return E_POINTER;
  return GuardHResult([&] {
    auto nameList = YziStringArray::Create();
    ComPtr<YziStringArray> valueList;
    if (values) valueList = YziStringArray::Create();
    if (!nameList || (values && !valueList)) return E_OUTOFMEMORY;
    for (const auto& [code, value] : ListAttributes()) {
      const std::u16string* name = AttributeTable::Instance().NameOf(code);
      // An empty name stands in for a code without one, so names and values keep the same index.
      nameList->Add(name ? name->c_str() : u"");
      if (valueList) valueList->Add(value->Text().c_str());
    }
    *names = nameList.Detach();
    if (values) *values = valueList.Detach();
    return S_OK;
  });
}

STDMETHODIMP XmlElement::GetAttributes(YzINumberArray** codes, YzIStringArray** values) {
  if (!codes) return E_POINTER;
  return GuardHResult([&] {
    auto codeList = YziNumberArray::Create();
    ComPtr<YziStringArray> valueList;
    if (values) valueList = YziStringArray::Create();
    if (!codeList || (values && !valueList)) return E_OUTOFMEMORY;
    for (const auto& [code, value] : ListAttributes()) {
      codeList->Add(code);
      if (valueList) valueList->Add(value->Text().c_str());
    }
    *codes = codeList.Detach();
    // Both results are written only after the lists are complete, so a failure before that leaves
    // the caller's variables untouched.
    if (values) *values = valueList.Detach();
    return S_OK;
  });
}

STDMETHODIMP XmlElement::GetDocument(YzIXmlDocument** document) {
  if (!document) return E_POINTER;
  // The pointer to the document holds no reference and is null once the document has gone; the
  // answer is then null with S_OK.
  return HandOut<YzIXmlDocument>(document_, document);
}
STDMETHODIMP XmlElement::GetParent(YzIXmlElement** parent) {
  if (!parent) return E_POINTER;
  return HandOut<YzIXmlElement>(parent_, parent);
}
STDMETHODIMP XmlElement::GetPreviousSibling(YzIXmlElement** sibling) {
  if (!sibling) return E_POINTER;
  // Siblings come from the links the document keeps, without a search of the parent's list.
  return HandOut<YzIXmlElement>(previous_, sibling);
}
STDMETHODIMP XmlElement::GetNextSibling(YzIXmlElement** sibling) {
  if (!sibling) return E_POINTER;
  return HandOut<YzIXmlElement>(next_, sibling);
}
STDMETHODIMP XmlElement::GetChild(UINT index, YzIXmlElement** child) {
  if (!child) return E_POINTER;
  if (index >= children_.size()) return E_INVALIDARG;
  return HandOut<YzIXmlElement>(children_[index], child);
}
STDMETHODIMP XmlElement::GetChildCount(INT* count) {
  if (!count) return E_POINTER;
  *count = static_cast<INT>(children_.size());
  return S_OK;
}

// The attributes for writing the element as XML. A resolved id or slot is left out, because it is
// a result that depends on the holder above and would come back as a literal. States, rectangle
// and relay flag are not listed, nor are stored codes up to 15.
std::vector<std::pair<int, AttributeValue*>> XmlElement::WrittenAttributes() {
  std::vector<std::pair<int, AttributeValue*>> out;
  if (id_ && !idFromTemplate_) out.emplace_back(attr::kId, id_.get());
  for (int i = 0; i < 8; ++i)
    if (layout_[i] && !layoutResolved_[i]) out.emplace_back(attr::kVisible + i, layout_[i].get());
  for (const auto& [code, value] : store_)
    if (code > 0xf) out.emplace_back(code, value.get());
  return out;
}
