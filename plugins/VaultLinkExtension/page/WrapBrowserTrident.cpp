/*
 * Presents a hosted Internet Explorer control through the browser-neutral IWrapBrowser interfaces
 * by calling its DOM objects directly. A browser wrapper hands out document wrappers, which hold
 * it so that they can ask for the zoom whenever they produce elements or collections. Elements
 * read and write the live DOM object they hold, so there is no cache to refresh. Scroll and client
 * measures pass through TridentToScreen on the way out and scroll positions through TridentToPage
 * on the way in. A missing object reads as null, zero or empty text, while a failed DOM call
 * mostly throws through Check.
 */
#include "page/WrapBrowserTrident.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

#include "framework/ShellUtilities.h"
#include "platform/atl/comvalue.h"
#include "platform/com/object.h"
#include "platform/utf16.h"
#include "platform/web.h"
#include "platform/web_window.h"

namespace {

// Callers compute in 64 bits and narrow here, so a large product saturates instead of wrapping:
// 2,000,000,000 at zoom 200 becomes 4,000,000,000 and comes back as 2,147,483,647.
int Clamp(long long value) {
  return int(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// An automation failure other than a missing element goes to the caller, which gives up the
// whole operation (the capture does).
void Check(HRESULT hr) {
  // FAILED looks at the sign only, so S_FALSE and the other success codes pass. The HRESULT itself
  // is not carried in the exception.
  if (FAILED(hr)) throw std::runtime_error("automation call failed");
}

// A null BSTR is a legal empty string in COM. The copy ends at the first null character, whatever
// length the BSTR records.
std::u16string TextOf(BSTR text) { return text ? std::u16string(text) : std::u16string(); }

// A property of an object read by name, for what the document offers only that way.
bool GetByName(IDispatch* object, const char16_t* name, VARIANT& value) {
  // On any failure before the property is read, value is left as the caller passed it.
  if (!object) return false;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) return false;
  DISPPARAMS none{};
  // VariantInit overwrites without releasing, so the caller must pass an empty variant. The
  // callers here pass a fresh CComVariant, which also frees what Invoke stores in it.
  VariantInit(&value);
  return SUCCEEDED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr));
}

// Calls a method with positional arguments only. IDispatch expects them in reverse order, the last
// argument first, which matters as soon as count exceeds one. The arguments stay the caller's to
// release.
bool CallByName(IDispatch* object, const char16_t* name, VARIANT* arguments, UINT count) {
  if (!object) return false;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) return false;
  DISPPARAMS params{arguments, nullptr, count, 0};
  VARIANT result;
  VariantInit(&result);
  const bool done = SUCCEEDED(object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr));
  // The method's return value is dropped, but it may own a reference or a string and so has to be
  // cleared.
  VariantClear(&result);
  return done;
}

// The DOM's interfaces are automation interfaces: each is its object's IDispatch as it is (not
// every object answers IDispatch when asked for it by identifier).
template <class I>
ComPtr<IDispatch> AsDispatch(const ComPtr<I>& object) {
  // A plain upcast, with no QueryInterface involved; a null pointer stays null.
  return object ? ComPtr<IDispatch>(static_cast<IDispatch*>(object.Get())) : nullptr;
}

class TWrapBrowserTrident;

