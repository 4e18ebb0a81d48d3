// A collection of a page's elements in document order, as document.all and document.images
// answer it and `tags` narrows it; PARAM elements' own interface (name and value), answered by
// the elements that are PARAM elements. Each holds the document its elements live in.
#pragma once

#include <vector>

#include <litehtml/litehtml.h>

#include "platform/com/apartment.h"
#include "platform/com/object.h"
#include "platform/web_window.h"
#include "web/WebScriptless.h"

namespace tw::web {

class WebDocument;
class WebElement;

class WebElementCollection final
    : public tw::ComObject<WebElementCollection, tw::AlsoAnswers<Scriptless<IHTMLElementCollection>,
                                                                  tw::kInterfaceId<IDispatch>, tw::kInterfaceId<IAgileObject>>> {
 public:
  WebElementCollection(WebDocument* document, std::vector<litehtml::element::ptr> elements);
  ~WebElementCollection() override;
  // Every element under `root` in document order, or those whose tag is `tag` (any case) when
  // it is given.
  static std::vector<litehtml::element::ptr> ElementsUnder(const litehtml::element::ptr& root, const char* tag);

  STDMETHOD(toString)(BSTR* text) override;
  STDMETHOD(put_length)(LONG length) override;
  STDMETHOD(get_length)(LONG* length) override;
  STDMETHOD(get__newEnum)(IUnknown** enumerator) override;
  STDMETHOD(item)(VARIANT name, VARIANT index, IDispatch** element) override;
  STDMETHOD(tags)(VARIANT tagName, IDispatch** elements) override;

 private:
  WebDocument* document_;  // held: one reference
  std::vector<litehtml::element::ptr> elements_;
};

class WebParamElement final
    : public tw::ComObject<WebParamElement, tw::AlsoAnswers<Scriptless<IHTMLParamElement>, tw::kInterfaceId<IAgileObject>>> {
 public:
  explicit WebParamElement(IHTMLElement* element);
  ~WebParamElement() override;

  STDMETHOD(put_value)(BSTR value) override { return Put(u"value", value); }
  STDMETHOD(get_value)(BSTR* value) override { return Get(u"value", value); }
  STDMETHOD(put_type)(BSTR type) override { return Put(u"type", type); }
  STDMETHOD(get_type)(BSTR* type) override { return Get(u"type", type); }
  STDMETHOD(put_valueType)(BSTR valueType) override { return Put(u"valuetype", valueType); }
  STDMETHOD(get_valueType)(BSTR* valueType) override { return Get(u"valuetype", valueType); }
  STDMETHOD(put_name)(BSTR name) override { return Put(u"name", name); }
  STDMETHOD(get_name)(BSTR* name) override { return Get(u"name", name); }

 private:
  HRESULT Put(const char16_t* attribute, BSTR value);
  HRESULT Get(const char16_t* attribute, BSTR* value);

  IHTMLElement* element_;  // held: one reference
};

}  // namespace tw::web
