/*
 * Turns the dock manager's model of one area into an XML layout, and splitter drags into new dock
 * sizes. GetElement collects the area's visible docks first and then writes an element for each,
 * with a splitter behind the resizable ones that carries the dock's id in its "drag-object".
 * OnEvent takes the id back out of that text and calls SetDockSize, which asks for a new layout in
 * turn. The start of a drag is kept in one variable shared by the area widgets, so "dragstart" has
 * to come before "dragmove" and "dragend".
 */
#include "DockAreaWidget.h"

#include <algorithm>

#include "DockManager.h"
#include "TabModelSupport.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIWidgetService.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace panel {
namespace {

// Where the drag of a splitter began; one for all splitters, as only one is dragged at a time.
struct SplitterDragState {
  // Cursor position from GetCursorPos, in screen coordinates, so it stays comparable when the
  // splitter itself moves during the drag.
  POINT start{};
  INT width = 0, height = 0;
  INT minWidth = 0, minHeight = 0;
};
SplitterDragState dragState;

// What the first pass of GetElement learns about a visible dock and the second pass writes out.
// The size is a "width,height" text with -1 for the side the area does not fix.
struct KeptDock {
  std::u16string id;
  std::u16string size;
  bool resizable;
};

void SetText(YzIXmlElement* element, LPCWSTR name, const std::u16string& value) { element->SetTextByName(name, value.c_str()); }

}  // namespace

// Each area widget listens to both splitter events, and OnEvent does not check whose dock is
// dragged, so one drag event is handled by several widgets. Sizes are counted from the start of
// the drag and not added up, so handling it again gives the same size.
DockAreaWidget::DockAreaWidget(std::u16string name, bool vertical, INT area)
    : name_(std::move(name)), vertical_(vertical), area_(area), subscriptions_(EventSubscriptions::Make()) {
  if (subscriptions_)
    for (LPCWSTR event : {u"HDockSplitter.onDragEvent", u"VDockSplitter.onDragEvent"})
      subscriptions_->Add(event, static_cast<YzIEventListener*>(this), 0);
}

DockAreaWidget::~DockAreaWidget() { Unsubscribe(); }

// Dropped while the services are there: the list's own end looks for EventService again.
void DockAreaWidget::Unsubscribe() {
  // May run twice, from DockManager::Terminate and from the destructor; the reset pointer makes
  // the second call do nothing.
  if (subscriptions_) subscriptions_->RemoveAll();
  subscriptions_.Reset();
}

STDMETHODIMP LayoutOnlyWidget::BuildElement(YzIXmlElement* element, INT) { return element ? E_NOTIMPL : E_INVALIDARG; }

STDMETHODIMP LayoutOnlyWidget::ReservedLookup(IUnknown* input, IUnknown** output) {
  if (!input) return E_INVALIDARG;
  if (!output) return E_POINTER;
  return E_NOTIMPL;
}