// One DOM element. The zoom and DPI are those given at construction, so after a zoom change the
// element must be fetched again to get correctly scaled sizes. IWrapBrowserTridentElement is what
// lets AppendChild of another wrapper reach the raw object.
class TWrapBrowserElementTrident final
    : public tw::ComObject<TWrapBrowserElementTrident, IWrapBrowserElement, IWrapBrowserTridentElement> {
 public:
  TWrapBrowserElementTrident(ComPtr<IDispatch> element, int opticalZoom, TScreenDpi dpi)
      : element_(std::move(element)), opticalZoom_(opticalZoom), dpi_(dpi) {
    // The typed pointers are obtained once here. Each accessor tests the one it needs, so an
    // object lacking IHTMLElement2, for example, reads as zero sizes and ignores scroll writes.
    if (element_) {
      html_ = element_.As<IHTMLElement>();
      html2_ = element_.As<IHTMLElement2>();
    }
  }

  // The getters differ only in the DOM property they name and in the axis: tops and heights scale
  // by the vertical DPI, lefts and widths by the horizontal one.
  STDMETHODIMP_(int) GetScrollTop() override { return Vertical(&IHTMLElement2::get_scrollTop); }
  STDMETHODIMP_(int) GetScrollLeft() override { return Horizontal(&IHTMLElement2::get_scrollLeft); }
  STDMETHODIMP_(int) GetScrollWidth() override { return Horizontal(&IHTMLElement2::get_scrollWidth); }
  STDMETHODIMP_(int) GetScrollHeight() override { return Vertical(&IHTMLElement2::get_scrollHeight); }
  STDMETHODIMP_(int) GetClientTop() override { return Vertical(&IHTMLElement2::get_clientTop); }
  STDMETHODIMP_(int) GetClientLeft() override { return Horizontal(&IHTMLElement2::get_clientLeft); }
  STDMETHODIMP_(int) GetClientWidth() override { return Horizontal(&IHTMLElement2::get_clientWidth); }
  STDMETHODIMP_(int) GetClientHeight() override { return Vertical(&IHTMLElement2::get_clientHeight); }
  STDMETHODIMP_(std::u16string) GetTagName() override { return Text(&IHTMLElement::get_tagName); }
  STDMETHODIMP_(std::u16string) GetClassName() override { return Text(&IHTMLElement::get_className); }
  STDMETHODIMP_(std::u16string) GetId() override { return Text(&IHTMLElement::get_id); }
  STDMETHODIMP_(std::u16string) GetInnerHTML() override { return Text(&IHTMLElement::get_innerHTML); }
  STDMETHODIMP_(std::u16string) GetOuterHTML() override { return Text(&IHTMLElement::get_outerHTML); }
  // Null at the top of the tree. The parent takes over this element's zoom and DPI, so measures
  // along one chain of ancestors remain comparable.
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) GetParentElement() override {
    if (!html_) return nullptr;
    ComPtr<IHTMLElement> parent;
    Check(html_->get_parentElement(parent.Put()));
    if (!parent) return nullptr;
    return ComPtr<IWrapBrowserElement>(TWrapBrowserElementTrident::Make(AsDispatch(parent), opticalZoom_, dpi_));
  }
  STDMETHODIMP_(void) SetScrollTop(int value) override {
    // The caller speaks in screen units, so the value is converted back before it is written: 300
    // at zoom 150 and 96 DPI sets scrollTop to 200.
    if (html2_) Check(html2_->put_scrollTop(TridentToPage(value, opticalZoom_, dpi_.Y, dpi_.IsDefault())));
  }
  STDMETHODIMP_(void) SetScrollLeft(int value) override {
    if (html2_) Check(html2_->put_scrollLeft(TridentToPage(value, opticalZoom_, dpi_.X, dpi_.IsDefault())));
  }
  STDMETHODIMP_(void) SetClassName(const std::u16string& value) override { PutText(&IHTMLElement::put_className, value); }
  STDMETHODIMP_(void) SetInnerHTML(const std::u16string& value) override { PutText(&IHTMLElement::put_innerHTML, value); }
  STDMETHODIMP_(void) SetOuterHTML(const std::u16string& value) override { PutText(&IHTMLElement::put_outerHTML, value); }
  // The edges are handed on as the DOM reports them, without the zoom and DPI scaling the size
  // getters apply. A failure gives an all-zero rectangle instead of an exception.
  STDMETHODIMP_(RECT) GetBoundingClientRect() override {
    RECT rect{};
    ComPtr<IHTMLRect> box;
    if (!html2_ || FAILED(html2_->getBoundingClientRect(box.Put())) || !box) return rect;
    box->get_left(&rect.left);
    box->get_top(&rect.top);
    box->get_right(&rect.right);
    box->get_bottom(&rect.bottom);
    return rect;
  }
  STDMETHODIMP_(void) AppendChild(IWrapBrowserElement* element) override {
    ComPtr<IWrapBrowserTridentElement> child;
    // Only a wrapper of this kind can supply a DOM object. An element from another engine fails
    // the query and the call does nothing.
    if (!element_ || !element || FAILED(element->QueryInterface(tw::kInterfaceId<IWrapBrowserTridentElement>, child.PutVoid())))
      return;
    ComPtr<IDispatch> node = child->GetElement();
    if (!node) return;
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_DISPATCH;
    // The variant merely borrows the pointer that node keeps alive during the call. It must not be
    // cleared afterwards, since that would release a reference it never took.
    argument.pdispVal = node.Get();
    CallByName(element_.Get(), u"appendChild", &argument, 1);
  }
  // Nothing to do, as every read goes to the DOM.
  STDMETHODIMP_(void) Refresh() override {}
  STDMETHODIMP_(ComPtr<IDispatch>) GetElement() override { return element_; }

 private:
  // Takes the getter as a member pointer so that the null test and the failure check exist once
  // for all measures. The result is in page units; Vertical and Horizontal scale it.
  int Read(HRESULT (STDMETHODCALLTYPE IHTMLElement2::*get)(LONG*)) {
    if (!html2_) return 0;
    LONG value = 0;
    Check((html2_.Get()->*get)(&value));
    return value;
  }
  int Vertical(HRESULT (STDMETHODCALLTYPE IHTMLElement2::*get)(LONG*)) {
    return TridentToScreen(Read(get), opticalZoom_, dpi_.Y, dpi_.IsDefault());
  }
  int Horizontal(HRESULT (STDMETHODCALLTYPE IHTMLElement2::*get)(LONG*)) {
    return TridentToScreen(Read(get), opticalZoom_, dpi_.X, dpi_.IsDefault());
  }
  std::u16string Text(HRESULT (STDMETHODCALLTYPE IHTMLElement::*get)(BSTR*)) {
    if (!html_) return {};
    // The getter allocates the string and CComBSTR frees it, also when Check throws.
    ATL::CComBSTR text;
    Check((html_.Get()->*get)(&text.m_str));
    return TextOf(text.m_str);
  }
  void PutText(HRESULT (STDMETHODCALLTYPE IHTMLElement::*put)(BSTR), const std::u16string& value) {
    if (!html_) return;
    // The DOM setters need a real BSTR, so the text is copied into one for the length of the call.
    // The copy ends at the first null character in value.
    ATL::CComBSTR text(value.c_str());
    Check((html_.Get()->*put)(text.m_str));
  }

  const ComPtr<IDispatch> element_;
  ComPtr<IHTMLElement> html_;
  ComPtr<IHTMLElement2> html2_;
  const int opticalZoom_;
  const TScreenDpi dpi_;
};

