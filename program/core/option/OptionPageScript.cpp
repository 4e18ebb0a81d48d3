/*
 * Parses the small call language of the option pages' script and runs the calls against an
 * IDispatch object that gives the pages their host functions. ParseOptionPageCalls turns text such
 * as "external.property().set('k', this.value)" into steps, and RunOptionPageCalls evaluates the
 * arguments and invokes each step, the second one on the object the first returned. The host
 * object is a table of names and functions; it hands out one object for option values and one for
 * attributes and opens the sub dialogs. It borrows the value store and the loader, so
 * ReleaseOptionExternal has to cut them off before they go away, as a script may still hold a
 * reference.
 */
#include "OptionPageScript.h"
#include "OptionSubDialog.h"

#include <cstdio>
#include <cwctype>
#include <unordered_map>
#include <utility>

#include "OptionLoader.h"
#include "OptionValueStore.h"
#include "core_library/InputBox.h"
#include "core_library/MessageBoxes.h"
#include "core_library/ServiceLookup.h"
#include "core_library/SystemInfo.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIPlugin.h"
#include "core_library/TextTranslation.h"
#include "platform/com/object.h"
#include "platform/kernel.h"
#include "platform/kernel/system.h"
#include "platform/utf16.h"

namespace {

// --- the call form ---

class CallParser {
 public:
  explicit CallParser(std::u16string_view text) : text_(text) {}

  // Accepts the whole text or nothing: one malformed statement gives nullopt, even after good
  // ones. Empty text, or semicolons alone, gives an empty list and no failure.
  std::optional<std::vector<OptionCall>> Statements() {
    std::vector<OptionCall> calls;
    for (;;) {
      Space();
      while (Take(u";")) Space();
      if (at_ == text_.size()) return calls;
      auto call = Statement();
      if (!call) return std::nullopt;
      calls.push_back(std::move(*call));
      Space();
      // Two statements need a semicolon between them. This also rejects a third chained call,
      // since Statement stops after two steps and leaves the next "." unread.
      if (at_ != text_.size() && !Take(u";")) return std::nullopt;
    }
  }

 private:
  // Reads "external.name(...)" with an optional "window." in front and at most one further call
  // chained to it. The result has one or two steps, so a caller may read step 0 without a check.
  std::optional<OptionCall> Statement() {
    Take(u"window.");
    if (!Word(u"external") || !Take(u".")) return std::nullopt;
    OptionCall call;
    for (int depth = 0; depth < 2; ++depth) {
      OptionCallStep step;
      if (!Name(step.name) || !Take(u"(")) return std::nullopt;
      Space();
      // An empty argument list is settled here, because Argument fails on ")". As the loop then
      // demands an argument after each comma, "f('a',)" is rejected.
      if (!Take(u")")) {
        for (;;) {
          auto argument = Argument();
          if (!argument) return std::nullopt;
          step.arguments.push_back(std::move(*argument));
          Space();
          if (Take(u")")) break;
          if (!Take(u",")) return std::nullopt;
        }
      }
      call.push_back(std::move(step));
      Space();
      // Only the first step may be followed by another; without a "." the call ends with one step.
      if (depth == 0 && !Take(u".")) break;
    }
    return call;
  }

  // Reads pieces joined by "+": "'id_' + this.value" gives a literal and a ThisValue piece, which
  // Evaluate joins into one text. Numbers, double-quoted strings and other expressions are
  // refused.
  std::optional<OptionCallArgument> Argument() {
    OptionCallArgument pieces;
    for (;;) {
      Space();
      OptionCallPiece piece;
      if (Peek(u'\'')) {
        if (!Literal(piece.text)) return std::nullopt;
      } else if (Take(u"this.value")) {
        piece.kind = OptionCallPiece::Kind::ThisValue;
      } else if (Take(u"this.checked")) {
        piece.kind = OptionCallPiece::Kind::ThisChecked;
      } else if (Take(u"this.id")) {
        piece.kind = OptionCallPiece::Kind::ThisId;
      } else if (Take(u"document.getElementById(")) {
        // Spaces are allowed around the element id, but ").value" must follow in exactly this
        // spelling.
        Space();
        piece.kind = OptionCallPiece::Kind::ElementValue;
        if (!Literal(piece.text)) return std::nullopt;
        Space();
        if (!Take(u").value")) return std::nullopt;
      } else {
        return std::nullopt;
      }
      // A name part must end where the piece ends ("this.valueX" is no piece of the form).
      if (piece.kind != OptionCallPiece::Kind::Literal && at_ < text_.size() && IsNameChar(text_[at_])) return std::nullopt;
      pieces.push_back(std::move(piece));
      Space();
      if (!Take(u"+")) return pieces;
    }
  }

