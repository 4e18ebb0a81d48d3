/*
 * Presents a Chromium page through the same browser-neutral interfaces, although the DOM can only
 * be reached by running scripts in it. Each lookup builds a script that stores the found elements
 * as globals in the page, under generated names, and returns a JSON snapshot of their members.
 * Element wrappers answer reads from that snapshot, and write by updating it and posting a script
 * that addresses the global. The snapshot ages until Refresh is called on an element or ClearCache
 * on a document. Script failures travel as text beginning with [ERROR], which the readers turn
 * into exceptions, null or an empty collection.
 */
#include "page/WrapBrowserWebkit.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/ScriptManager.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/com/object.h"
#include "platform/crypt.h"
#include "platform/utf16.h"

namespace {

// The text form with braces takes 38 characters and a terminator, so 40 is enough. Braces and
// dashes do no harm because the name is only used as a quoted key of window. Empty on failure.
std::u16string NewElementGuid() {
  GUID guid{};
  WCHAR text[40] = {};
  if (FAILED(CoCreateGuid(&guid)) || !StringFromGUID2(guid, text, 40)) return {};
  return text;
}

std::u16string Number(long long value) { return tw::Utf8ToUtf16(std::to_string(value)); }

// The range is tested before the cast because converting an out-of-range double to int is
// undefined. NaN and the infinities give 0; a fraction is cut toward zero.
int ClampToInt(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(value);
}

// The script functions the element and collection scripts share. The options decide which
// extra members each snapshot carries.
std::u16string ScriptFunctions(TWrapBrowserElementCacheOption option) {
  // Turns an option bit into a script literal, so the choice is made in the page and members not
  // asked for are never computed or sent.
  auto flag = [&](unsigned bit) { return std::u16string(option & bit ? u"true" : u"false"); };
  // The first element is stored as window[guid] and its ancestors as guid_2, guid_3 and so on. In
  // a collection with base G the items are G_1 and G_2, and their parents G_1_2 and G_2_2, so
  // names never meet. Null elements are left out of the array. With the parent option the whole
  // chain up to the root is captured using the same options, so adding innerHTML or outerHTML
  // repeats the markup at every level. Sizes travel as strings, which SnapshotSize parses.
  return u"  var options = {parent: " + flag(coIncludeParent) + u", innerHTML: " + flag(coIncludeInnerHTML) +
         u", outerHTML: " + flag(coIncludeOuterHTML) + u", rect: " + flag(coIncludeBoundingClientRect) +
         u"};\n"
         u"  function internalElementToObject(elem, guid_info) {\n"
         u"    if (!elem) return null;\n"
         u"    guid_info.counter++;\n"
         u"    var guid = guid_info.guid;\n"
         u"    if (guid_info.counter > 1) guid = guid + \"_\" + guid_info.counter;\n"
         u"    window[guid] = elem;\n"
         u"    var result = {\n"
         u"      guid: guid,\n"
         u"      scrollTop: String(elem.scrollTop),\n"
         u"      scrollLeft: String(elem.scrollLeft),\n"
         u"      scrollWidth: String(elem.scrollWidth),\n"
         u"      scrollHeight: String(elem.scrollHeight),\n"
         u"      clientTop: String(elem.clientTop),\n"
         u"      clientLeft: String(elem.clientLeft),\n"
         u"      clientWidth: String(elem.clientWidth),\n"
         u"      clientHeight: String(elem.clientHeight),\n"
         u"      tagName: String(elem.tagName),\n"
         u"      className: String(elem.className),\n"
         u"      id: String(elem.id)\n"
         u"    };\n"
         u"    if (options.innerHTML) result.innerHTML = elem.innerHTML;\n"
         u"    if (options.outerHTML) result.outerHTML = elem.outerHTML;\n"
         u"    if (options.rect) {\n"
         u"      var rect = elem.getBoundingClientRect();\n"
         u"      result.boundingClientRect = {left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom};\n"
         u"    }\n"
         u"    if (options.parent && elem.parentElement) {\n"
         u"      result.parentElement = internalElementToObject(elem.parentElement, guid_info);\n"
         u"    }\n"
         u"    return result;\n"
         u"  }\n"
         u"  function elementToObject(elem, guid_base) {\n"
         u"    return internalElementToObject(elem, {guid: guid_base, counter: 0});\n"
         u"  }\n"
         u"  function internalEllementCollectionToArray(collection, guid_info) {\n"
         u"    var result = [];\n"
         u"    for (var i = 0; i < collection.length; i++) {\n"
         u"      guid_info.counter++;\n"
         u"      var item = elementToObject(collection[i], guid_info.guid + \"_\" + guid_info.counter);\n"
         u"      if (item) result.push(item);\n"
         u"    }\n"
         u"    return result;\n"
         u"  }\n"
         u"  function elementCollectionToArray(collection, guid_base) {\n"
         u"    return JSON.stringify(internalEllementCollectionToArray(collection, {guid: guid_base, counter: 0}));\n"
         u"  }\n";
}

// Tag names, guids and markup enter scripts through this, so that a quote or a line break inside
// them does not end the literal early.
std::u16string Quoted(const std::u16string& text) { return u"\"" + EscapeScriptLiteral(text) + u"\""; }

// The enclosing function keeps the helpers out of the page's global scope. A runtime exception
// becomes a returned text; ReadElementSnapshot and CollectionFromExpression recognise it by its
// [ERROR] prefix, so the three must agree on it.
std::u16string WithErrorForm(const std::u16string& functions, const std::u16string& body) {
  return u"(function() {\n" + functions + u"  try {\n" + body +
         u"  } catch (e) {\n"
         u"    return \"[ERROR] \" + e;\n"
         u"  }\n"
         u"})();";
}

// The script expression under which the page knows a stored element.
std::u16string ExpressionOf(const std::u16string& guid) { return u"window[" + Quoted(guid) + u"]"; }

// The engine answers with the JSON text of the script's value: a text comes quoted, undefined
// and null as "null". The text itself, empty for null; any other answer as it came.
std::u16string ScriptValueText(const std::u16string& answer) {
  std::u16string error;
  // Wrapping the answer in brackets lets a bare scalar parse as an array of one item: the quoted
  // text "abc" becomes ["abc"] and yields abc. The element scripts return text made by
  // JSON.stringify, which the engine quotes once more, and this takes that outer layer off.
  ComPtr<IJSONValue> list = TJSONParser::ParseJSONText(u"[" + answer + u"]", error);
  ComPtr<IJSONArray> values = list && error.empty() ? list->QueryArray() : nullptr;
  // An empty answer makes an empty array and so comes back as it is, still empty.
  if (!values || values->Count() != 1) return answer;
  ComPtr<IJSONValue> value = values->GetItem(0);
  if (value && value->IsString()) return value->AsString();
  // Numbers, booleans, arrays and objects keep their JSON text.
  return value && value->IsNull() ? std::u16string() : answer;
}

// Evaluates and waits; an empty text when the engine gave nothing.
std::u16string Evaluate(IWebkitScriptManager* scripts, const std::u16string& script) {
  std::u16string result;
  // A script that could not be run and one that returned null both end up as empty text.
  // ReadElementSnapshot treats that as no result.
  if (!scripts || !scripts->ExecuteScript(script, result)) return {};
  return ScriptValueText(result);
}

// One element of the page, seen through its last snapshot. The wrapper owns the global named by
// elementGuid_: it is the handle for every later script and is deleted with the wrapper. Members
// the options left out read as empty or zero.
class TWrapBrowserElementWebkit final
    : public tw::ComObject<TWrapBrowserElementWebkit, IWrapBrowserElement, IWrapBrowserWebkitElement> {
 public:
  // From a snapshot; a nested "parentElement" becomes the parent's own wrapper.
  TWrapBrowserElementWebkit(ComPtr<IWebkitScriptManager> scripts, int zoom, ComPtr<IJSONObject> snapshot,
                            TWrapBrowserElementCacheOption option)
      : scripts_(std::move(scripts)), browserZoom_(zoom), cacheOption_(option) {
    TakeSnapshot(std::move(snapshot));
  }
  // The global keeps the element reachable in the page, so it has to be removed or the page would
  // accumulate one entry for each wrapper ever made. The script is posted because nobody needs its
  // answer.
  ~TWrapBrowserElementWebkit() override {
    if (!elementGuid_.empty() && scripts_)
      scripts_->PostScript(u"(function() {\n  delete window[" + Quoted(elementGuid_) + u"];\n})();");
  }

  // Sizes come from the snapshot, scaled by the zoom; no script runs, so changes made by the page
  // show only after Refresh.
  STDMETHODIMP_(int) GetScrollTop() override { return Size(u"scrollTop"); }
  STDMETHODIMP_(int) GetScrollLeft() override { return Size(u"scrollLeft"); }
  STDMETHODIMP_(int) GetScrollWidth() override { return Size(u"scrollWidth"); }
  STDMETHODIMP_(int) GetScrollHeight() override { return Size(u"scrollHeight"); }
  STDMETHODIMP_(int) GetClientTop() override { return Size(u"clientTop"); }
  STDMETHODIMP_(int) GetClientLeft() override { return Size(u"clientLeft"); }
  STDMETHODIMP_(int) GetClientWidth() override { return Size(u"clientWidth"); }
  STDMETHODIMP_(int) GetClientHeight() override { return Size(u"clientHeight"); }
  STDMETHODIMP_(std::u16string) GetTagName() override { return Text(u"tagName"); }
  STDMETHODIMP_(std::u16string) GetClassName() override { return Text(u"className"); }
  STDMETHODIMP_(std::u16string) GetId() override { return Text(u"id"); }
  // Null unless the snapshot was taken with coIncludeParent, even when the element does have a
  // parent.
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) GetParentElement() override { return parentElement_; }
  // Empty unless the matching option was set when the snapshot was taken, or the text has been
  // written through this wrapper.
  STDMETHODIMP_(std::u16string) GetInnerHTML() override { return Text(u"innerHTML"); }
  STDMETHODIMP_(std::u16string) GetOuterHTML() override { return Text(u"outerHTML"); }
  STDMETHODIMP_(void) SetScrollTop(int value) override { SetScroll(u"scrollTop", value); }
  STDMETHODIMP_(void) SetScrollLeft(int value) override { SetScroll(u"scrollLeft", value); }
  STDMETHODIMP_(void) SetClassName(const std::u16string& value) override { SetText(u"className", value); }
  STDMETHODIMP_(void) SetInnerHTML(const std::u16string& value) override { SetText(u"innerHTML", value); }
  STDMETHODIMP_(void) SetOuterHTML(const std::u16string& value) override { SetText(u"outerHTML", value); }
  // Needs coIncludeBoundingClientRect, otherwise all zero. The edges are not scaled by the zoom,
  // unlike the sizes.
  STDMETHODIMP_(RECT) GetBoundingClientRect() override { return SnapshotRect(cacheJSON_.Get()); }
  STDMETHODIMP_(void) AppendChild(IWrapBrowserElement* element) override {
    ComPtr<IWrapBrowserWebkitElement> child;
    // A wrapper of the other engine has no script expression, so it fails the query and is
    // ignored.
    if (!element || !scripts_ ||
        FAILED(element->QueryInterface(tw::kInterfaceId<IWrapBrowserWebkitElement>, child.PutVoid())))
      return;
    // Both elements are named by their globals, so the child's wrapper must still exist when this
    // is posted. Neither snapshot changes; parent and sizes are current again only after Refresh.
    scripts_->PostScript(u"(function() {" + GetElementExpression() + u".appendChild(" + child->GetElementExpression() +
                         u");})();");
  }
  STDMETHODIMP_(void) Refresh() override {
    // The old values are dropped first, so a failed refresh leaves empty members and not outdated
    // ones.
    cacheJSON_.Reset();
    // The old parent goes before the new snapshot is requested. Its destructor posts a delete for
    // the name guid_2, and the new snapshot stores the parent under that same name; a delete
    // posted later would remove the new entry.
    parentElement_.Reset();
    if (elementGuid_.empty()) return;
    try {
      // Copied because TakeSnapshot overwrites elementGuid_. The script looks the element up by
      // its global and stores it again under the same name. After a navigation the global is
      // undefined, the script answers null, and ReadElementSnapshot throws.
      const std::u16string guid = elementGuid_;
      TakeSnapshot(ReadElementSnapshot(Evaluate(scripts_.Get(), MakeElementScript(ExpressionOf(guid), guid, cacheOption_))));
      // The page's global stays the wrapper's, whatever the answer named.
      elementGuid_ = guid;
    } catch (const std::exception&) {
      // The element is gone from the page: its members read as empty from now on.
    }
  }
  STDMETHODIMP_(std::u16string) GetElementExpression() override { return ExpressionOf(elementGuid_); }