// Null in gives null out, so callers can wrap the result of a lookup without testing it first.
ComPtr<IWrapBrowserElement> WrapElement(ComPtr<IDispatch> element, int zoom, TScreenDpi dpi) {
  if (!element) return nullptr;
  return ComPtr<IWrapBrowserElement>(TWrapBrowserElementTrident::Make(std::move(element), zoom, dpi));
}


// The DOM collection, each item wrapped with the browser's zoom of the moment it is asked for.
class TWrapBrowserElementCollectionTrident final
    : public tw::ComObject<TWrapBrowserElementCollectionTrident, IWrapBrowserElementCollection> {
 public:
  TWrapBrowserElementCollectionTrident(ComPtr<IHTMLElementCollection> collection, ComPtr<IWrapBrowser> browser, TScreenDpi dpi)
      : collection_(std::move(collection)), browser_(std::move(browser)), dpi_(dpi) {}
  // Asks the DOM on every call, so the count can change between two calls when the page does.
  STDMETHODIMP_(int) GetCount() override {
    LONG length = 0;
    if (collection_) Check(collection_->get_length(&length));
    return length;
  }
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) GetItem(int index) override {
    // The bound is checked against the current length, not one the caller may have read earlier.
    if (!collection_ || index < 0 || index >= GetCount()) return nullptr;
    // The item method accepts a name or a position in its first argument; an integer variant
    // selects by position. The second argument stays empty.
    ATL::CComVariant name(index), none;
    ComPtr<IDispatch> item;
    if (FAILED(collection_->item(name, none, item.Put())) || !item) return nullptr;
    return WrapElement(std::move(item), browser_->GetZoom(), dpi_);
  }

 private:
  const ComPtr<IHTMLElementCollection> collection_;
  const ComPtr<IWrapBrowser> browser_;
  const TScreenDpi dpi_;
};

