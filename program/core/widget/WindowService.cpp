#include "WindowService.h"

#include "core_library/Contract.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIWidgetService.h"

ComPtr<WindowService> WindowService::Create() { return Make(); }

STDMETHODIMP WindowService::GetMainWindow(YzIWindow** window) {
  if (!window) return E_POINTER;
  *window = nullptr;
  return GuardHResult([&] {
    UnknownPtr service;
    if (FAILED(GetServiceByContract(service.Put(), MakeContract("WidgetService").c_str()))) return E_FAIL;
    ComPtr<YzIWidgetService> widgets = service.As<YzIWidgetService>();
    if (!widgets) return E_FAIL;
    UnknownPtr found;
    if (FAILED(widgets->Find(u"MainWindow", found.Put())) || !found) return E_FAIL;
    ComPtr<YzIWindow> main = found.As<YzIWindow>();
    if (!main) return E_FAIL;
    *window = main.Detach();
    return S_OK;
  });
}
