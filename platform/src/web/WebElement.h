// One element of a page's document as IHTMLElement: a wrapper of one litehtml element, made
// when asked for (two answers for one element are two wrappers of it). It holds the document,
// whose tree the element lives in, and which keeps the element's event handlers. Attributes,
// text, markup and placement are the element's; its style and its other interfaces are the
// faces of WebElementFaces.h; what needs script or editing answers E_NOTIMPL.
#pragma once

#include <litehtml/litehtml.h>

#include "platform/com/apartment.h"
#include "platform/com/object.h"
#include "platform/web.h"
#include "web/WebScriptless.h"

namespace tw::web {

class WebDocument;

class WebElement final
    : public tw::ComObject<WebElement, tw::AlsoAnswers<Scriptless<IHTMLElement>, tw::kInterfaceId<IAgileObject>>> {
 public:
  WebElement(WebDocument* document, litehtml::element::ptr element);
  ~WebElement() override;
  // The wrapper of `element` answered as IHTMLElement into *out (null and S_OK for no element).
  static HRESULT Give(WebDocument* document, const litehtml::element::ptr& element, IHTMLElement** out);
  const litehtml::element::ptr& element() const { return element_; }
  WebDocument* document() const { return document_; }
  // The element's handler of `event` ("mouseup", "resize"), kept by the document for every
  // wrapper of the element.
  HRESULT PutHandler(const char* event, const VARIANT& handler);
  HRESULT GetHandler(const char* event, VARIANT* handler);
  // The faces of WebElementFaces.h, and a PARAM element's own interface.
  STDMETHOD(QueryInterface)(REFIID iid, void** out) override;

  STDMETHOD(setAttribute)(BSTR name, VARIANT value, LONG flags) override;
  STDMETHOD(getAttribute)(BSTR name, LONG flags, VARIANT* value) override;
  STDMETHOD(removeAttribute)(BSTR name, LONG flags, VARIANT_BOOL* removed) override;
  STDMETHOD(put_className)(BSTR name) override;
  STDMETHOD(get_className)(BSTR* name) override;
  STDMETHOD(put_id)(BSTR id) override;
  STDMETHOD(get_id)(BSTR* id) override;
  STDMETHOD(get_tagName)(BSTR* tag) override;
  STDMETHOD(get_parentElement)(IHTMLElement** parent) override;
  STDMETHOD(get_style)(IHTMLStyle** style) override;
  STDMETHOD(put_onhelp)(VARIANT handler) override;
  STDMETHOD(get_onhelp)(VARIANT* handler) override;
  STDMETHOD(put_onclick)(VARIANT handler) override;
  STDMETHOD(get_onclick)(VARIANT* handler) override;
  STDMETHOD(put_ondblclick)(VARIANT handler) override;
  STDMETHOD(get_ondblclick)(VARIANT* handler) override;
  STDMETHOD(put_onkeydown)(VARIANT handler) override;
  STDMETHOD(get_onkeydown)(VARIANT* handler) override;
  STDMETHOD(put_onkeyup)(VARIANT handler) override;
  STDMETHOD(get_onkeyup)(VARIANT* handler) override;
  STDMETHOD(put_onkeypress)(VARIANT handler) override;
  STDMETHOD(get_onkeypress)(VARIANT* handler) override;
  STDMETHOD(put_onmouseout)(VARIANT handler) override;
  STDMETHOD(get_onmouseout)(VARIANT* handler) override;
  STDMETHOD(put_onmouseover)(VARIANT handler) override;
  STDMETHOD(get_onmouseover)(VARIANT* handler) override;
  STDMETHOD(put_onmousemove)(VARIANT handler) override;
  STDMETHOD(get_onmousemove)(VARIANT* handler) override;
  STDMETHOD(put_onmousedown)(VARIANT handler) override;
  STDMETHOD(get_onmousedown)(VARIANT* handler) override;
  STDMETHOD(put_onmouseup)(VARIANT handler) override;
  STDMETHOD(get_onmouseup)(VARIANT* handler) override;
  STDMETHOD(get_document)(IDispatch** document) override;
  STDMETHOD(put_title)(BSTR title) override;
  STDMETHOD(get_title)(BSTR* title) override;
  STDMETHOD(put_language)(BSTR language) override;
  STDMETHOD(get_language)(BSTR* language) override;
  STDMETHOD(put_onselectstart)(VARIANT handler) override;
  STDMETHOD(get_onselectstart)(VARIANT* handler) override;
  STDMETHOD(scrollIntoView)(VARIANT alignToTop) override;
  STDMETHOD(contains)(IHTMLElement* child, VARIANT_BOOL* result) override;
  STDMETHOD(get_sourceIndex)(LONG* index) override;
  STDMETHOD(get_recordNumber)(VARIANT* number) override;
  STDMETHOD(put_lang)(BSTR lang) override;
  STDMETHOD(get_lang)(BSTR* lang) override;
  STDMETHOD(get_offsetLeft)(LONG* left) override;
  STDMETHOD(get_offsetTop)(LONG* top) override;
  STDMETHOD(get_offsetWidth)(LONG* width) override;
  STDMETHOD(get_offsetHeight)(LONG* height) override;
  STDMETHOD(get_offsetParent)(IHTMLElement** parent) override;
  STDMETHOD(put_innerHTML)(BSTR html) override;
  STDMETHOD(get_innerHTML)(BSTR* html) override;
  STDMETHOD(put_innerText)(BSTR text) override;
  STDMETHOD(get_innerText)(BSTR* text) override;
  STDMETHOD(put_outerHTML)(BSTR html) override;
  STDMETHOD(get_outerHTML)(BSTR* html) override;
  STDMETHOD(put_outerText)(BSTR text) override;
  STDMETHOD(get_outerText)(BSTR* text) override;
  STDMETHOD(insertAdjacentHTML)(BSTR where, BSTR html) override;
  STDMETHOD(insertAdjacentText)(BSTR where, BSTR text) override;
  STDMETHOD(get_parentTextEdit)(IHTMLElement** parent) override;
  STDMETHOD(get_isTextEdit)(VARIANT_BOOL* isTextEdit) override;
  STDMETHOD(click)() override;
  STDMETHOD(get_filters)(IHTMLFiltersCollection** filters) override;
  STDMETHOD(put_ondragstart)(VARIANT handler) override;
  STDMETHOD(get_ondragstart)(VARIANT* handler) override;
  STDMETHOD(toString)(BSTR* text) override;
  STDMETHOD(put_onbeforeupdate)(VARIANT handler) override;
  STDMETHOD(get_onbeforeupdate)(VARIANT* handler) override;
  STDMETHOD(put_onafterupdate)(VARIANT handler) override;
  STDMETHOD(get_onafterupdate)(VARIANT* handler) override;
  STDMETHOD(put_onerrorupdate)(VARIANT handler) override;
  STDMETHOD(get_onerrorupdate)(VARIANT* handler) override;
  STDMETHOD(put_onrowexit)(VARIANT handler) override;
  STDMETHOD(get_onrowexit)(VARIANT* handler) override;
  STDMETHOD(put_onrowenter)(VARIANT handler) override;
  STDMETHOD(get_onrowenter)(VARIANT* handler) override;
  STDMETHOD(put_ondatasetchanged)(VARIANT handler) override;
  STDMETHOD(get_ondatasetchanged)(VARIANT* handler) override;
  STDMETHOD(put_ondataavailable)(VARIANT handler) override;
  STDMETHOD(get_ondataavailable)(VARIANT* handler) override;
  STDMETHOD(put_ondatasetcomplete)(VARIANT handler) override;
  STDMETHOD(get_ondatasetcomplete)(VARIANT* handler) override;
  STDMETHOD(put_onfilterchange)(VARIANT handler) override;
  STDMETHOD(get_onfilterchange)(VARIANT* handler) override;
  STDMETHOD(get_children)(IDispatch** children) override;
  STDMETHOD(get_all)(IDispatch** all) override;

 private:
  HRESULT GiveAttribute(const char* name, BSTR* out);
  HRESULT PutAttribute(const char* name, BSTR value);

  WebDocument* document_;  // held: one reference
  litehtml::element::ptr element_;
};

}  // namespace tw::web