// A fixed list of elements gathered beforehand. An entry may be null: it still counts, and GetItem
// answers null for it, so that position i keeps matching the i-th thing looked up.
class TWrapBrowserElementCollectionTridentFromList final
    : public tw::ComObject<TWrapBrowserElementCollectionTridentFromList, IWrapBrowserElementCollection> {
 public:
  TWrapBrowserElementCollectionTridentFromList(std::vector<ComPtr<IDispatch>> list, ComPtr<IWrapBrowser> browser, TScreenDpi dpi)
      : list_(std::move(list)), browser_(std::move(browser)), dpi_(dpi) {}
  STDMETHODIMP_(int) GetCount() override { return int(list_.size()); }
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) GetItem(int index) override {
    if (index < 0 || index >= GetCount() || !list_[index]) return nullptr;
    return WrapElement(list_[index], browser_->GetZoom(), dpi_);
  }

 private:
  const std::vector<ComPtr<IDispatch>> list_;
  const ComPtr<IWrapBrowser> browser_;
  const TScreenDpi dpi_;
};

// Works on the document by two routes: the typed IHTMLDocument2 for the URL, lookups and element
// creation, and properties by name for documentMode, compatMode and documentElement. It keeps a
// reference to the browser wrapper because each element it returns is given the zoom of that
// moment.
class TWrapDocumentTrident final : public tw::ComObject<TWrapDocumentTrident, IWrapBrowserDocument> {
 public:
  TWrapDocumentTrident(ComPtr<IDispatch> document, ComPtr<IWrapBrowser> browser, TScreenDpi dpi)
      : document_(std::move(document)), browser_(std::move(browser)), dpi_(dpi) {
    if (document_) html_ = document_.As<IHTMLDocument2>();
  }

