// The table of Core's 17 services, which only the composing module may name: the services live
// in several areas, and the registry below them must not know any of them.
#include "ServiceTable.h"

#include <iterator>

#include "ArchiveService.h"
#include "DirectoryService.h"
#include "EventService.h"
#include "FactoryService.h"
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

template <class Service>
YzIService* Make() {
  Service* service = Service::Create();
  return service ? service->AsService() : nullptr;
}

// Registration order, which is also the order of YzEnumService.
constexpr ServiceRegistry::ServiceRow kServiceRows[] = {
    {"PluginService", &Make<PluginService>},
    {"GraphicsService", &Make<GraphicsService>},
    {"DirectoryService", &Make<DirectoryService>},
    {"GlobalStorageService", &Make<GlobalStorageService>},
    {"PropertyService", &Make<PropertyService>},
    {"EventService", &Make<EventService>},
    {"WidgetService", &Make<WidgetService>},
    {"GraphicResourceService", &Make<GraphicResourceService>},
    {"ArchiveService", &Make<ArchiveService>},
    {"TaskService", &Make<TaskService>},
    {"FaviconManager", nullptr},
    {"HiddenWindowService", &Make<HiddenWindowService>},
    {"XmlService", &Make<XmlService>},
    {"FactoryService", &Make<FactoryService>},
    {"HttpNetworkService", &Make<HttpNetworkService>},
    {"TranslatorService", &Make<TranslatorService>},
    {"WindowService", &Make<WindowService>},
};
static_assert(std::size(kServiceRows) == 17);

}  // namespace

void InstallCoreServiceTable() { ServiceRegistry::SetServiceRows(kServiceRows, std::size(kServiceRows)); }