 private:
  // Shared by the constructor and Refresh. With a null snapshot the wrapper stays empty.
  void TakeSnapshot(ComPtr<IJSONObject> snapshot) {
    cacheJSON_ = std::move(snapshot);
    if (!cacheJSON_) return;
    ComPtr<IJSONValue> guid;
    // The name the page really used is taken from the snapshot, since parents and collection items
    // get a suffix the caller did not choose.
    if (cacheJSON_->TryGetValue(u"guid", guid) && guid && guid->IsString()) elementGuid_ = guid->AsString();
    ComPtr<IJSONValue> parent;
    // The nested object holds its own parent in turn, so this recursion builds wrappers for the
    // complete captured chain, each owning its own global.
    if (cacheJSON_->TryGetValue(u"parentElement", parent) && parent && parent->IsObject())
      parentElement_ = ComPtr<IWrapBrowserElement>(
          TWrapBrowserElementWebkit::Make(scripts_, browserZoom_, parent->QueryObject(), cacheOption_));
  }
  int Size(const char16_t* name) { return SnapshotSize(cacheJSON_.Get(), name, browserZoom_); }
  // Only JSON strings are accepted; a missing member or another type reads as empty text.
  std::u16string Text(const char16_t* name) {
    ComPtr<IJSONValue> value;
    if (!cacheJSON_ || !cacheJSON_->TryGetValue(name, value) || !value || !value->IsString()) return {};
    return value->AsString();
  }
  // Converts the zoomed value to page units, the inverse of what Size does: 300 at zoom 150 writes
  // 200, and Size then reads 300 again. Truncation can cost a unit: 100 writes 66, which reads
  // back as 99.
  void SetScroll(const char16_t* name, int value) {
    long long page = value;
    if (browserZoom_ != 0 && browserZoom_ != 100) page = page * 100 / browserZoom_;
    const int written = ClampToInt(double(page));
    // Stored as text, like the snapshot's own sizes. The page may limit the scroll position to its
    // valid range, and the cached value does not show that before Refresh.
    if (cacheJSON_) cacheJSON_->SetString(name, Number(written));
    if (scripts_)
      scripts_->PostScript(u"(function(){" + GetElementExpression() + u"." + name + u" = " + Number(written) + u";})();");
  }
  void SetText(const char16_t* name, const std::u16string& value) {
    // Only the named member is updated. After writing innerHTML, for example, a cached outerHTML
    // or scrollHeight still describes the old content.
    if (cacheJSON_) cacheJSON_->SetString(name, value);
    if (scripts_)
      scripts_->PostScript(u"(function() {\n  " + GetElementExpression() + u"." + name + u" = " + Quoted(value) +
                           u";\n})();");
  }