  // Reads a single-quoted string and undoes its escapes: a backslash followed by n becomes a line
  // feed, and before any other character the backslash is just dropped, so \' gives a quote. A
  // string without its closing quote, or ending in a backslash, fails.
  bool Literal(std::u16string& out) {
    if (!Take(u"'")) return false;
    while (at_ < text_.size()) {
      char16_t c = text_[at_++];
      if (c == u'\'') return true;
      if (c == u'\\') {
        if (at_ == text_.size()) return false;
        c = text_[at_++];
        if (c == u'n') c = u'\n';
      }
      out.push_back(c);
    }
    return false;
  }

  // The limit to ASCII comes first, so the locale cannot let other letters pass as part of a name.
  static bool IsNameChar(char16_t c) { return c < 0x80 && (std::iswalnum(wint_t(c)) || c == u'_' || c == u'$'); }
  bool Name(std::u16string& out) {
    Space();
    const std::size_t start = at_;
    while (at_ < text_.size() && IsNameChar(text_[at_])) ++at_;
    out.assign(text_.substr(start, at_ - start));
    Space();
    return !out.empty();
  }
  // Matches a whole name, so "externals" is not taken for "external". On failure the position goes
  // back to where it was, including skipped spaces.
  bool Word(std::u16string_view word) {
    std::u16string name;
    const std::size_t start = at_;
    if (Name(name) && name == word) return true;
    at_ = start;
    return false;
  }
  // Matches a plain prefix and moves on only on success, which lets callers try one token after
  // the other.
  bool Take(std::u16string_view token) {
    if (text_.substr(at_, token.size()) != token) return false;
    at_ += token.size();
    return true;
  }
  bool Peek(char16_t c) const { return at_ < text_.size() && text_[at_] == c; }
  void Space() {
    while (at_ < text_.size() && (text_[at_] == u' ' || text_[at_] == u'\t' || text_[at_] == u'\n' || text_[at_] == u'\r'))
      ++at_;
  }

  std::u16string_view text_;
  std::size_t at_ = 0;
};

// The string is newly allocated; whoever receives the variant has to clear it or pass it on.
VARIANT TextVariant(const std::u16string& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(reinterpret_cast<LPCOLESTR>(text.c_str()));
  return value;
}

// A lone this.checked keeps its type and arrives as a boolean. Joined with anything else it
// becomes the text "true" or "false", so "'x' + this.checked" gives "xtrue". The caller owns the
// returned variant.
std::optional<VARIANT> Evaluate(const OptionCallArgument& argument, const OptionCallContext& context) {
  if (argument.size() == 1 && argument[0].kind == OptionCallPiece::Kind::ThisChecked) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = context.thisChecked ? VARIANT_TRUE : VARIANT_FALSE;
    return value;
  }
  std::u16string text;
  for (const OptionCallPiece& piece : argument) {
    switch (piece.kind) {
      case OptionCallPiece::Kind::Literal: text += piece.text; break;
      case OptionCallPiece::Kind::ThisValue: text += context.thisValue; break;
      case OptionCallPiece::Kind::ThisChecked: text += context.thisChecked ? u"true" : u"false"; break;
      case OptionCallPiece::Kind::ThisId: text += context.thisId; break;
      case OptionCallPiece::Kind::ElementValue: {
        auto value = context.elementValue ? context.elementValue(piece.text) : std::nullopt;
        if (!value) return std::nullopt;  // no such element: the script would stop here
        text += *value;
        break;
      }
    }
  }
  return TextVariant(text);
}

