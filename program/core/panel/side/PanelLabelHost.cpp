#include "PanelLabelHost.h"

#include "PanelSupport.h"
#include "PanelWidget.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWidgetService.h"
#include "platform/user.h"

namespace panel {
namespace {

// The element of that id in the layout of the widget window registered under the window id.
ComPtr<YzIXmlElement> WindowElement(const std::u16string& windowId, const std::u16string& elementId) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  if (!widgets || windowId.empty() || FAILED(widgets->Find(windowId.c_str(), found.Put())) || !found) return {};
  auto widget = found.As<YzIWidget>();
  ComPtr<YzIXmlDocument> layout;
  if (!widget || FAILED(widget->GetElement(layout.Put())) || !layout) return {};
  ComPtr<YzIXmlElement> element;
  if (FAILED(layout->FindElementById(elementId.c_str(), element.Put()))) return {};
  return element;
}

}  // namespace

int PanelLabelHost::GetDisplayMode() { return panel_.GetDisplayMode(); }
int PanelLabelHost::GetLayoutType() { return panel_.layoutType(); }
void PanelLabelHost::SetLayoutType(int layoutType) { panel_.SetLayoutType(layoutType); }
bool PanelLabelHost::IsShown() { return panel_.shown_; }

void PanelLabelHost::SetShown(bool shown) {
  PanelStateBatch batch(panel_);
  panel_.SetShown(shown);
}

void PanelLabelHost::SetLayoutDirty() { panel_.layoutDirty_ = true; }
std::u16string PanelLabelHost::ActiveTabGuid() { return panel_.activeTab(); }
std::u16string PanelLabelHost::ActivePageType() { return TabTypeWord(panel_.activeTab()); }
std::u16string PanelLabelHost::HostWindowId() { return panel_.hostWindowId(); }

std::u16string PanelLabelHost::DropEffectWord() { return GetKeyState(VK_CONTROL) < 0 ? u"copy" : u"move"; }

bool PanelLabelHost::IsSortApplied() { return panel_.IsSortApplied(); }
std::u16string PanelLabelHost::GetProductType() { return SettingOr(u"app.product.type", u""); }

void PanelLabelHost::SetElementSource(const std::u16string& windowId, const std::u16string& elementId,
                                      const std::u16string& source) {
  ComPtr<YzIXmlElement> element = WindowElement(windowId, elementId);
  if (!element) return;
  element->SetTextByName(u"src-id", source.c_str());
  // The row's buttons lie outside the cell that the hold redraws.
  RequestRedraw(elementId, windowId, false);
}

void PanelLabelHost::SetElementHold(const std::u16string& windowId, const std::u16string& elementId, bool hold) {
  ComPtr<YzIXmlElement> element = WindowElement(windowId, elementId);
  if (!element) return;
  element->SetBoolByName(u"@pseudo-class-hold", hold);
  panel_.layoutDirty_ = true;
  RequestRedraw(elementId, windowId, false);
}

bool PanelLabelHost::IsElementHold(const std::u16string& windowId, const std::u16string& elementId) {
  ComPtr<YzIXmlElement> element = WindowElement(windowId, elementId);
  bool hold = false;
  return element && SUCCEEDED(element->GetOwnBoolByName(u"@pseudo-class-hold", &hold, false)) && hold;
}

}  // namespace panel
