/*
 * Turns a bar's XML description into the live elements of its placeholder, and rebuilds them when
 * the description or the fitting items change. SetDocument stores the description and fires an
 * update; BuildElement writes the bar's own attributes and, once a width is known, its items,
 * spacer and buttons. The width comes from OnSize, which fires a further update when another count
 * or cap of items fits. The build leaves its item count in visibleCount_, and OnShowMenu starts
 * the chevron menu at that index, so the two must stay in step.
 */
#include "BasicToolBarManager.h"

#include "ChevronMenu.h"
#include "ToolBarItems.h"
#include "ToolBarSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/YzIWidgetService.h"

namespace toolbar {
namespace {

constexpr INT kReactiveAttribute = 360;  // no name: clients set it in code
constexpr char16_t kChevronMenuSuffix[] = u"-chevron-menu-popup";

void SetText(YzIXmlElement* element, const char16_t* name, const std::u16string& text) {
  element->SetTextByName(name, text.c_str());
}

// Compares with S_OK itself, so a success code that reports a default counts as not owned, and so
// does a null element.
bool OwnsAttribute(YzIXmlElement* element, const char16_t* name) {
  LPCWSTR text = nullptr;
  return element && element->GetOwnTextByName(name, &text, u"") == S_OK;
}

}  // namespace

BasicToolBar::BasicToolBar(std::u16string name)
    : subscriptions_(EventSubscriptions::Make()),
      name_(std::move(name)),
      measure_([](const std::u16string& font, const std::u16string& text) { return MeasureText(font, text, 0); }) {
  Subscribe();
}

ComPtr<BasicToolBar> BasicToolBar::Create(std::u16string name) { return ComPtr<BasicToolBar>(Make(std::move(name))); }

void BasicToolBar::Subscribe() {
  if (!subscriptions_) return;
  // The listeners hold the bar plainly: the subscriptions go with it.
  auto add = [this](const char16_t* eventName, HRESULT (BasicToolBar::*handler)(YzIEvent*)) {
    auto listener = ComPtr<YzIEventListener>::Adopt(
        MakeEventListener([this, handler](LPCWSTR, YzIEvent* event) { return (this->*handler)(event); }));
    if (listener) subscriptions_->Add(eventName, listener.Get(), 0);
  };
  add(u"BasicToolBar.OnSize", &BasicToolBar::OnSize);
  add(u"XmlWidgetPopup.ShowMenu", &BasicToolBar::OnShowMenu);
  add(u"ClientWidgetFactory.RebarPositionChanged", &BasicToolBar::OnRebarPositionChanged);
}

STDMETHODIMP BasicToolBar::GetElement(YzIXmlDocument** document) { return document ? E_NOTIMPL : E_POINTER; }

// The input is tested first: with both pointers null the answer is E_INVALIDARG, not E_POINTER.
STDMETHODIMP BasicToolBar::ReservedLookup(IUnknown* input, IUnknown** output) {
  if (!input) return E_INVALIDARG;
  return output ? E_NOTIMPL : E_POINTER;
}

// dirty_ is set before the update is fired, because BuildElement would otherwise answer S_FALSE
// for a placeholder that has children and keep the old items. The width of the last size event
// stays, so the new description can be fitted at once.
void BasicToolBar::SetDocument(IUnknown* document) {
  dirty_ = true;
  document_ = document ? UnknownPtr(document).As<YzIXmlDocument>() : ComPtr<YzIXmlDocument>();
  FireXmlWidgetUpdate(name_, u"");
}

bool BasicToolBar::ItemTextGlow() const {
  if (name_ == u"MenuBarWidget" || name_ == u"DummyMenuBarWidget") return textGlowMenuBar_;
  if (name_ == u"BookmarkBarWidget") return textGlowBookmarkBar_;
  return false;
}

STDMETHODIMP BasicToolBar::BuildElement(YzIXmlElement* element, INT rebuild) {
  if (!element) return E_INVALIDARG;
  // A result of 0 from the listeners forces a rebuild even when nothing changed here.
  if (FireToolBarEvent(u"BasicToolBar.OnGetConstruction", name_, true) == 0) dirty_ = true;
  const int children = CountChildren(element);
  if (children > 0 && !dirty_ && !rebuild) return S_FALSE;
  dirty_ = false;
  ComPtr<YzIXmlDocument> document;
  if (FAILED(element->GetDocument(document.Put())) || !document) return E_FAIL;
  // Takes index 0 on each pass, since the remaining children move down after a removal; counting
  // the index up would skip every second one.
  for (int i = 0; i < children; ++i) document->RemoveElement(ChildAt(element, 0).Get());

  ComPtr<YzIXmlElement> root;
  if (document_ && FAILED(document_->GetRoot(root.Put()))) root.Reset();
  // A bar is reactive unless its description says otherwise; a missing root or a failed read also
  // leaves it so.
  bool reactive = true;
  if (root && FAILED(root->GetOwnBool(kReactiveAttribute, &reactive, true))) reactive = true;
  WriteBarElement(element, root.Get(), reactive);
  if (width_ == 0) {
    // No item is built at no width: the next size event must rebuild even when the same count
    // fits as before, or the bar stays empty.
    visibleCount_ = 0;
    return S_OK;  // the first size event brings the width and a rebuild
  }
  BuildItems(document.Get(), element, root.Get(), reactive);
  return S_OK;
}

// Writes what the bar element needs whether or not items follow, the size event included: without
// onSize a bar built at width 0 would not learn its width.
void BasicToolBar::WriteBarElement(YzIXmlElement* element, YzIXmlElement* root, bool reactive) {
  element->SetText(0, u"widget");
  SetText(element, u"id", name_);
  SetText(element, u"class", ItemText(root, u"class"));
  element->SetBoolByName(u"use-variable", true);
  SetText(element, u"box-align", u"center");
  // Weight and visibility that the placeholder already carries win; the bar's own values fill in
  // where there are none.
  if (!OwnsAttribute(element, u"weight")) element->SetSizeByName(u"weight", 1, 1);
  if (!OwnsAttribute(element, u"visible")) element->SetBoolByName(u"visible", visible_);
  SetText(element, u"onSize", u"BasicToolBar.OnSize");
  const std::u16string drag = ItemText(root, u"drag-event");
  SetText(element, u"onDragEvent", drag);
  SetText(element, u"onDragFeedback", drag);
  SetText(element, u"onMouseEvent", u"auto");
  // A nonreactive bar keeps its drag handlers and "auto" mouse event but gets none of the commands
  // below.
  if (!reactive) return;
  SetText(element, u"onMouseUp", ItemText(root, u"mouse-up"));
  SetText(element, u"onRMouseUp", ItemText(root, u"r-mouse-up"));
  SetText(element, u"onMouseHover", ItemText(root, u"mouse-hover"));
  SetText(element, u"onMouseEnter", ItemText(root, u"mouse-enter"));
  SetText(element, u"onMouseLeave", ItemText(root, u"mouse-leave"));
  const std::u16string menu = ItemText(root, u"menu-id"), rightMenu = ItemText(root, u"r-menu-id");
  const CStringW format = u"XmlWidget.MenuOpen({'menu-id':'%s','menu-parent-id':'%s'})";
  // The menu id goes in first, then the bar's name: menu "m1" on bar "B" gives
  // XmlWidget.MenuOpen({'menu-id':'m1','menu-parent-id':'B'}).
  if (!menu.empty()) SetText(element, u"onMouseDown", FormatString(format, menu.c_str(), name_.c_str()).GetString());
  if (!rightMenu.empty())
    SetText(element, u"onRMouseDown", FormatString(format, rightMenu.c_str(), name_.c_str()).GetString());
}

// Fits the items to width_ and writes one element for each item the measurer hands to the
// callback. The caller must have set a width and emptied the element.
void BasicToolBar::BuildItems(YzIXmlDocument* document, YzIXmlElement* element, YzIXmlElement* root, bool reactive) {
  const FitResult fit = Fit(document_.Get(), width_, measure_);
  // A negative cap means no cap and is passed on as -1; any other is converted back from screen
  // scale for the item attributes.
  ItemLook look{ItemTextGlow(), reactive, fit.cap < 0 ? -1 : UnscaleByDpi(fit.cap)};
  int built = 0;
  std::set<int> widths;
  auto add = [&](YzIXmlElement* item, int) {
    ComPtr<YzIXmlElement> made = AppendElement(document, element);
    WriteItemElement(made.Get(), item, FormatString(u"%s-item-%d", name_.c_str(), built).GetString(), look);
    ++built;
  };
  if (root) ItemMeasurer(measure_, add, width_, fit.cap, widths).CountFittingItems(root);
  // Counts the callback's calls, so the chevron test and the chevron menu go by what was built.
  // OnSize compares its next fit with this count and cap.
  visibleCount_ = built;
  cap_ = fit.cap;
  AppendChevronAndClose(document, element, CountChildren(root), reactive);
}

// Appends after the items in the order they are to stand: spacer, chevron, close button. It reads
// visibleCount_, so it must run after BuildItems has set it.
void BasicToolBar::AppendChevronAndClose(YzIXmlDocument* document, YzIXmlElement* element, int itemCount,
                                         bool reactive) {
  if (ComPtr<YzIXmlElement> spacer = AppendElement(document, element)) {
    spacer->SetText(0, u"item");
    SetText(spacer.Get(), u"id", name_ + u"-chevron-space");
    spacer->SetSizeByName(u"weight", 1, 0);
  }
  auto button = [&](const std::u16string& id, const char16_t* className, const char16_t* iconClass) {
    ComPtr<YzIXmlElement> layout = AppendElement(document, element);
    if (!layout) return layout;
    layout->SetText(0, u"layout");
    SetText(layout.Get(), u"id", id);
    layout->SetBoolByName(u"use-variable", true);
    SetText(layout.Get(), u"class", className);
    if (ComPtr<YzIXmlElement> icon = AppendElement(document, layout.Get())) {
      icon->SetText(0, u"item");
      SetText(icon.Get(), u"id", id + u"-icon");
      SetText(icon.Get(), u"class", iconClass);
      SetText(icon.Get(), OwnForm(u"src-rect").c_str(), u"{$icon-src-rect}");
    }
    return layout;
  };
  // With 10 items described and 7 built the chevron appears and its menu starts at index 7; with
  // all 10 built there is none.
  if (visibleCount_ < itemCount) {
    const std::u16string id = name_ + u"-chevron-button";
    ComPtr<YzIXmlElement> chevron = button(id, reactive ? u"ChevronButton" : u"ChevronButton-nonreactive", u"ChevronIcon");
    if (chevron && reactive) {
      // The chevron button is owner, parent and hold element of the popup at once, hence its id
      // three times. The menu id must be the one OnShowMenu compares with, so both use
      // kChevronMenuSuffix.
      const std::u16string command =
          FormatString(u"XmlWidget.MenuOpen({'menu-id':'%s','menu-owner-id':'%s','menu-parent-id':'%s',"
                       u"'menu-hold-id':'%s','menu-modal':'true'})",
                       (name_ + kChevronMenuSuffix).c_str(), id.c_str(), id.c_str(), id.c_str())
              .GetString();
      SetText(chevron.Get(), u"onMouseDown", command);
      SetText(chevron.Get(), u"onMMouseDown", command);
    }
  }
  if (name_ == u"BookmarkBarWidget") {
    if (ComPtr<YzIXmlElement> close = button(name_ + u"-close-button", u"ToolbarCloseButton", u"CloseButtonIcon")) {
      SetText(close.Get(), u"onMouseUp", u"Client.Widget.Visible({'id':'BookmarkBarWidget'})");
      close->SetRectByName(u"margin-rect", 0, 5, 0, 0);
    }
  }
}

// Events for other bars arrive here too and are dropped by id. The new width is kept even when
// nothing is rebuilt, so that a later build uses it.
HRESULT BasicToolBar::OnSize(YzIEvent* event) {
  if (EventParameter(event, u"id") != name_) return S_OK;
  const PointValue size = ParsePointText(EventParameter(event, u"size").c_str());
  if (size.x == width_) return S_OK;
  width_ = size.x;
  const FitResult fit = Fit(document_.Get(), width_, measure_);
  // If a wider bar still holds the same 6 items under the same cap, the elements stay as they are.
  if (fit.count == visibleCount_ && fit.cap == cap_) return S_OK;
  // Set before the lookups, so that a later BuildElement still refills the bar when one of them
  // fails.
  dirty_ = true;
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  if (!widgets || FAILED(widgets->Find(u"MainWindow", found.Put())) || !found) return S_OK;
  ComPtr<YzIWidget> window = found.As<YzIWidget>();
  ComPtr<YzIXmlDocument> layout;
  if (!window || FAILED(window->GetElement(layout.Put())) || !layout) return S_OK;
  ComPtr<YzIXmlElement> bar, parent;
  // A bar that is not in the main window's layout is updated by its own name; one found there is
  // updated through its parent below.
  if (FAILED(layout->FindElementById(name_.c_str(), bar.Put())) || !bar) {
    FireXmlWidgetUpdate(name_, u"");
    return S_OK;
  }
  if (FAILED(bar->GetParent(parent.Put())) || !parent) return S_OK;
  FireXmlWidgetUpdate(size.y != 0 ? ItemText(parent.Get(), u"id") : std::u16string(), u"");
  return S_OK;
}

// Acts before the popup opens, because the menu must be registered by the time it is shown. Popups
// of other ids are left alone.
HRESULT BasicToolBar::OnShowMenu(YzIEvent* event) {
  if (EventParameter(event, u"timing") != u"before") return S_OK;
  const std::u16string id = EventParameter(event, u"id");
  if (id != name_ + kChevronMenuSuffix) return S_OK;
  ComPtr<YzIXmlElement> root;
  if (document_ && FAILED(document_->GetRoot(root.Put()))) root.Reset();
  BuildChevronMenu(id, root.Get(), visibleCount_);
  return S_OK;
}

// A parameter that is absent or not "true" clears its flag. No update is fired here; ItemTextGlow
// reads the flags at the next build.
HRESULT BasicToolBar::OnRebarPositionChanged(YzIEvent* event) {
  textGlowMenuBar_ = EventParameter(event, u"MenuBarWidget") == u"true";
  textGlowBookmarkBar_ = EventParameter(event, u"BookmarkBarWidget") == u"true";
  return S_OK;
}

}  // namespace toolbar