HRESULT InvokeStep(IDispatch* target, const OptionCallStep& step, const OptionCallContext& context, VARIANT* result) {
  // GetIDsOfNames takes a writable string, hence the copy of the name.
  std::u16string name = step.name;
  LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(name.data())};
  DISPID id = 0;
  HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (FAILED(hr)) return hr;
  std::vector<VARIANT> arguments;
  // DISPPARAMS holds the arguments last to first, so they are evaluated from the end: for set('k',
  // 'v') the array is "v", "k". ScriptCall::At turns the order back.
  for (auto it = step.arguments.rbegin(); it != step.arguments.rend(); ++it) {
    auto value = Evaluate(*it, context);
    if (!value) {
      // The strings made so far belong to this function and would leak on an early return.
      for (VARIANT& made : arguments) VariantClear(&made);
      return DISP_E_EXCEPTION;
    }
    arguments.push_back(*value);
  }
  DISPPARAMS parameters{arguments.data(), nullptr, UINT(arguments.size()), 0};
  hr = target->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, result, nullptr, nullptr);
  // Invoke does not take over the arguments, so they are cleared whether it succeeded or not.
  for (VARIANT& made : arguments) VariantClear(&made);
  return hr;
}

// --- the page script objects ---

// The call in progress: its arguments in the order the script wrote them, and its result.
struct ScriptCall {
  WORD flags = 0;
  DISPPARAMS* parameters = nullptr;
  VARIANT* result = nullptr;

  // Index 0 is the first argument as written. With two arguments it reads rgvarg[1]; an index past
  // the end gives null.
  const VARIANT* At(UINT index) const {
    if (!parameters || index >= parameters->cArgs) return nullptr;
    return &parameters->rgvarg[parameters->cArgs - 1 - index];
  }
  // Strict about the type: only a string passes, numbers and booleans are not converted. A null
  // BSTR is a valid empty string.
  HRESULT Text(UINT index, std::u16string& out) const {
    const VARIANT* value = At(index);
    if (!value) return DISP_E_BADPARAMCOUNT;
    if (value->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
    out = value->bstrVal ? reinterpret_cast<const char16_t*>(value->bstrVal) : u"";
    return S_OK;
  }
  // Writes only for a method call or an argument-less property get, as the page's script asks.
  HRESULT Give(VARIANT value) const {
    // Give takes ownership of the value: on each path it is either cleared here or moved into the
    // result. A caller that wants no result still gets success.
    if (!result) {
      VariantClear(&value);
      return S_OK;
    }
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) {
      VariantClear(&value);
      return DISP_E_TYPEMISMATCH;
    }
    if (!(flags & DISPATCH_METHOD) && parameters && parameters->cArgs) {
      VariantClear(&value);
      return DISP_E_BADPARAMCOUNT;
    }
    // Frees what the result held before, so the caller must have initialised it.
    VariantClear(result);
    *result = value;
    return S_OK;
  }
  HRESULT GiveText(const std::u16string& text) const { return Give(TextVariant(text)); }
  HRESULT GiveBool(bool flag) const {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return Give(value);
  }
  HRESULT GiveNumber(double number) const {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = number;
    return Give(value);
  }
  HRESULT GiveObject(IDispatch* object) const {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_DISPATCH;
    value.pdispVal = object;
    // The variant carries its own reference, which is given back when the receiver, or Give on a
    // refusal, clears it.
    if (object) object->AddRef();
    return Give(value);
  }
};