  const ComPtr<IWebkitScriptManager> scripts_;
  // The zoom when the wrapper was made; Refresh does not update it.
  const int browserZoom_;
  ComPtr<IJSONObject> cacheJSON_;
  // Empty means that there is no global to delete and nothing Refresh could look up.
  std::u16string elementGuid_;
  ComPtr<IWrapBrowserElement> parentElement_;
  // Kept so that Refresh captures the same members again, and passed on to the parent wrappers.
  const TWrapBrowserElementCacheOption cacheOption_;
};

// The element `expression` names, or null when it does not exist or cannot be read.
ComPtr<IWrapBrowserElement> ElementFromExpression(const ComPtr<IWebkitScriptManager>& scripts, int zoom,
                                                  const std::u16string& expression, TWrapBrowserElementCacheOption option) {
  try {
    // A lookup that finds nothing takes the same way as an error: the script returns the text
    // null, which is no object, so ReadElementSnapshot throws and the caller gets null.
    ComPtr<IJSONObject> snapshot =
        ReadElementSnapshot(Evaluate(scripts.Get(), MakeElementScript(expression, NewElementGuid(), option)));
    return ComPtr<IWrapBrowserElement>(TWrapBrowserElementWebkit::Make(scripts, zoom, std::move(snapshot), option));
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Holds wrappers built from one script answer, so the list does not follow later changes in the
// page, and asking for the same index twice gives the same wrapper.
class TWrapBrowserElementCollectionWebkit final
    : public tw::ComObject<TWrapBrowserElementCollectionWebkit, IWrapBrowserElementCollection> {
 public:
  explicit TWrapBrowserElementCollectionWebkit(std::vector<ComPtr<IWrapBrowserElement>> list) : list_(std::move(list)) {}
  STDMETHODIMP_(int) GetCount() override { return int(list_.size()); }
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) GetItem(int index) override {
    if (index < 0 || index >= GetCount()) return nullptr;
    return list_[index];
  }

 private:
  const std::vector<ComPtr<IWrapBrowserElement>> list_;
};

// Fetches all items with one script. Unlike the single lookup, an error or an unreadable answer
// gives an empty collection, so callers need not tell failure from no match.
ComPtr<IWrapBrowserElementCollection> CollectionFromExpression(const ComPtr<IWebkitScriptManager>& scripts, int zoom,
                                                               const std::u16string& expression,
                                                               TWrapBrowserElementCacheOption option) {
  std::vector<ComPtr<IWrapBrowserElement>> list;
  const std::u16string answer = Evaluate(scripts.Get(), MakeCollectionScript(expression, NewElementGuid(), option));
  std::u16string error;
  ComPtr<IJSONValue> parsed;
  // The prefix is tested first because the error form is not JSON.
  if (!answer.empty() && answer.rfind(u"[ERROR]", 0) != 0) parsed = TJSONParser::ParseJSONText(answer, error);
  ComPtr<IJSONArray> items = parsed && error.empty() && parsed->IsArray() ? parsed->QueryArray() : nullptr;
  for (int i = 0; items && i < items->Count(); ++i) {
    ComPtr<IJSONValue> item = items->GetItem(i);
    // Each entry that is not an object is passed over, so the collection can be shorter than the
    // array.
    if (!item || !item->IsObject()) continue;
    list.push_back(ComPtr<IWrapBrowserElement>(TWrapBrowserElementWebkit::Make(scripts, zoom, item->QueryObject(), option)));
  }
  return ComPtr<IWrapBrowserElementCollection>(TWrapBrowserElementCollectionWebkit::Make(std::move(list)));
}

// Compat mode, URL, body and root come from a single snapshot, taken when one of them is first
// asked for and kept until ClearCache. The other lookups run their own script at each call and use
// the option passed to them, not the document's.
class TWrapBrowserDocumentWebkit final : public tw::ComObject<TWrapBrowserDocumentWebkit, IWrapBrowserDocument> {
 public:
  TWrapBrowserDocumentWebkit(ComPtr<IWebkitScriptManager> scripts, int zoom, TWrapBrowserElementCacheOption option)
      : scriptManager_(std::move(scripts)), zoom_(zoom), cacheOption_(option) {}

  // Chromium has no documentMode property, so there is no mode to report.
  STDMETHODIMP_(int) GetDocumentMode() override { return 0; }
  STDMETHODIMP_(std::u16string) GetCompatMode() override { return Member(u"compatMode"); }
  // In standards mode Chromium scrolls the page by its root element, and the body's scroll
  // position moves nothing: the root is the element that scrolls there, as on Trident.
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) GetScrollingElement() override { return GetViewportElement(); }
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) GetViewportElement() override {
    Snapshot();
    // The same wrapper is returned until ClearCache, so a scroll position set through it is seen
    // by everyone who holds it. When the snapshot failed, the mode is empty and the body null, so
    // the result is null.
    if (tw::WideCompareNoCase(Member(u"compatMode"), u"CSS1Compat") == 0) return documentElementCache_;
    return bodyCache_;
  }
  STDMETHODIMP_(std::u16string) GetURL() override { return Member(u"URL"); }
  STDMETHODIMP_(ComPtr<IWrapBrowserElementCollection>) GetElementsByTagName(const std::u16string& tag,
                                                                             TWrapBrowserElementCacheOption option) override {
    return CollectionFromExpression(scriptManager_, zoom_, u"document.getElementsByTagName(" + Quoted(tag) + u")", option);
  }
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) ElementFromPoint(int x, int y, TWrapBrowserElementCacheOption option) override {
    // The coordinates enter the script as they are, in the page's client pixels, with no zoom
    // correction.
    return ElementFromExpression(scriptManager_, zoom_, u"document.elementFromPoint(" + Number(x) + u"," + Number(y) + u")",
                                 option);
  }
  STDMETHODIMP_(ComPtr<IWrapBrowserElementCollection>) ElementsFromPoints(const std::vector<POINT>& points,
                                                                           TWrapBrowserElementCacheOption option) override {
    // All points go into one script, so the cost is one round trip however many there are. A point
    // at 10, 20 adds the statement points.push({left: 10, top: 20}); to it.
    std::u16string expression = u"(function() {\n    var points = [];\n";
    for (const POINT& point : points)
      expression += u"    points.push({left: " + Number(point.x) + u", top: " + Number(point.y) + u"});\n";
    expression +=
        u"    var result = [];\n"
        u"    for (var i = 0; i < points.length; i++) result.push(document.elementFromPoint(points[i].left, points[i].top));\n"
        u"    return result;\n"
        u"  })()";
    return CollectionFromExpression(scriptManager_, zoom_, expression, option);
  }
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) CreateElement(const std::u16string& tag, TWrapBrowserElementCacheOption option) override {
    // Until it is appended, the new element is held in the page only by its global. Releasing the
    // wrapper before AppendChild therefore lets the element go.
    return ElementFromExpression(scriptManager_, zoom_, u"document.createElement(" + Quoted(tag) + u")", option);
  }
  // The next member read takes a new snapshot. Wrappers already handed out stay usable, since
  // their holders keep them alive, but they are not refreshed.
  STDMETHODIMP_(void) ClearCache() override {
    documentElementCache_.Reset();
    bodyCache_.Reset();
    cacheJSON_.Reset();
    snapshotTaken_ = false;
  }
  // False tells callers that members come from snapshots and may be out of date.
  STDMETHODIMP_(bool) IsDirectAccess() override { return false; }
  // Posted without waiting; use EvaluateScript when the result or the success matters.
  STDMETHODIMP_(void) ExecuteScript(const std::u16string& script) override {
    if (scriptManager_) scriptManager_->PostScript(script);
  }
  STDMETHODIMP_(bool) EvaluateScript(const std::u16string& script, std::u16string& result) override {
    result.clear();
    // False means the script could not be run. A script that ran and returned null gives true with
    // an empty result.
    if (!scriptManager_ || !scriptManager_->ExecuteScript(script, result)) return false;
    result = ScriptValueText(result);
    return true;
  }

 private:
  void Snapshot() {
    if (snapshotTaken_) return;
    // Set before the attempt, so a page that cannot answer costs one script and not one for each
    // member read. Only ClearCache allows another try.
    snapshotTaken_ = true;
    try {
      // Body and root need separate names, as each wrapper deletes its own global.
      cacheJSON_ = ReadElementSnapshot(Evaluate(scriptManager_.Get(), MakeDocumentScript(NewElementGuid(), NewElementGuid())));
    } catch (const std::exception&) {
      return;
    }
    // The document script captures no optional members, so markup, parent and rectangle are absent
    // from these two elements at first. They are given the document's option and pick those
    // members up on their first Refresh.
    auto element = [&](const char16_t* name) -> ComPtr<IWrapBrowserElement> {
      ComPtr<IJSONValue> value;
      if (!cacheJSON_->TryGetValue(name, value) || !value || !value->IsObject()) return nullptr;
      return CreateWebkitElementFromSnapshot(scriptManager_.Get(), zoom_, value->QueryObject().Get(), cacheOption_);
    };
    bodyCache_ = element(u"body");
    documentElementCache_ = element(u"documentElement");
  }
  std::u16string Member(const char16_t* name) {
    Snapshot();
    ComPtr<IJSONValue> value;
    if (!cacheJSON_ || !cacheJSON_->TryGetValue(name, value) || !value || !value->IsString()) return {};
    return value->AsString();
  }

  const ComPtr<IWebkitScriptManager> scriptManager_;
  // Read when the document was requested; fetch the document again after a zoom change.
  const int zoom_;
  ComPtr<IWrapBrowserElement> documentElementCache_;
  ComPtr<IWrapBrowserElement> bodyCache_;
  ComPtr<IJSONObject> cacheJSON_;
  bool snapshotTaken_ = false;
  const TWrapBrowserElementCacheOption cacheOption_;
};

