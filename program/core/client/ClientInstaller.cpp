#include "ClientInstaller.h"

#include <string>
#include <vector>

#include "core_library/MessageBoxes.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIServices.h"
#include "ombrixlib/YSmartInstallerManager.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/user.h"

namespace client {
namespace {

// The main window's message that asks for a restart (the installer posts it).
constexpr UINT kRestartMessage = 2024;
constexpr UINT_PTR kRestartSubclass = 0x7E8;

std::vector<std::u16string> g_startupExtensions;

void RequestRestart() {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  ComPtr<YzIStringDictionary> none = YziStringDictionary::Create();
  events->FireEvent(u"Client.Action.Restart", u"", none.Get(), false, false, nullptr);
}

LRESULT RestartMessageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == kRestartMessage) {
    RequestRestart();
    return 0;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

// Extension addresses of the trusted site among the start-up addresses are installed, not
// opened: each becomes an empty address, which the tabs leave out.
void TakeStartupExtensions() {
  auto storageService = ServiceByName<YzIGlobalStorageService>("GlobalStorageService");
  ComPtr<YzIDictionary> storage;
  if (!storageService || FAILED(storageService->GetStorage(storage.Put())) || !storage) return;
  UnknownPtr value;
  if (FAILED(storage->GetValue(u"client.startup.params", value.Put())) || !value) return;
  ComPtr<YzIStringArray> addresses = value.As<YzIStringArray>();
  UINT count = 0;
  if (!addresses || FAILED(addresses->GetCount(&count))) return;
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> item;
    if (FAILED(addresses->GetAt(i, item.Put())) || !item) continue;
    const std::u16string address = GetStdStringFromInterface(item.Get(), u"");
    if (YSmartInstallerManager::IsValidSiUri(address.c_str()) != kPermissionTrusted) continue;
    g_startupExtensions.push_back(address);
    addresses->SetAt(i, u"");
  }
}

}  // namespace

void StartExtensionInstaller(HWND mainWindow) {
  if (mainWindow) SetWindowSubclass(mainWindow, &RestartMessageProc, kRestartSubclass, 0);
  YSmartInstallerManager::SmartInstallerInitialize();
  TakeStartupExtensions();
}

bool InstallExtensionFromAddress(const std::u16string& address) {
  const EPermissionKind grade = YSmartInstallerManager::IsValidSiUri(address.c_str());
  if (grade != kPermissionTrusted) return false;
  YSmartInstallerManager::Download(address.c_str(), grade);
  WCHAR* button = nullptr;
  WCHAR* message = nullptr;
  if (YSmartInstallerManager::GetRestartInfomation(&button, &message)) {
    const std::u16string text = message ? message : u"";
    YyxFree(button);
    YyxFree(message);
    if (ShowMessageBox(text.c_str(), MB_YESNO | MB_ICONQUESTION, 0, nullptr, 0, nullptr) == IDYES) RequestRestart();
  }
  return true;
}

void InstallStartupExtensions() {
  // The log of a pass that could not install everything, for the user to read first.
  YSmartInstallerManager::ShowInstallLogDialog();
  std::vector<std::u16string> addresses;
  addresses.swap(g_startupExtensions);
  for (const std::u16string& address : addresses) InstallExtensionFromAddress(address);
}

namespace {

std::vector<std::u16string> g_scheduledExtensions;
UINT_PTR g_scheduleTimer = 0;

void RunScheduledInstalls(HWND, UINT, UINT_PTR, DWORD) {
  KillTimer(nullptr, g_scheduleTimer);
  g_scheduleTimer = 0;
  std::vector<std::u16string> addresses;
  addresses.swap(g_scheduledExtensions);
  for (const std::u16string& address : addresses) InstallExtensionFromAddress(address);
}

}  // namespace

bool ScheduleExtensionInstall(const std::u16string& address) {
  if (YSmartInstallerManager::IsValidSiUri(address.c_str()) != kPermissionTrusted) return false;
  g_scheduledExtensions.push_back(address);
  if (!g_scheduleTimer) g_scheduleTimer = SetTimer(nullptr, 0, 0, &RunScheduledInstalls);
  return true;
}

void FinishExtensionInstaller() { YSmartInstallerManager::SmartInstallerFinalize(); }

}  // namespace client