// An IDispatch driven by a fixed table of names: dispatch ids are the rows' numbers, names
// compared without regard to case.
class ScriptDispatchObject : public tw::ComObject<ScriptDispatchObject, IDispatch> {
 public:
  using Method = std::function<HRESULT(const ScriptCall&)>;
  // The row's position in the table is its dispatch id, so rows must not move once a caller may
  // have asked for an id.
  struct Row {
    const char16_t* name;
    Method method;
  };

  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    bool matched = false;
    for (UINT n = 0; n < count; ++n) {
      // Both sides are lowered, so "getstring" finds the row "getString". The first matching row
      // wins.
      const std::u16string asked = Lower(reinterpret_cast<const char16_t*>(names[n]));
      for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (Lower(rows_[row].name) != asked) continue;
        ids[n] = DISPID(row);
        matched = true;
        break;
      }
    }
    return matched ? S_OK : DISP_E_UNKNOWNNAME;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    // Ids come from the caller, so they are checked against the table before use.
    if (id < 0 || std::size_t(id) >= rows_.size()) return DISP_E_UNKNOWNINTERFACE;
    return rows_[std::size_t(id)].method(ScriptCall{flags, parameters, result});
  }

 protected:
  std::vector<Row> rows_;

 private:
  // Folds ASCII letters only, independent of the locale; the names in the tables are all ASCII.
  static std::u16string Lower(std::u16string text) {
    for (char16_t& c : text)
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return text;
  }
};

class OptionValuesObject final : public ScriptDispatchObject {
 public:
  OptionValuesObject() {
    // Wraps the methods that take an option key first: it reads the key, refuses the call when the
    // store is gone, then runs the body. The order shows in the error: a missing key is reported
    // even without a store.
    auto keyed = [this](std::function<HRESULT(OptionValueStore&, const std::u16string&, const ScriptCall&)> body) {
      return [this, body](const ScriptCall& call) -> HRESULT {
        std::u16string key;
        if (HRESULT hr = call.Text(0, key); FAILED(hr)) return hr;
        if (!store) return E_FAIL;
        return body(*store, key, call);
      };
    };
    // Shared by the two rows "default" and "get_default", so both names behave the same.
    auto defaultOf = keyed([](OptionValueStore& s, const std::u16string& k, const ScriptCall& c) {
      return c.GiveText(s.GetDefault(k.c_str()));
    });
    rows_ = {
        {u"get", keyed([](OptionValueStore& s, const std::u16string& k, const ScriptCall& c) { return c.GiveText(s.Get(k.c_str())); })},
        {u"set", keyed([](OptionValueStore& s, const std::u16string& k, const ScriptCall& c) -> HRESULT {
           // The value is argument 1, as the wrapper has already used argument 0 for the key.
           std::u16string value;
           if (HRESULT hr = c.Text(1, value); FAILED(hr)) return hr;
           return s.Set(k.c_str(), value.c_str());
         })},
        {u"default", defaultOf},
        {u"erase", keyed([](OptionValueStore& s, const std::u16string& k, const ScriptCall&) { return s.Erase(k.c_str()); })},
        {u"reset", keyed([](OptionValueStore& s, const std::u16string& k, const ScriptCall&) { return s.ResetToDefault(k.c_str()); })},
        {u"enum_json", keyed([](OptionValueStore& s, const std::u16string& k, const ScriptCall& c) -> HRESULT {
           std::u16string json;
           const HRESULT hr = s.EnumJson(k.c_str(), &json);
           return FAILED(hr) ? hr : c.GiveText(json);
         })},
        {u"apply", [this](const ScriptCall&) { return store ? store->Apply() : E_FAIL; }},
        {u"destroy", [this](const ScriptCall&) { return store ? store->Clear() : E_FAIL; }},
        {u"get_default", defaultOf},
        {u"is_modified", [this](const ScriptCall& call) -> HRESULT {
           std::u16string key;
           if (HRESULT hr = call.Text(0, key); FAILED(hr)) return hr;
           return store ? call.GiveBool(store->IsDefault(key.c_str())) : S_OK;
         }},
    };
  }
  // Borrowed. It is null until OptionExternal's "property" call sets it, and again after GiveUp;
  // apply, destroy and the key methods wrapped above then return E_FAIL.
  OptionValueStore* store = nullptr;
};

