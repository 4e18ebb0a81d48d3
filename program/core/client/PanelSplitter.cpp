// The side panel docked beside the page area: its set-up when the main window is built, the
// splitter drag that shares the width between the panel and the page area, and the side bar
// shown after the options close.
#include "PanelSplitter.h"

#include <algorithm>

#include "ClientSettings.h"
#include "ClientWidgetFactory.h"
#include "PopupSupport.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/ScreenDpi.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "core_library/YzIXmlWidgetWindow.h"
#include "platform/utf16.h"

namespace client {

namespace {

// The definition that WritePaneWidth edits together with the client document.
constexpr char16_t kMainWindowDefinition[] = u"ClientWidget";
// In 96-DPI units. A pane whose element has no "min-width" of its own can be dragged down to this.
constexpr int kDefaultMinimumWidth = 16;

int ParameterInt(YzIStringDictionary* parameters, const char16_t* key) {
  const std::u16string text = DictionaryText(parameters, key);
  return int(tw::WideToLong32(text.c_str(), nullptr, 10));
}

// The layout document that the widget window's render target draws.
ComPtr<YzIXmlDocument> RenderedDocument(const std::u16string& windowId) {
  // The way leads from the id over the widget, its window and the renderer to the document. Each
  // step can fail, and the caller then gets an empty pointer instead of an error code.
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  if (!widgets || FAILED(widgets->Find(windowId.c_str(), found.Put())) || !found) return {};
  auto window = found.As<YzIXmlWidgetWindow>();
  ComPtr<YzIDrawCommandRenderer> renderer;
  if (!window || FAILED(window->GetRenderer(renderer.Put())) || !renderer) return {};
  ComPtr<YzIXmlDocument> document;
  if (FAILED(renderer->GetDocument(document.Put()))) return {};
  return document;
}

// "%d,%d"; (0, 0) when the text is no such pair.
IntPair ParsePair(const std::u16string& text) {
  IntPair pair{0, 0};
  ParseIntPair(pair, text.c_str(), IntPair{0, 0});
  return pair;
}

std::u16string PairText(int first, int second) { return tw::WideFormat(u"%d,%d", first, second); }

}  // namespace

PanelSplitter::PanelSplitter(ClientWidgetFactory& owner, std::u16string splitterId, std::u16string panelId,
                             std::u16string viewId)
    : owner_(owner), splitterId_(std::move(splitterId)) {
  panel_.id = std::move(panelId);
  view_.id = std::move(viewId);
}

void PanelSplitter::ReadSplitAttributes() {
  // An element without "split-type", or with a value other than the two below, leaves splitType_
  // as it was, which is kAdjust from the start.
  ComPtr<YzIXmlElement> splitter = widget_access::FindElement(owner_.ClientDocument(), splitterId_);
  LPCWSTR text = nullptr;
  if (!splitter || splitter->GetTextByName(u"split-type", &text, u"") != S_OK || !text) return;
  const std::u16string type = text;
  if (type == u"fixed") {
    splitType_ = SplitType::kFixed;
  } else if (type == u"adjust") {
    splitType_ = SplitType::kAdjust;
  }
}

HRESULT PanelSplitter::OnDragEvent(YzIStringDictionary* parameters) {
  const std::u16string event = DictionaryText(parameters, u"event");
  const std::u16string windowId = DictionaryText(parameters, u"window-id");
  const int x = ParameterInt(parameters, u"client-x");
  const int y = ParameterInt(parameters, u"client-y");
  if (event == u"dragstart") {
    BeginDrag(windowId, x, y);
  } else if (event == u"dragmove") {
    // DragTo is false when the pointer moved only vertically or no drag is running, so such moves
    // cost no new layout.
    if (DragTo(x, y)) {
      // Only the part of the window that holds the splitter is laid out again.
      ComPtr<YzIXmlElement> splitter = widget_access::FindElement(owner_.ClientDocument(), splitterId_);
      ComPtr<YzIXmlElement> parent = widget_access::Parent(splitter.Get());
      if (parent) popup::SendWidgetUpdate(widget_access::OwnText(parent.Get(), widget_access::kId), windowId);
    }
  } else if (event == u"dragend") {
    EndDrag();
  }
  return S_OK;
}

void PanelSplitter::BeginDrag(const std::u16string& windowId, int x, int y) {
  // last_ starts equal to start_, so a first "dragmove" at the same x changes nothing.
  start_ = last_ = POINT{x, y};
  dragging_ = false;
  ComPtr<YzIXmlDocument> layout = RenderedDocument(windowId);
  if (!layout) return;
  dragging_ = true;
  // Both panes must be measured for the drag to count. One failure clears dragging_ and nothing in
  // the loop sets it again, so DragTo then ignores the moves that follow.
  for (Pane* pane : {&panel_, &view_}) {
    ComPtr<YzIXmlElement> element = widget_access::FindElement(layout.Get(), pane->id);
    RECT rect{0, 0, 0, 0};
    INT minimum = kDefaultMinimumWidth;
    if (!element || FAILED(element->GetRect(widget_access::kRect, &rect, 0, 0, 0, 0)) ||
        FAILED(element->GetIntByName(u"min-width", &minimum, kDefaultMinimumWidth))) {
      dragging_ = false;
      continue;
    }
    // The rectangle is in screen pixels; the minimum and the attributes written are 96-DPI
    // lengths, so the widths are compared and written in those.
    pane->startWidth = UnscaleByDpi(rect.right - rect.left);
    pane->minimumWidth = minimum;
  }
}

bool PanelSplitter::DragTo(int x, int y) {
  if (!dragging_ || x == last_.x) return false;
  // The distance is taken from the start of the drag and added to the start widths, not to the
  // widths of the last move. Rounding in the DPI conversion therefore does not add up over many
  // moves, and a pointer that returns to start_.x brings the start widths back.
  const int dx = UnscaleByDpi(x - start_.x);
  const int total = panel_.startWidth + view_.startWidth;
  // With start widths 200 and 800 and minimums 100 and 300, a dx of -150 first gives 100 and 950;
  // the first correction below makes the view 1000 - 100 = 900. A dx of 600 first gives 800 and
  // 300; the second makes the panel 1000 - 300 = 700.
  int panel = std::max(panel_.minimumWidth, panel_.startWidth + dx);
  int view = std::max(view_.minimumWidth, view_.startWidth - dx);
  // A pane pinned at its minimum leaves the rest of the width to the other one.
  if (view > panel && panel == panel_.minimumWidth) view = total - panel;
  if (view < panel && view == view_.minimumWidth) panel = total - view;
  WritePaneWidth(panel_, panel);
  WritePaneWidth(view_, view);
  last_ = POINT{x, y};
  return true;
}

// Writes one pane's width to the definition and to the client document. Both elements are looked
// up before either is changed, so a pane missing from one of them is left alone in both.
void PanelSplitter::WritePaneWidth(const Pane& pane, int width) {
  auto manager = PluginByName<YzIXmlWidgetManager>("XmlWidgetManager");
  ComPtr<YzIXmlDocument> definition;
  if (!manager || FAILED(manager->GetDefinition(kMainWindowDefinition, definition.Put()))) return;
  ComPtr<YzIXmlElement> defined = widget_access::FindElement(definition.Get(), pane.id);
  ComPtr<YzIXmlElement> client = widget_access::FindElement(owner_.ClientDocument(), pane.id);
  if (!defined || !client) return;
  LPCWSTR fixedWidth = nullptr;
  client->GetTextByName(u"fixed-width", &fixedWidth, u"no");
  // Decided for each pane: "fixed-width" set to "yes" puts this pane's width in "size" even when
  // the splitter's type is kAdjust. With kFixed both panes use "size".
  const bool fixed = (fixedWidth && std::u16string(fixedWidth) == u"yes") || splitType_ == SplitType::kFixed;
  const char16_t* attribute = fixed ? u"size" : u"weight";
  // Only the first number of the pair is replaced. With "240,600" in the definition and a width of
  // 300, both documents get "300,600"; the second number comes from the definition, whatever the
  // client document held.
  const IntPair current = ParsePair(widget_access::OwnTextByName(defined.Get(), attribute));
  const std::u16string pair = PairText(width, current.second);
  defined->SetTextByName(attribute, pair.c_str());
  client->SetTextByName(attribute, pair.c_str());
}

void PanelSplitter::EndDrag() {
  // The main window is updated while dragging() still answers true. The update also runs when
  // BeginDrag could not measure the panes.
  owner_.UpdateMainWindow();
  dragging_ = false;
}

void ClientWidgetFactory::SetUpDockedPanel() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  // Only the exact text "true" docks the panel; a missing setting leaves the panel, the splitter
  // and the side bar as they are.
  if (!properties || ReadSettingText(properties.Get(), u"client.PanelWidget-ShowInDock") != u"true") return;
  const std::u16string size = PairText(int(ReadSettingNumber(properties.Get(), u"client.PanelWidget-Width", 0)),
                                       int(ReadSettingNumber(properties.Get(), u"client.PanelWidget-Height", 0)));
  // The size is set before the panel is made visible.
  SetWidgetAttribute(u"PanelWidget", u"size", size.c_str());
  SetWidgetVisible(u"PanelWidget", true);
  SetWidgetVisible(u"PanelSplitter", true);
  ComPtr<YzIXmlElement> sideBar = FindWidget(u"SideBarWidget");
  if (!sideBar) return;
  const IntPair barSize = ParsePair(widget_access::OwnTextByName(sideBar.Get(), u"size"));
  sideBar->SetTextByName(u"src-rect", u"2,0,4,9");
  // The third number is the bar's own width negated: a "size" of "6,100" gives "0,0,-6,0".
  sideBar->SetTextByName(u"margin-rect", tw::WideFormat(u"0,0,%d,0", -barSize.first).c_str());
  // A click on the bar shows the panel docked.
  sideBar->SetTextByName(u"onMouseDown", u"Panel.ShowChanged({'show':'dock'})");
}

void ClientWidgetFactory::UpdateSideBar() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  // Without the property service the flag counts as false, and the bar is hidden.
  const bool autoShow = properties && ReadSettingFlag(properties.Get(), u"client.Panel-AutoShow", false);
  if (ComPtr<YzIXmlElement> sideBar = FindWidget(u"SideBarWidget")) sideBar->SetBoolByName(u"visible", autoShow);
  // Layout and update follow the change of "visible" and run even when there is no side bar
  // element.
  UpdateLayout(true, nullptr, true);
  popup::SendWidgetUpdate(u"", u"");
}

}  // namespace client
