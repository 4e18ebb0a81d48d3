// Short English texts about the user's machine for the bug report that the about box copies:
// the security software, the Flash Player version, the processor, where the program is
// installed and the visual style. None reports an error: a failed query gives an empty text or
// a fixed marker. UI thread.
#pragma once

#include <vector>

#include "platform/atl/string.h"
#include "platform/base.h"

using ATL::CStringW;

// The firewall product and its version, with status 0; "(disabled)" or "(not found)" with
// status 1; an empty text with the failing HRESULT otherwise.
CStringW GetFirewallState(HRESULT* status);

// One entry of the service manager's list of active services.
struct ActiveServiceEntry {
  CStringW serviceName;
  CStringW displayName;
  DWORD serviceType = 0;
  DWORD currentState = 0;
};
// The text of the first known security service among running Win32 services, in list order;
// the two Symantec services answer "Symantec" only once both have been seen.
CStringW FindSecurityServiceText(const std::vector<ActiveServiceEntry>& services);
// FindSecurityServiceText over the services that run now.
CStringW GetSecurityServiceNames();
// The processor packages, cores and logical processors of the system's topology; false when it
// cannot be read.
bool GetLogicalProcessorInformationDynamic(int* packages, int* cores, int* logical);
// The firewall product text, or the security-service text when there is none.
CStringW GetSecuritySoftwareText();

// The product version of the Flash Player control, with '.' between its numbers.
CStringW GetFlashPlayerVersion();
// "4(8) of Intel Core i7-3770 CPU 3.40GHz": cores, logical processors when they differ, name.
CStringW GetCpuDescription();
// The processor name of the registry, tidied when it names a clock after '@'.
CStringW TidyProcessorName(const CStringW& name);
// "Program Files", "Program Files (x86)", "Desktop", "My Documents", "All Users Documents" or
// "Somewhere" for the program folder of DirectoryService's "client.exec"; empty without the
// service.
CStringW GetInstallLocationKind();
CStringW InstallLocationKindOf(const CStringW& programFolder);
// The active input method's description. There is no input method here: the empty text.
CStringW GetImeDescription();
// "Aero", "Aero Basic", "Theme" or "Classic", followed by the theme's name when there is one.
CStringW GetVisualStyleText();