class OptionAttributeObject final : public ScriptDispatchObject {
 public:
  OptionAttributeObject() {
    rows_ = {
        {u"get", [this](const ScriptCall& call) -> HRESULT {
           std::u16string key;
           if (HRESULT hr = call.Text(0, key); FAILED(hr)) return hr;
           auto found = values_.find(key);
           // An unknown key is no error: the call succeeds and leaves the result as it was.
           return found == values_.end() ? S_OK : call.GiveText(found->second);
         }},
        {u"set", [this](const ScriptCall& call) -> HRESULT {
           std::u16string key, value;
           if (HRESULT hr = call.Text(0, key); FAILED(hr)) return hr;
           if (HRESULT hr = call.Text(1, value); FAILED(hr)) return hr;
           values_[key] = value;
           return S_OK;
         }},
        {u"erase", [this](const ScriptCall& call) -> HRESULT {
           std::u16string key;
           if (HRESULT hr = call.Text(0, key); FAILED(hr)) return hr;
           values_.erase(key);
           return S_OK;
         }},
    };
  }

 private:
  // Kept in memory for as long as this object lives; nothing here writes it to the option store.
  std::unordered_map<std::u16string, std::u16string> values_;
};

// A key outside the table comes back unchanged, so the page then shows the key itself.
std::u16string TranslatedPageText(const std::u16string& key) {
  static const std::pair<const char16_t*, std::pair<const char16_t*, int>> kTexts[] = {
      {u"option/client", {u"クライアント", 315}},
      {u"option/caption", {u"カスタマイズ", 316}},
      {u"engine_list/edit/text", {u"ショートカット(&S):", 317}},
      {u"engine_list/edit/caption", {u"検索エンジン編集", 318}},
      {u"engine_list/confirm/text", {u"検索エンジンを既定に戻します。\nよろしいですか？", 319}},
      {u"plugins/disable", {u"無効", 320}},
      {u"plugins/enable", {u"有効", 321}},
      {u"plugins/delete", {u"削除", 322}},
      {u"plugins/config", {u"設定", 323}},
      {u"plugins/author", {u"作者：", 324}},
  };
  for (const auto& [name, text] : kTexts)
    if (key == name) return TranslateText(text.first, "OptionDialog", text.second);
  return key;
}

class OptionExternal final : public ScriptDispatchObject {
 public:
  OptionExternal(OptionValueStore* store, OptionLoader* loader, OptionNavigate navigate, HWND frame)
      : store_(store), loader_(loader), navigate_(std::move(navigate)), frame_(frame) {
    // Both objects are made once and handed out again on later calls, so attributes set by one
    // call can be read by the next.
    values_ = tw::ComRef<OptionValuesObject>::Adopt(new OptionValuesObject());
    attributes_ = tw::ComRef<OptionAttributeObject>::Adopt(new OptionAttributeObject());
    // Wrapper for methods whose first argument must be a string; the body does not run when it is
    // missing or of another type.
    auto text = [](std::function<HRESULT(const std::u16string&, const ScriptCall&)> body) {
      return [body](const ScriptCall& call) -> HRESULT {
        std::u16string argument;
        if (HRESULT hr = call.Text(0, argument); FAILED(hr)) return hr;
        return body(argument, call);
      };
    };
    // These names can still be looked up; only calling them reports that they are not implemented.
    auto unavailable = [](const ScriptCall&) { return E_NOTIMPL; };
    rows_ = {
        {u"trace", text([](const std::u16string& line, const ScriptCall&) {
           TraceOptionPage(u"trace:" + line);
           return S_OK;
         })},
        {u"getString", text([](const std::u16string& key, const ScriptCall& c) { return c.GiveText(TranslatedPageText(key)); })},
        {u"getFetch", text([](const std::u16string&, const ScriptCall& c) {
           return c.GiveText(u"[\"HTML\",\"XML\",\"XAML\",\"YAML\"]");
         })},
        {u"putAccessKey", unavailable},
        {u"raiseEvent", text([this](const std::u16string& name, const ScriptCall&) -> HRESULT {
           // After GiveUp the callback is empty, and raising an event then does nothing but still
           // succeeds.
           if (!navigate_) return S_OK;
           constexpr std::u16string_view kEvent = u"event://";
           if (name.compare(0, kEvent.size(), kEvent) == 0) return navigate_(u"option://event/" + name.substr(kEvent.size()));
           return navigate_(u"action://" + name);
         })},
        {u"showFileOpen", unavailable},
        {u"showFileSave", unavailable},
        {u"showFolderDlg", unavailable},
        {u"property", [this](const ScriptCall& call) {
           // The store is passed on at the time of the call. Once it has been given up, the
           // pointer in the values object stays null and is not revived here.
           if (store_) values_->store = store_;
           return call.GiveObject(values_.Get());
         }},
        {u"openSubDlg", [this](const ScriptCall& call) { return OpenSubDialog(call); }},
        {u"option", text([this](const std::u16string& command, const ScriptCall&) -> HRESULT {
           // "refresh" is the one command that does something; others are accepted and ignored.
           if (command == u"refresh" && loader_) return loader_->Reload();
           return S_OK;
         })},
        {u"attribute", [this](const ScriptCall& call) { return call.GiveObject(attributes_.Get()); }},
        {u"osVersion", [](const ScriptCall& call) {
           OSVERSIONINFOW version{};
           // GetVersionExW fails unless the size is filled in beforehand.
           version.dwOSVersionInfoSize = sizeof version;
           GetVersionExW(&version);
           // Major and minor version become one number: 6 and 1 give 6.1.
           return call.GiveNumber(version.dwMajorVersion + version.dwMinorVersion / 10.0);
         }},
        {u"ieVersion", [](const ScriptCall& call) { return call.GiveNumber(GetInternetExplorerVersionNumber()); }},
    };
  }

