#include "ImporterPlugin.h"

#include "ImporterDialog.h"
#include "ServiceParts.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITaskService.h"

namespace importer {
namespace {

// Every request makes a new plug-in object, so the question "is the first-run wizard open"
// must reach the object that opened it: the flag is the process's. UI thread only.
bool firstRunWizardOpen = false;

std::u16string Argument(YzIStringDictionary* arguments, const char16_t* key) {
  StringPtr value;
  if (!arguments || FAILED(arguments->GetValue(key, value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), {});
}

void RunWizard(bool firstRun) {
  ImporterDialog dialog(AvailableImporters(DefaultBrowserProgId()), firstRun);
  dialog.DoModal(GetActiveWindow());
  // After the wizard, not from the import's worker: the restart closes the windows.
  if (dialog.RestartWanted())
    if (auto actions = PluginByName<YzIActionManager>("ActionManager")) actions->ExecuteAction(u"Restart", nullptr);
}

class ImporterPlugin final : public tw::ComObject<ImporterPlugin, CorePluginPart, YzIRunnablePlugin, YzIEventListener> {
 public:
  STDMETHODIMP GetGUID(YzIString** guid) override { return HandOutText(guid, u"{3C2F3D43-82CD-4375-A7EF-53889028E174}"); }

  STDMETHODIMP Run(YzIStringDictionary* arguments, IUnknown** result) override {
    return GuardHResult([&]() -> HRESULT {
      if (Argument(arguments, u"event") == u"is-firstrun-import") return firstRunWizardOpen ? S_OK : S_FALSE;
      if (Argument(arguments, u"initiate") == u"true") {
        firstRunWizardOpen = true;
        RunWizard(true);
        firstRunWizardOpen = false;
        return S_OK;
      }
      auto tasks = ServiceByName<YzITaskService>("TaskService");
      if (!tasks) return S_OK;
      auto task = ComPtr<YzITask>::Adopt(MakeTask([] { RunWizard(false); }));
      if (task) tasks->PostDelayedTask(task.Get(), u"Importer", 200, false);
      return S_OK;
    });
  }

  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override {
    if (!eventId || !event) return E_INVALIDARG;
    return S_FALSE;
  }

 private:
  ~ImporterPlugin() override = default;
};

}  // namespace
}  // namespace importer

IUnknown* CreateImporterPlugin() { return static_cast<YzIPlugin*>(importer::ImporterPlugin::Make().Detach()); }