// Keeps no page state of its own: both the script manager and the zoom are obtained through the
// callbacks of the source.
class TWrapBrowserWebkit final : public tw::ComObject<TWrapBrowserWebkit, IWrapBrowser> {
 public:
  explicit TWrapBrowserWebkit(TWebkitBrowserSource source) : source_(std::move(source)) {}
  STDMETHODIMP_(ComPtr<IWrapBrowserDocument>) GetDocument(TWrapBrowserElementCacheOption option) override {
    // Each document gets its own script manager, which its elements and collections share. A
    // source without the callback, or a callback giving null, means no document.
    ComPtr<IWebkitScriptManager> scripts = source_.MakeScriptManager ? source_.MakeScriptManager() : nullptr;
    if (!scripts) return nullptr;
    return ComPtr<IWrapBrowserDocument>(TWrapBrowserDocumentWebkit::Make(std::move(scripts), GetZoom(), option));
  }
  // Loading is not tracked on this side, so a caller cannot wait for the page with it.
  STDMETHODIMP_(bool) IsBusy() override { return false; }
  STDMETHODIMP_(int) GetZoom() override {
    const int zoom = source_.Zoom ? source_.Zoom() : 0;
    // A zero or negative value, or a missing callback, counts as unscaled.
    return zoom > 0 ? zoom : 100;
  }
  STDMETHODIMP_(bool) IsTrident() override { return false; }
  STDMETHODIMP_(bool) IsChromium() override { return true; }