  // Picks the dialog by its first argument, compared without regard to ASCII case; the remaining
  // arguments depend on the kind. The return type differs too: text for the input, confirm and
  // search engine dialogs, a boolean for the key and gesture pages, nothing for the others.
  HRESULT OpenSubDialog(const ScriptCall& call) {
    std::u16string kind;
    if (HRESULT hr = call.Text(0, kind); FAILED(hr)) return hr;
    for (char16_t& c : kind)
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    auto argument = [&call](UINT index) {
      std::u16string text;
      // Leaves the text empty on failure, and a value that is not a string counts as empty in the
      // same way.
      call.Text(index, text);  // a missing one counts as empty
      return text;
    };
    if (kind == u"general_input") {
      std::u16string entered;
      const std::u16string message = argument(1), caption = argument(2), initial = argument(3);
      ShowInputBox(entered, message.c_str(), caption.c_str(), initial.c_str(), nullptr, nullptr);
      return call.GiveText(entered);
    }
    if (kind == u"confirm") {
      const std::u16string text = argument(1), caption = argument(2);
      // The script gets the words "yes" or "no", not a boolean.
      return call.GiveText(ShowMessageBox(text.c_str(), MB_YESNO, 0, caption.c_str(), 0, nullptr) == IDYES ? u"yes" : u"no");
    }
    if (kind == u"key_bind" || kind == u"mouse_gesture") {
      VARIANT ok;
      VariantInit(&ok);
      ok.vt = VT_BOOL;
      const bool applied = RunClassicOptionPage(kind == u"key_bind" ? MakeKeyBindPage() : MakeMouseGesturePage());
      ok.boolVal = applied ? VARIANT_TRUE : VARIANT_FALSE;
      return call.Give(ok);
    }
    if (kind == u"search_engin_new" || kind == u"search_engin_edit") {
      std::u16string stored;
      if (store_) {
        // A new engine is passed on with an empty id; only editing reads the id from argument 1.
        const std::u16string guid = kind == u"search_engin_edit" ? argument(1) : std::u16string();
        RunClassicOptionPage(MakeSearchEnginePage(*store_, guid, &stored), u"OK");
      }
      // Empty when there is no store or when the page put nothing into it.
      return call.GiveText(stored);
    }
    if (kind == u"horizontal_input") {
      const std::u16string message = argument(1), caption = argument(2), initial = argument(3);
      InputBox box;
      box.SetMessage(message.c_str());
      box.SetCaption(caption.c_str());
      box.SetInput(true, initial.c_str(), false, false);
      box.SetInputMode(InputBox::kCompactLayout);
      // Cancelling returns the initial text, so the script cannot tell it from confirming without
      // a change.
      return call.GiveText(box.DoModal(GetActiveWindow()) == IDOK ? box.GetInputText() : initial);
    }
    if (kind == u"headlinereader") {
      if (auto sheet = PluginByName<YzIRunnablePlugin>("HeadlineOptionDialog")) sheet->Run(nullptr, nullptr);
      return S_OK;
    }
    // Kinds not handled above are passed on with their name and the frame window, so other
    // components can show the dialog. One of them goes to an action, the rest to listeners of the
    // event.
    auto actions = PluginByName<YzIActionManager>("ActionManager");
    auto parameters = YziStringDictionary::Create();
    if (!actions || !parameters) return E_FAIL;
    char parent[32];
    // The window handle travels as text in lower-case hexadecimal without a prefix: 0x1A2B becomes
    // "1a2b". The buffer has room for the 16 digits of a 64-bit value.
    std::snprintf(parent, sizeof parent, "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(frame_)));
    // The lowered kind is sent, not the spelling the script used.
    parameters->SetValue(u"params", kind.c_str());
    parameters->SetValue(u"parent", tw::Utf8ToUtf16(parent).c_str());
    if (kind == u"superdragextension") return actions->ExecuteAction(u"SuperDragOption", parameters.Get());
    auto events = ServiceByName<YzIEventService>("EventService");
    return events ? events->FireEventNow(u"OpenSubOption", parameters.Get(), nullptr) : E_FAIL;
  }

  // Cuts the ties to the dialog while references to this object may remain. The values object is
  // cleared too, since a script can hold it on its own; calls arriving later find null pointers
  // and do nothing or fail.
  void GiveUp() {
    store_ = nullptr;
    loader_ = nullptr;
    navigate_ = nullptr;
    values_->store = nullptr;
  }

 private:
  // The store and the loader are borrowed, not owned, and must stay valid until GiveUp.
  OptionValueStore* store_;
  OptionLoader* loader_;
  OptionNavigate navigate_;
  HWND frame_;
  tw::ComRef<OptionValuesObject> values_;
  tw::ComRef<OptionAttributeObject> attributes_;
};

}  // namespace