  STDMETHODIMP_(int) GetDocumentMode() override {
    ATL::CComVariant mode;
    // The property may arrive in any variant type, so it is converted: a real 11.0 gives 11. When
    // it is absent or cannot be converted, the answer is 7.
    if (!GetByName(document_.Get(), u"documentMode", mode) || FAILED(mode.ChangeType(VT_I4))) return 7;
    return mode.lVal;
  }
  STDMETHODIMP_(std::u16string) GetCompatMode() override {
    ATL::CComVariant mode;
    if (!GetByName(document_.Get(), u"compatMode", mode) || mode.vt != VT_BSTR) return {};
    return TextOf(mode.bstrVal);
  }
  // The element that scrolls the page and the one that measures the viewport are the same here.
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) GetScrollingElement() override { return ViewportOrBody(); }
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) GetViewportElement() override { return ViewportOrBody(); }
  STDMETHODIMP_(std::u16string) GetURL() override {
    if (!html_) return {};
    ATL::CComBSTR url;
    Check(html_->get_URL(&url.m_str));
    return TextOf(url.m_str);
  }
  STDMETHODIMP_(ComPtr<IWrapBrowserElementCollection>) GetElementsByTagName(const std::u16string& tag,
                                                                             TWrapBrowserElementCacheOption) override {
    // The cache option is ignored since elements are read live. A missing collection gives null,
    // whereas a failed DOM call throws.
    if (!html_) return nullptr;
    ComPtr<IHTMLElementCollection> all;
    Check(html_->get_all(all.Put()));
    if (!all) return nullptr;
    ComPtr<IDispatch> tagged;
    Check(all->tags(ATL::CComVariant(tag.c_str()), tagged.Put()));
    ComPtr<IHTMLElementCollection> collection = tagged ? tagged.As<IHTMLElementCollection>() : nullptr;
    if (!collection) return nullptr;
    return ComPtr<IWrapBrowserElementCollection>(TWrapBrowserElementCollectionTrident::Make(collection, browser_, dpi_));
  }
  // The point goes to the DOM unscaled, in its client coordinates. Null when nothing lies there.
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) ElementFromPoint(int x, int y, TWrapBrowserElementCacheOption) override {
    return WrapElement(FromPoint(x, y), browser_->GetZoom(), dpi_);
  }
  STDMETHODIMP_(ComPtr<IWrapBrowserElementCollection>) ElementsFromPoints(const std::vector<POINT>& points,
                                                                           TWrapBrowserElementCacheOption) override {
    std::vector<ComPtr<IDispatch>> list;
    // Misses are pushed as null too, which keeps list index and point index equal.
    for (const POINT& point : points) list.push_back(FromPoint(point.x, point.y));
    return ComPtr<IWrapBrowserElementCollection>(
        TWrapBrowserElementCollectionTridentFromList::Make(std::move(list), browser_, dpi_));
  }
  STDMETHODIMP_(ComPtr<IWrapBrowserElement>) CreateElement(const std::u16string& tag, TWrapBrowserElementCacheOption) override {
    if (!html_) return nullptr;
    ComPtr<IHTMLElement> made;
    // The temporary CComBSTR lives until the end of the full expression, so its pointer stays
    // valid throughout the call. The new element has no parent until AppendChild places it.
    Check(html_->createElement(ATL::CComBSTR(tag.c_str()).m_str, made.Put()));
    return WrapElement(AsDispatch(made), browser_->GetZoom(), dpi_);
  }
  STDMETHODIMP_(void) ClearCache() override {}
  // True tells callers that element members reach the DOM itself. Scripts are not run through this
  // document: ExecuteScript does nothing and EvaluateScript answers false with an empty result.
  STDMETHODIMP_(bool) IsDirectAccess() override { return true; }
  STDMETHODIMP_(void) ExecuteScript(const std::u16string&) override {}
  STDMETHODIMP_(bool) EvaluateScript(const std::u16string&, std::u16string& result) override {
    result.clear();
    return false;
  }

 private:
  ComPtr<IDispatch> FromPoint(int x, int y) {
    if (!html_) return nullptr;
    ComPtr<IHTMLElement> found;
    Check(html_->elementFromPoint(x, y, found.Put()));
    return AsDispatch(found);
  }
  ComPtr<IDispatch> Body() {
    if (!html_) return nullptr;
    ComPtr<IHTMLElement> body;
    Check(html_->get_body(body.Put()));
    return AsDispatch(body);
  }
  // In standards mode (CSS1Compat) the root element carries the viewport, otherwise the body does;
  // an unreadable compatMode counts as otherwise. If the mode is standard but the root cannot be
  // read, the result is null, with no fallback to the body.
  ComPtr<IWrapBrowserElement> ViewportOrBody() {
    ATL::CComVariant mode;
    ComPtr<IDispatch> chosen;
    if (GetByName(document_.Get(), u"compatMode", mode) && mode.vt == VT_BSTR &&
        tw::WideCompareNoCase(TextOf(mode.bstrVal), u"CSS1Compat") == 0) {
      ATL::CComVariant root;
      if (GetByName(document_.Get(), u"documentElement", root) && root.vt == VT_DISPATCH && root.pdispVal)
        chosen = ComPtr<IDispatch>(root.pdispVal);
    } else {
      chosen = Body();
    }
    return WrapElement(std::move(chosen), browser_->GetZoom(), dpi_);
  }

  const ComPtr<IDispatch> document_;
  ComPtr<IHTMLDocument2> html_;
  const ComPtr<IWrapBrowser> browser_;
  const TScreenDpi dpi_;
};

