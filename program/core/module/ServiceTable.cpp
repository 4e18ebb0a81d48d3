// The table of Core's 17 services, which only the composing module may name: the services live
// in several areas, and the registry below them must not know any of them.
#include "ServiceTable.h"

#include <iterator>

#include "ArchiveService.h"
#include "DirectoryService.h"
#include "EventService.h"
#include "FactoryService.h"
#include "FaviconManager.h"
#include "GlobalStorageService.h"
#include "GraphicResourceService.h"
#include "GraphicsService.h"
#include "HiddenWindowService.h"
#include "HttpNetworkService.h"
#include "PluginService.h"
#include "PropertyService.h"
#include "TaskService.h"
#include "TranslatorService.h"
#include "WidgetService.h"
#include "WindowService.h"
#include "XmlService.h"

namespace {

// The new service's YzIService with the only reference, or null when it could not be made.
template <class Service>
YzIService* MakeService() {
  ComPtr<Service> service = Service::Create();
  return service ? service.Detach()->AsService() : nullptr;
}

// Registration order, which is also the order of YzEnumService.
constexpr ServiceRegistry::ServiceRow kServiceRows[] = {
    {"PluginService", &MakeService<PluginService>},
    {"GraphicsService", &MakeService<GraphicsService>},
    {"DirectoryService", &MakeService<DirectoryService>},
    {"GlobalStorageService", &MakeService<GlobalStorageService>},
    {"PropertyService", &MakeService<PropertyService>},
    {"EventService", &MakeService<EventService>},
    {"WidgetService", &MakeService<WidgetService>},
    {"GraphicResourceService", &MakeService<GraphicResourceService>},
    {"ArchiveService", &MakeService<ArchiveService>},
    {"TaskService", &MakeService<TaskService>},
    {"FaviconManager", &MakeService<history::FaviconManager>},
    {"HiddenWindowService", &MakeService<HiddenWindowService>},
    {"XmlService", &MakeService<XmlService>},
    {"FactoryService", &MakeService<FactoryService>},
    {"HttpNetworkService", &MakeService<HttpNetworkService>},
    {"TranslatorService", &MakeService<TranslatorService>},
    {"WindowService", &MakeService<WindowService>},
};
static_assert(std::size(kServiceRows) == 17);

}  // namespace

void InstallCoreServiceTable() { ServiceRegistry::SetServiceRows(kServiceRows, std::size(kServiceRows)); }