void TraceOptionPage(const std::u16string& line) { std::fprintf(stderr, "%s\n", tw::Utf16ToUtf8(line).c_str()); }

std::optional<std::vector<OptionCall>> ParseOptionPageCalls(std::u16string_view text) {
  return CallParser(text).Statements();
}

// Runs the calls in order and stops at the first failure; what earlier calls did stays done.
// Expects each call to have at least one step, as the parser guarantees.
HRESULT RunOptionPageCalls(IDispatch* external, const std::vector<OptionCall>& calls, const OptionCallContext& context) {
  if (!external) return E_INVALIDARG;
  for (const OptionCall& call : calls) {
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = InvokeStep(external, call[0], context, &result);
    if (SUCCEEDED(hr) && call.size() > 1) {
      // A chained call needs an object to work on. "external.trace('a').get('b')" fails here,
      // after the trace has already run.
      if (result.vt != VT_DISPATCH || !result.pdispVal) {
        hr = DISP_E_TYPEMISMATCH;
      } else {
        VARIANT second;
        VariantInit(&second);
        hr = InvokeStep(result.pdispVal, call[1], context, &second);
        // The value of the last step is not used, but it may own a string or a reference.
        VariantClear(&second);
      }
    }
    // Must come after the second step: this result holds the reference to the object that step is
    // invoked on.
    VariantClear(&result);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The store and the loader are not owned by the returned object. Call ReleaseOptionExternal before
// destroying either of them.
ComPtr<IDispatch> MakeOptionExternal(OptionValueStore* store, OptionLoader* loader, OptionNavigate navigate,
                                     HWND frame) {
  auto* made = new OptionExternal(store, loader, std::move(navigate), frame);
  return ComPtr<IDispatch>::Adopt(static_cast<IDispatch*>(made));
}

// Pass only a pointer obtained from MakeOptionExternal, or null: the cast is unchecked. It ends
// the use of the borrowed pointers but does not drop the caller's COM reference.
void ReleaseOptionExternal(IDispatch* external) {
  if (external) static_cast<OptionExternal*>(external)->GiveUp();
}
