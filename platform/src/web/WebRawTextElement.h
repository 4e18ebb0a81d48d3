// SCRIPT and STYLE elements that keep what the page wrote in them and their attributes.
// litehtml's own keep neither where markup can read them, so a body rewritten from its own
// markup (a highlight, pasted markup) lost its inline style sheets and scripts. They are made
// by the document container; the style sheet still reaches the document as litehtml's does.
#pragma once

// litehtml's element headers compile only after its umbrella header.
#include <litehtml/litehtml.h>

#include <litehtml/el_script.h>
#include <litehtml/el_style.h>

#include <memory>
#include <string>

namespace tw::web {

class RawTextElement {
 public:
  virtual ~RawTextElement() = default;
  // The text as the page wrote it, unescaped.
  const std::string& RawText() const { return raw_; }
  const litehtml::string_map& Attributes() const { return attributes_; }

 protected:
  std::string raw_;
  litehtml::string_map attributes_;
};

template <class Base>
class KeptRawText final : public Base, public RawTextElement {
 public:
  explicit KeptRawText(const std::shared_ptr<litehtml::document>& document) : Base(document) {}
  bool appendChild(const litehtml::element::ptr& child) override {
    if (child) child->get_text(raw_);
    return Base::appendChild(child);
  }
  void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* value) override {
    if (name && value) attributes_[name] = value;
    Base::set_attr(name, value);
  }
  const litehtml::tchar_t* get_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* def = nullptr) const override {
    auto found = name ? attributes_.find(name) : attributes_.end();
    return found == attributes_.end() ? def : found->second.c_str();
  }
};

// A kept SCRIPT or STYLE for the tag; null for any other tag.
std::shared_ptr<litehtml::element> MakeRawTextElement(const char* tag,
                                                      const std::shared_ptr<litehtml::document>& document);

}  // namespace tw::web
