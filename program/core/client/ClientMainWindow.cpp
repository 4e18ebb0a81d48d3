// The main window: created hidden from the definition the widget factory names, placed from the
// saved settings so that it stays reachable, saving the settings when Windows ends the session,
// and the test menu registered.
#include "Client.h"
#include "ClientProfile.h"
#include "ClientSettings.h"
#include "MainWindowPlacement.h"
#include "XmlWidgetWindow.h"
#include "core_library/ScreenDpi.h"
#include "core_library/TextFiles.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWidgetFactory.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "platform/user.h"

namespace client {

namespace {

constexpr char16_t kUpdateName[] = u"YzClient";
// SetRect's coordinates relative to the parent's client area: the screen, for this window.
constexpr INT kRectRelativeToParent = 256;

void PlaceMainWindow(YzIWindow* window, YzIPropertyService* properties) {
  long long left = ReadSettingNumber(properties, u"client.Window-Left", 0);
  long long top = ReadSettingNumber(properties, u"client.Window-Top", 0);
  long long width = ReadSettingNumber(properties, u"client.Window-Width", 0);
  long long height = ReadSettingNumber(properties, u"client.Window-Height", 0);
  if (width <= 0 || height <= 0) {
    width = ReadSettingNumber(properties, u"client.Window-Width", 0, SettingLayer::Defaults);
    height = ReadSettingNumber(properties, u"client.Window-Height", 0, SettingLayer::Defaults);
  }
  // A profile from before the DPI migration stored pixels.
  if (ReadSettingText(properties, u"app.status.dpimigration") != u"true") {
    left = ScaleByDpi(int(left));
    top = ScaleByDpi(int(top));
    width = ScaleByDpi(int(width));
    height = ScaleByDpi(int(height));
  }
  RECT rect{LONG(left), LONG(top), LONG(left + width), LONG(top + height)};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromPoint(POINT{rect.left, rect.top}, MONITOR_DEFAULTTONEAREST), &monitor);
  const SIZE initMin{LONG(ReadSettingNumber(properties, u"client.Window-InitMinWidth", 0)),
                     LONG(ReadSettingNumber(properties, u"client.Window-InitMinHeight", 0))};
  rect = CorrectMainWindowRect(rect, monitor.rcWork, ReadSettingText(properties, u"app.status.firstboot") == u"true",
                               initMin);
  window->SetRect(&rect, kRectRelativeToParent);
  window->SetShowCommand(SW_HIDE);
}

}  // namespace

bool Client::CreateMainWindow() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory");
  if (!properties || !resources || !factory) return false;
  StringPtr definition;
  if (FAILED(factory->GetMainWindowName(definition.Put())) || !definition) return false;
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr windowFactoryObject;
  if (!widgets || FAILED(widgets->Find2(u"XmlWidgetWindow", windowFactoryObject.Put())) || !windowFactoryObject) return false;
  auto windowFactory = windowFactoryObject.As<YzIWidgetFactory>();
  ComPtr<YzIWidget> widget;
  if (!windowFactory ||
      FAILED(windowFactory->CreateWidget(u"MainWindow", GetStdStringFromInterface(definition.Get(), u"").c_str(), widget.Put())) ||
      !widget)
    return false;
  mainWindow_ = widget.As<YzIWindow>();
  if (!mainWindow_) return false;
  // Windows may end the process before the client's own finish writes the settings: the main
  // window has them saved as soon as it has closed for the end of the session.
  if (XmlWidgetWindow* window = XmlWidgetWindow::FromUnknown(widget.Get())) window->SetSessionEndSave(&SaveUserSettings);
  if (SUCCEEDED(mainWindow_->BeginUpdate(kUpdateName))) {
    PlaceMainWindow(mainWindow_.Get(), properties.Get());
    mainWindow_->EndUpdate(kUpdateName);
  }

  StringPtr menuPath;
  if (FAILED(resources->GetResourcePath(u"menu://TestMenu.xml", menuPath.Put(), 0)) || !menuPath) return false;
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  if (!popup || !xml) return false;
  const std::u16string path = GetStdStringFromInterface(menuPath.Get(), u"");
  if (path.empty()) return false;
  ComPtr<YzIXmlDocument> menu;
  if (FAILED(xml->CreateDocument(ReadUtf8TextFile(path.c_str()).c_str(), menu.Put())) || !menu) return false;
  ComPtr<YzIXmlElement> root;
  if (FAILED(menu->GetRoot(root.Put())) || !root) return false;
  INT children = 0;
  root->GetChildCount(&children);
  if (children <= 0) return false;
  // A menu file that parses to no element is no menu.
  return SUCCEEDED(popup->SetMenuSource(u"testmenu", menu.Get()));
}

}  // namespace client