 private:
  const TWebkitBrowserSource source_;
};

}  // namespace

// Works in one pass over the input, so backslashes it adds are not escaped again: C:\new becomes
// C:\\new. Both kinds of quote are covered, so the result fits either kind of literal. Other
// characters, including non-ASCII ones, pass unchanged.
std::u16string EscapeScriptLiteral(const std::u16string& text) {
  std::u16string escaped;
  escaped.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'\\': escaped += u"\\\\"; break;
      case u'\b': escaped += u"\\b"; break;
      case u'\t': escaped += u"\\t"; break;
      case u'\n': escaped += u"\\n"; break;
      case u'\v': escaped += u"\\v"; break;
      case u'\f': escaped += u"\\f"; break;
      case u'\r': escaped += u"\\r"; break;
      case u'\'': escaped += u"\\'"; break;
      case u'"': escaped += u"\\\""; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The expression is inserted as code, not as a literal, so any text within it must already be
// quoted. Its runtime errors are caught by the error form; a syntax error is not, because then the
// whole script fails to parse.
std::u16string MakeElementScript(const std::u16string& expression, const std::u16string& guid,
                                 TWrapBrowserElementCacheOption option) {
  return WithErrorForm(ScriptFunctions(option),
                       u"    return JSON.stringify(elementToObject(" + expression + u", " + Quoted(guid) + u"));\n");
}

std::u16string MakeCollectionScript(const std::u16string& expression, const std::u16string& guid,
                                    TWrapBrowserElementCacheOption option) {
  // The expression is stored in a variable first, so it is evaluated once and not again for every
  // item the loop visits.
  return WithErrorForm(ScriptFunctions(option), u"    var col = " + expression + u";\n    return elementCollectionToArray(col, " +
                                                    Quoted(guid) + u");\n");
}

// Asks for everything the document caches in one round trip. Option 0 keeps the answer small:
// without it, the markup of body and root would each contain the whole page.
std::u16string MakeDocumentScript(const std::u16string& bodyGuid, const std::u16string& rootGuid) {
  return WithErrorForm(ScriptFunctions(0), u"    return JSON.stringify({\n"
                                           u"      compatMode: document.compatMode,\n"
                                           u"      URL: document.URL,\n"
                                           u"      body: elementToObject(document.body, " +
                                               Quoted(bodyGuid) +
                                               u"),\n"
                                               u"      documentElement: elementToObject(document.documentElement, " +
                                               Quoted(rootGuid) + u")\n    });\n");
}

ComPtr<IJSONObject> ReadElementSnapshot(const std::u16string& answer) {
  // A script error keeps its message in its own exception type. Empty text, invalid JSON and JSON
  // that is not an object, such as null, all count as an empty result.
  if (answer.rfind(u"[ERROR]", 0) == 0) throw EWrapBrowserWebkitElementJsError(tw::Utf16ToUtf8(answer));
  std::u16string error;
  ComPtr<IJSONValue> parsed;
  if (!answer.empty()) parsed = TJSONParser::ParseJSONText(answer, error);
  if (!parsed || !error.empty() || !parsed->IsObject()) throw EWrapBrowserWebkitElementJsEmptyResultError();
  return parsed->QueryObject();
}

// Lets callers holding raw pointers make a wrapper. The wrapper takes over the global named in the
// snapshot and deletes it at its end, so one snapshot should not be wrapped twice.
ComPtr<IWrapBrowserElement> CreateWebkitElementFromSnapshot(IWebkitScriptManager* scripts, int zoom,
                                                            IJSONObject* snapshot, TWrapBrowserElementCacheOption option) {
  if (!snapshot) return nullptr;
  return ComPtr<IWrapBrowserElement>(TWrapBrowserElementWebkit::Make(
      ComPtr<IWebkitScriptManager>(scripts), zoom, ComPtr<IJSONObject>(snapshot), option));
}

// Accepts a number or a text, since the scripts send sizes as strings. With zoom 150 the text
// "100.5" gives 150.75 and so 150.
int SnapshotSize(IJSONObject* snapshot, const std::u16string& name, int zoom) {
  ComPtr<IJSONValue> value;
  if (!snapshot || !snapshot->TryGetValue(name, value) || !value) return 0;
  double number = 0;
  if (value->IsNumber()) {
    number = double(value->AsFloat());
  } else if (value->IsString()) {
    const std::string text = tw::Utf16ToUtf8(value->AsString());
    char* end = nullptr;
    number = std::strtod(text.c_str(), &end);
    // Nothing numeric at the start, as in "undefined", reads as 0. A number followed by other text
    // is taken up to where it ends.
    if (end == text.c_str()) return 0;
  } else {
    return 0;
  }
  // strtod also accepts nan and inf, which must not reach the scaling.
  if (number == 0 || !std::isfinite(number)) return 0;
  if (zoom != 0 && zoom != 100) number = number * zoom / 100;
  return ClampToInt(std::trunc(number));
}

RECT SnapshotRect(IJSONObject* snapshot) {
  RECT rect{};
  ComPtr<IJSONValue> value;
  if (!snapshot || !snapshot->TryGetValue(u"boundingClientRect", value) || !value || !value->IsObject()) return rect;
  ComPtr<IJSONObject> box = value->QueryObject();
  auto side = [&](const char16_t* name) {
    ComPtr<IJSONValue> member;
    // A missing or non-numeric edge is 0 and leaves the others valid. The rectangle's members are
    // numbers in the snapshot, unlike the sizes, so no text is parsed.
    if (!box->TryGetValue(name, member) || !member || !member->IsNumber()) return 0;
    // Nearest, an exact half to the even neighbour: the default rounding of the floating point unit.
    return ClampToInt(std::nearbyint(double(member->AsFloat())));
  };
  rect.left = side(u"left");
  rect.top = side(u"top");
  rect.right = side(u"right");
  rect.bottom = side(u"bottom");
  return rect;
}

// Builds the wrapper on any pair of callbacks, without needing the service core or a browser
// object.
ComPtr<IWrapBrowser> CreateWebkitBrowserWith(TWebkitBrowserSource source) {
  return ComPtr<IWrapBrowser>(TWrapBrowserWebkit::Make(std::move(source)));
}

ComPtr<IWrapBrowser> CreateWebkitBrowser(IServiceCoreWrap* serviceCore, YzIBrowser* browser, bool unblockScript) {
  if (!serviceCore || !browser) return nullptr;
  ComPtr<IServiceCoreWrap> core(serviceCore);
  ComPtr<YzIBrowser> held(browser);
  // The callbacks hold their own references, so core and browser live as long as the wrapper does.
  // The zoom is read anew at each GetZoom and cut to a whole percentage, while unblockScript is
  // fixed now for every script manager made later.
  return CreateWebkitBrowserWith(TWebkitBrowserSource{
      [core, held, unblockScript] { return CreateWebkitScriptManager(core.Get(), held.Get(), unblockScript); },
      [core, held] { return int(core->GetZoomRatio(held.Get())); }});
}