// The DPI is fixed when the wrapper is made, while the zoom is asked from the control each time.
class TWrapBrowserTrident final : public tw::ComObject<TWrapBrowserTrident, IWrapBrowser> {
 public:
  TWrapBrowserTrident(ComPtr<IWebBrowser2> webBrowser, TScreenDpi dpi) : webBrowser_(std::move(webBrowser)), dpi_(dpi) {}

  STDMETHODIMP_(ComPtr<IWrapBrowserDocument>) GetDocument(TWrapBrowserElementCacheOption) override {
    ComPtr<IDispatch> document;
    if (!webBrowser_ || FAILED(webBrowser_->get_Document(document.Put())) || !document) return nullptr;
    // Every call makes a new document wrapper. It holds a reference to this browser, which
    // therefore outlives the documents and collections taken from it.
    return ComPtr<IWrapBrowserDocument>(TWrapDocumentTrident::Make(document, ComPtr<IWrapBrowser>(this), dpi_));
  }
  // A control that is missing or does not answer counts as not busy, so a caller waiting for the
  // page will not wait forever on it.
  STDMETHODIMP_(bool) IsBusy() override {
    VARIANT_BOOL busy = VARIANT_FALSE;
    return webBrowser_ && SUCCEEDED(webBrowser_->get_Busy(&busy)) && busy != VARIANT_FALSE;
  }
  STDMETHODIMP_(int) GetZoom() override {
    if (!webBrowser_) return 100;
    ATL::CComVariant zoom;
    // With no input argument the optical zoom command changes nothing and only reports the current
    // percentage. Any failure falls back to 100, which the scaling functions treat as no zoom.
    if (FAILED(webBrowser_->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &zoom)) ||
        FAILED(zoom.ChangeType(VT_I4)))
      return 100;
    return zoom.lVal;
  }
  STDMETHODIMP_(bool) IsTrident() override { return true; }
  STDMETHODIMP_(bool) IsChromium() override { return false; }

 private:
  const ComPtr<IWebBrowser2> webBrowser_;
  const TScreenDpi dpi_;
};

}  // namespace

TScreenDpi CurrentScreenDpi() { return TScreenDpi{GetScreenDpiX(), GetScreenDpiY()}; }

// Each step truncates on its own. 301 at zoom 150 and 120 DPI gives 451 (from 451.5), then 451 ×
// 96 ÷ 120 = 360 (from 360.8).
int TridentToScreen(int value, int zoom, int dpi, bool defaultDpi) {
  long long scaled = value;
  if (zoom != 0 && zoom != 100) scaled = scaled * zoom / 100;
  // The test for a positive dpi guards the division.
  if (!defaultDpi && dpi > 0) scaled = scaled * 96 / dpi;
  return Clamp(scaled);
}

// Because both directions truncate, a round trip may lose a unit: the 360 that 301 became at zoom
// 150 and 120 DPI goes back as 240 and then 300.
int TridentToPage(int value, int zoom, int dpi, bool defaultDpi) {
  long long scaled = value;
  if (zoom != 0 && zoom != 100) scaled = scaled * 100 / zoom;
  if (!defaultDpi) scaled = scaled * dpi / 96;
  return Clamp(scaled);
}

// Takes the DPI from the caller, so sizes can be scaled for a DPI other than the current screen's.
// No control gives no wrapper.
ComPtr<IWrapBrowser> CreateTridentBrowserWith(IWebBrowser2* webBrowser, TScreenDpi dpi) {
  if (!webBrowser) return nullptr;
  return ComPtr<IWrapBrowser>(TWrapBrowserTrident::Make(ComPtr<IWebBrowser2>(webBrowser), dpi));
}

// The screen's DPI is read once here; a wrapper made earlier keeps the older value.
ComPtr<IWrapBrowser> CreateTridentBrowser(IWebBrowser2* webBrowser) {
  return CreateTridentBrowserWith(webBrowser, CurrentScreenDpi());
}
