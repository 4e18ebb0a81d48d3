/*
 * Creates the side panel, registers it with the widget system and supplies the menus and tool bars
 * it uses. The plug-in's constructor does all of this in order: the panel, its widget names, then
 * the skin documents listed in kSources. One PanelWidget answers for both the docked panel and the
 * popup, while a separate widget that refers to it serves the sub-panel popup. The destructor
 * shuts the panel down explicitly.
 */
#include "PanelWidgetPlugin.h"

#include "core_library/ServiceLookup.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBasicToolBarManager.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXmlWidgetPopup.h"

namespace panel {
namespace {

// toolBar picks the receiver: true sends the document to the tool bar manager, false to the popup
// menus.
struct SourceRow {
  bool toolBar;
  const char16_t* address;
  const char16_t* id;
};

// The identifiers are shared with other code and must change together with it: the first two equal
// kPanelPopupMenu and kSubPanelPopupMenu, and the three tool bar names are those PanelWidget
// compares in its BasicToolBar.OnSize handler.
constexpr SourceRow kSources[] = {
    {false, u"menu://popup/PanelPopup.xml", u"panel-popup"},
    {false, u"menu://Panel/SubPanelPopup.xml", u"subpanel-popup"},
    {false, u"menu://Panel/OmbrixFSLabelMenu.xml", u"ombrixfs-label-menu"},
    {false, u"menu://Panel/OmbrixFSLabelGroupMenu.xml", u"ombrixfs-labelgroup-menu"},
    {false, u"menu://Panel/OmbrixFSWorkTrayMenu.xml", u"ombrixfs-worktray-menu"},
    {false, u"menu://Panel/OmbrixFSRibbonMenu.xml", u"ombrixfs-ribbon-menu"},
    {false, u"menu://Panel/OmbrixFSBookItemMenu.xml", u"ombrixfs-bookitem-menu"},
    {false, u"menu://Panel/OmbrixFSAllItemsMenu.xml", u"ombrixfs-all-items-menu"},
    {false, u"menu://Panel/OmbrixFSUnlabeldItemsMenu.xml", u"ombrixfs-unlabeld-items-group-menu"},
    {false, u"menu://Panel/BookItemSeparatorMenu.xml", u"bookitem-separator-menu"},
    {false, u"menu://Panel/PanelSettings.xml", u"panel-settings-menu"},
    {false, u"menu://Panel/BookmarkSettings.xml", u"bookmark-settings-menu"},
    {true, u"menu://Panel/BookmarkToolBarNoSync.xml", u"BookmarkToolBarNoSync"},
    {true, u"menu://Panel/OmbrixFSToolbar.xml", u"OmbrixFSToolbar"},
    {true, u"menu://Panel/HistoryToolBar.xml", u"HistoryPanelToolBar"},
};

// The document of a skin address; null when the file is missing or does not parse.
ComPtr<YzIXmlDocument> LoadSkinDocument(YzIGraphicResourceService* resources, YzIXmlService* xml, LPCWSTR address) {
  ComPtr<YzIString> path;
  if (FAILED(resources->GetResourcePath(address, path.Put(), 0)) || !path) return {};
  const std::u16string text = ReadUtf8TextFile(GetStdStringFromInterface(path.Get(), u"").c_str());
  ComPtr<YzIXmlDocument> document;
  // An empty text is treated like a missing file and never reaches the parser.
  if (text.empty() || FAILED(xml->CreateDocument(text.c_str(), document.Put()))) return {};
  return document;
}

}  // namespace

// Each early return leaves the object usable but without what follows; panel_ may then be null,
// which the destructor allows for.
PanelWidgetPlugin::PanelWidgetPlugin() {
  UnknownPtr dialogs;  // made so that its events are answered; not kept
  GetPluginByContract(dialogs.Put(), MakeContract("BookmarkDialog").c_str());
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  if (!widgets) return;
  panel_ = PanelWidget::Make();
  if (!panel_) return;
  widgets->Register(u"PanelWidget", static_cast<YzIWidget*>(panel_.Get()));
  widgets->Register(u"PanelPopupWidget", static_cast<YzIWidget*>(panel_.Get()));
  // The sub-panel widget holds its own reference to the panel, so the panel lives at least as long
  // as that widget.
  if (auto sub = SubPanelPopupWidget::Make(panel_)) widgets->Register(u"SubPanelPopupWidget", static_cast<YzIWidget*>(sub.Get()));
  RegisterMenusAndToolBars();
  services_ = std::make_unique<panel_labels::LabelPanelPluginServices>();
}

// Releasing panel_ need not destroy the panel while the sub-panel widget still refers to it, so
// its events and actions are cut off here by name.
PanelWidgetPlugin::~PanelWidgetPlugin() {
  if (panel_) panel_->Terminate();
}

// All four services are needed before any row is handled; if one is absent, neither menus nor tool
// bars are registered.
void PanelWidgetPlugin::RegisterMenusAndToolBars() {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  auto toolBars = PluginByName<YzIBasicToolBarManager>("BasicToolBarManager");
  if (!resources || !xml || !popup || !toolBars) return;
  for (const SourceRow& row : kSources) {
    // The file-organiser and label menus come with the label panel; a missing one is left out.
    ComPtr<YzIXmlDocument> document = LoadSkinDocument(resources.Get(), xml.Get(), row.address);
    if (!document) continue;
    // Results are not checked, so one refused registration does not stop the remaining rows.
    if (row.toolBar) toolBars->RegisterToolBar(row.id, document.Get());
    else popup->SetMenuSource(row.id, document.Get());
  }
}

// On success the caller receives a new string and has to release it.
STDMETHODIMP PanelWidgetPlugin::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  *guid = YziString::FromChars(u"{F1077C69-7960-4F9F-A6D9-5E51032C35BB}");
  return *guid ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP PanelWidgetPlugin::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  *version = YziString::FromChars(u"3.0.0");
  return *version ? S_OK : E_OUTOFMEMORY;
}

}  // namespace panel

// Detach gives up the holder's reference without releasing it, so the caller owns the plug-in and
// must release it.
IUnknown* CreatePanelWidget() { return static_cast<YzIPlugin*>(panel::PanelWidgetPlugin::Make().Detach()); }
