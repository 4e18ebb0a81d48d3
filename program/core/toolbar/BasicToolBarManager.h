// The built-in plug-in "BasicToolBarManager" and its bars. A client describes a bar as an XML
// document (the root's attributes for the bar, one child per item) and registers it under a
// name; the manager keeps one BasicToolBar per name in WidgetService, which fills every
// placeholder element of that name: the bar element, the items that fit its width, a spacer,
// a chevron button for the rest and, for the bookmark bar, a close button. UI thread only; a
// bar owns its description document and its event subscriptions.
#pragma once

#include <string>

#include "ToolBarFitting.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIBasicToolBarManager.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIXml.h"
#include "platform/com/object.h"

namespace toolbar {

// The id by which the manager recognises its own bars among the widgets; no operations.
inline constexpr IID kBasicToolBarId = tw::GuidFromText("DA425797-9828-4FEC-BA61-43D9A4170FA5");

class BasicToolBar final : public tw::ComObject<BasicToolBar, tw::AlsoAnswers<YzIWidget, kBasicToolBarId>> {
 public:
  static ComPtr<BasicToolBar> Create(std::u16string name);
  // Fills the placeholder in place; S_FALSE when it is built already and nothing changed.
  STDMETHODIMP BuildElement(YzIXmlElement* element, INT rebuild) override;
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;

  // Takes the description (an object without YzIXmlDocument clears it) and asks for a rebuild.
  void SetDocument(IUnknown* document);
  ComPtr<YzIXmlDocument> Document() const { return document_; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  // Tests and benchmarks measure labels their own way.
  void SetTextMeasure(TextMeasure measure) { measure_ = std::move(measure); }

 private:
  friend ComObject;
  explicit BasicToolBar(std::u16string name);
  ~BasicToolBar() override = default;

  void Subscribe();
  HRESULT OnSize(YzIEvent* event);
  HRESULT OnShowMenu(YzIEvent* event);
  HRESULT OnRebarPositionChanged(YzIEvent* event);
  void WriteBarElement(YzIXmlElement* element, YzIXmlElement* root, bool reactive);
  void BuildItems(YzIXmlDocument* document, YzIXmlElement* element, YzIXmlElement* root, bool reactive);
  void AppendChevronAndClose(YzIXmlDocument* document, YzIXmlElement* element, int itemCount, bool reactive);
  bool ItemTextGlow() const;

  ComPtr<EventSubscriptions> subscriptions_;
  std::u16string name_;
  ComPtr<YzIXmlDocument> document_;
  int width_ = 0;
  bool visible_ = true;
  int visibleCount_ = 0;
  int cap_ = -1;
  bool dirty_ = false;
  bool textGlowMenuBar_ = false;
  bool textGlowBookmarkBar_ = false;
  TextMeasure measure_;
};

class BasicToolBarManager final : public tw::ComObject<BasicToolBarManager, YzIBasicToolBarManager, YzIPlugin> {
 public:
  static ComPtr<BasicToolBarManager> Create();
  STDMETHODIMP RegisterToolBar(LPCWSTR name, IUnknown* document) override;
  STDMETHODIMP RemoveToolBar(LPCWSTR name) override;
  STDMETHODIMP GetToolBarDocument(LPCWSTR name, YzIXmlDocument** document) override;
  STDMETHODIMP GetToolBarVisible(LPCWSTR name, bool* visible) override;
  STDMETHODIMP SetToolBarVisible(LPCWSTR name, bool visible) override;
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

 private:
  friend ComObject;
  BasicToolBarManager() = default;
  ~BasicToolBarManager() override = default;
};

// The bar registered under the name, when it is one of the manager's.
ComPtr<BasicToolBar> FindBasicToolBar(const std::u16string& name);

}  // namespace toolbar