STDMETHODIMP DockAreaWidget::GetElement(YzIXmlDocument** document) {
  if (!document) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    auto xml = ServiceByName<YzIXmlService>("XmlService");
    ComPtr<YzIXmlDocument> made;
    if (!xml || FAILED(xml->CreateDocument(u"", made.Put())) || !made) return E_FAIL;
    auto docks = PluginByName<YzIDockManager>("DockManager");
    ComPtr<YzIStringArray> ids;
    if (!docks || FAILED(docks->GetDocks(area_, ids.Put())) || !ids) return E_FAIL;
    std::vector<KeptDock> kept;
    VisitStringArray(ids.Get(), [&](const CStringW& text) {
      const std::u16string id(text.GetString());
      // A hidden dock answers S_FALSE, which SUCCEEDED would accept, so the test is for S_OK
      // itself. For a visible dock the call also asks for its window to be created, which the
      // lookup in the second pass depends on.
      if (docks->IsDockVisible(id.c_str()) != S_OK) return;
      // GetDockSize writes nothing when it fails, so these starting values are what remains then.
      INT width = kUnconstrained, height = kUnconstrained, minWidth = kUnconstrained, minHeight = kUnconstrained;
      docks->GetDockSize(id.c_str(), &width, &height);
      docks->GetDockMinSize(id.c_str(), &minWidth, &minHeight);
      // A height of 200 in a vertical area gives "-1,200"; a width of 180 in a horizontal one
      // gives "180,-1".
      kept.push_back({id, vertical_ ? tw::WideFormat(u"-1,%d", height) : tw::WideFormat(u"%d,-1", width),
                      docks->IsDockResizable(id.c_str()) == S_OK});
    });
    // An area without visible docks succeeds with the document as it was created, before any
    // widget element is written.
    if (kept.empty()) {
      *document = made.Detach();
      return S_OK;
    }
    auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
    ComPtr<YzIXmlElement> root, end;
    if (!widgets || FAILED(made->GetRoot(root.Put())) || !root) return E_FAIL;
    // New elements go before the end marker: after their parent's last child.
    if (FAILED(made->GetEndMarker(end.Put())) || !end) return E_FAIL;
    const std::u16string weight = vertical_ ? u"1,0" : u"0,1";
    const std::u16string box = vertical_ ? u"VBox" : u"HBox";
    const std::u16string splitter = vertical_ ? u"VDockSplitter" : u"HDockSplitter";
    SetText(root.Get(), u"@tagname", u"widget");
    SetText(root.Get(), u"id", name_);
    SetText(root.Get(), u"class", u"DockWidget");
    SetText(root.Get(), u"weight", weight);
    ComPtr<YzIXmlElement> layout;
    if (FAILED(made->CreateElement(root.Get(), end.Get(), layout.Put())) || !layout) return E_FAIL;
    SetText(layout.Get(), u"@tagname", u"layout");
    SetText(layout.Get(), u"id", name_ + box);
    SetText(layout.Get(), u"class", box);
    SetText(layout.Get(), u"weight", u"1,1");
    for (const KeptDock& dock : kept) {
      // A dock whose window the legacy host has not registered yet comes with a later layout.
      UnknownPtr window;
      // Skipping here leaves out the dock's splitter as well, so no bar stands without its dock.
      if (FAILED(widgets->Find(dock.id.c_str(), window.Put())) || !window) continue;
      ComPtr<YzIXmlElement> element;
      if (FAILED(made->CreateElement(layout.Get(), end.Get(), element.Put())) || !element) return E_FAIL;
      SetText(element.Get(), u"@tagname", u"widget");
      SetText(element.Get(), u"id", dock.id);
      SetText(element.Get(), u"class", u"Dock-innerdock");
      SetText(element.Get(), u"type", u"WindowWidget");
      SetText(element.Get(), u"widget-id", dock.id);
      SetText(element.Get(), u"weight", weight);
      SetText(element.Get(), u"size", dock.size);
      if (!dock.resizable) continue;
      ComPtr<YzIXmlElement> bar;
      if (FAILED(made->CreateElement(layout.Get(), end.Get(), bar.Put())) || !bar) return E_FAIL;
      SetText(bar.Get(), u"@tagname", u"widget");
      SetText(bar.Get(), u"id", dock.id + u"-Splitter");
      SetText(bar.Get(), u"type", u"XmlWidget");
      SetText(bar.Get(), u"factory-id", splitter + u"Widget");
      SetText(bar.Get(), u"size", vertical_ ? u"-1,6" : u"6,-1");
      SetText(bar.Get(), u"weight", weight);
      SetText(bar.Get(), u"split-type", u"fixed");
      SetText(bar.Get(), u"nctype", u"client");
      SetText(bar.Get(), u"visible", u"true");
      // Has to match one of the two event names the constructor subscribes to, or the drags reach
      // nobody.
      SetText(bar.Get(), u"onDragEvent", splitter + u".onDragEvent");
      // OnEvent uses whatever follows "://" as the dock's id.
      SetText(bar.Get(), u"drag-object", u"no-drop://" + dock.id);
    }
    *document = made.Detach();
    return S_OK;
  });
}

// Goes by the event's parameters and not by eventId. Kinds of drag event it does not know succeed
// without effect.
STDMETHODIMP DockAreaWidget::OnEvent(LPCWSTR eventId, YzIEvent* event) {
  if (!event) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    auto docks = PluginByName<YzIDockManager>("DockManager");
    if (!docks) return E_FAIL;
    ComPtr<YzIStringDictionary> parameters;
    if (FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_INVALIDARG;
    const std::u16string kind = tab::EventParameter(event, u"event");
    const std::u16string object = tab::EventParameter(event, u"drag-object");
    const std::u16string direction = tab::EventParameter(event, u"drag-direction");
    const std::size_t marker = object.find(u"://");
    const std::u16string id = marker == std::u16string::npos ? std::u16string() : object.substr(marker + 3);
    const bool vertical = direction == u"up" || direction == u"down";
    if (kind == u"dragstart") {
      // Cleared first, so nothing of the previous drag remains if the dock's sizes cannot be read.
      dragState = {};
      GetCursorPos(&dragState.start);
      docks->GetDockSize(id.c_str(), &dragState.width, &dragState.height);
      docks->GetDockMinSize(id.c_str(), &dragState.minWidth, &dragState.minHeight);
    } else if (kind == u"dragfeedback") {
      event->AddResult(u"cursor:move");
    } else if (kind == u"dragmove" || kind == u"dragend") {
      POINT now{};
      GetCursorPos(&now);
      INT width = dragState.width, height = dragState.height;
      // A drag that began at y 300 with a height of 200 and a minimum of 100 gives 160 at y 260.
      // At y 150 it would give 50, which the minimum raises to 100.
      if (vertical) height += now.y - dragState.start.y;
      else width += now.x - dragState.start.x;
      return docks->SetDockSize(id.c_str(), std::max(dragState.minWidth, width), std::max(dragState.minHeight, height));
    }
    return S_OK;
  });
}

STDMETHODIMP DockManagerToolBarWidget::GetElement(YzIXmlDocument** document) {
  if (!document) return E_POINTER;
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  ComPtr<YzIXmlDocument> made;
  if (!xml || FAILED(xml->CreateDocument(u"", made.Put())) || !made) return E_FAIL;
  *document = made.Detach();
  return S_OK;
}

HRESULT DockManagerToolBarWidget::RemoveItem(LPCWSTR key) {
  if (!key) return E_INVALIDARG;
  // Takes the first item with the key; a further one with the same key would stay.
  auto item = std::find_if(items_.begin(), items_.end(), [&](const Item& each) { return each.key == key; });
  if (item == items_.end()) return S_FALSE;
  items_.erase(item);
  return S_OK;
}

}  // namespace panel
