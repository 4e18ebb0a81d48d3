#include "core_library/ClientInfoTexts.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "core_library/FileSystemHelpers.h"
#include "core_library/RefHolder.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ShellHelpers.h"
#include "core_library/StringEncoding.h"
#include "core_library/SystemFunctions.h"
#include "core_library/SystemInfo.h"
#include "core_library/YzIDirectoryService.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/kernel/system.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

constexpr DWORD kServiceRunning = 4;
constexpr DWORD kWin32ServiceTypes = 0x10 | 0x20;
constexpr std::size_t kExaminedServices = 1000;

}  // namespace

CStringW GetFirewallState(HRESULT* status) {
  // The firewall policy object is a Windows component this platform does not provide; its
  // creation fails as it does on a machine without it.
  if (status) *status = REGDB_E_CLASSNOTREG;
  return CStringW();
}

CStringW FindSecurityServiceText(const std::vector<ActiveServiceEntry>& services) {
  struct Known {
    const char16_t* service;
    const char16_t* display;
    const char16_t* otherDisplay;
  };
  static constexpr Known kKnown[] = {
      {u"AVP", u"Kaspersky Internet Security", u"Kaspersky Internet Security 7.0"},
      {u"TmPfw", u"Trend Micro Personal Firewall", nullptr},
      {u"Amsp", u"Trend Micro Solution Platform", nullptr},
      {u"MpfService", u"McAfee Personal Firewall Service", nullptr},
      {u"Symantec Core LC", u"Symantec Core LC", nullptr},
      {u"CLTNetCnService", u"Symantec Lic NetConnect service", nullptr},
      {u"AntiVirService", u"Avira AntiVir Guard", nullptr},
      {u"MsMpSvc", u"Microsoft Antimalware Service", nullptr},
      {u"ekrn", u"ESET Service", nullptr},
      {u"avg8wd", u"AVG Free8 WatchDog", nullptr},
      {u"avg9wd", u"AVG Free WatchDog", nullptr},
      {u"avgwd", u"AVG WatchDog", nullptr},
      {u"avast! Antivirus", u"avast! Antivirus", nullptr},
      {u"NIS", u"Norton Internet Security", nullptr},
      {u"Symantec AntiVirus", u"Symantec Endpoint Protection", nullptr},
  };
  bool coreSeen = false;
  bool netConnectSeen = false;
  for (const ActiveServiceEntry& entry : services) {
    if (entry.currentState != kServiceRunning || !(entry.serviceType & kWin32ServiceTypes)) continue;
    for (const Known& known : kKnown) {
      const std::u16string_view name(entry.serviceName.GetString());
      const std::u16string_view display(entry.displayName.GetString());
      if (name != known.service || (display != known.display && (!known.otherDisplay || display != known.otherDisplay)))
        continue;
      if (name == u"Symantec Core LC") {
        coreSeen = true;
        if (netConnectSeen) return u"Symantec";
        break;
      }
      if (name == u"CLTNetCnService") {
        netConnectSeen = true;
        if (coreSeen) return u"Symantec";
        break;
      }
      return entry.displayName;
    }
  }
  return CStringW();
}

CStringW GetSecurityServiceNames() {
  // A nested call (from a callback of the walk) answers the text as it stands.
  static bool running = false;
  static CStringW text;
  if (running) return text;
  running = true;
  text.Empty();
  std::vector<ActiveServiceEntry> services;
  for (const ActiveService& service : EnumActiveServices()) {
    // The listing's first buffer holds a thousand entries; only those are looked at.
    if (services.size() == kExaminedServices) break;
    services.push_back({CStringW(service.name), CStringW(service.displayName), service.status.dwServiceType,
                        service.status.dwCurrentState});
  }
  text = FindSecurityServiceText(services);
  running = false;
  return text;
}

CStringW GetSecuritySoftwareText() {
  HRESULT status = S_OK;
  const CStringW firewall = GetFirewallState(&status);
  if (status != 0 || firewall.IsEmpty()) return GetSecurityServiceNames();
  return firewall;
}

CStringW GetFlashPlayerVersion() {
  CStringW path;
  if (!ReadRegistryText(HKEY_LOCAL_MACHINE,
                        u"SOFTWARE\\Classes\\CLSID\\{D27CDB6E-AE6D-11cf-96B8-444553540000}\\InprocServer32", nullptr,
                        path, 520) ||
      path.IsEmpty() || !PathFileExistsW(path))
    return CStringW();
  CStringW version(GetFileVersionText(path).c_str());
  version.Replace(u',', u'.');
  return version;
}

CStringW TidyProcessorName(const CStringW& name) {
  CStringW result = name;
  const int at = result.Find(u'@');
  if (at >= 0) {
    CStringW model = result.Left(at);
    CStringW clock = result.Mid(at + 1);
    model.Replace(u"(R)", u"");
    model.Replace(u"(TM)", u"");
    while (model.Replace(u"  ", u" ") > 0) {
    }
    model.Trim();
    model += u" ";
    clock.Trim();
    result = model + clock;
  }
  result.Trim();
  return result;
}

CStringW GetCpuDescription() {
  CStringW name;
  if (!ReadRegistryText(HKEY_LOCAL_MACHINE, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                        u"ProcessorNameString", name, 260 * sizeof(WCHAR)))
    name.Empty();
  name = TidyProcessorName(name);
  int packages = 0;
  int cores = 0;
  int logical = 0;
  CStringW count;
  if (GetLogicalProcessorInformationDynamic(&packages, &cores, &logical)) {
    count = FormatString(u"%d", cores);
    if (cores != logical) count += FormatString(u"(%d)", logical);
  } else {
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    count = FormatString(u"%d", int(info.dwNumberOfProcessors));
  }
  return count + u" of " + name;
}

bool GetLogicalProcessorInformationDynamic(int* packages, int* cores, int* logical) {
  if (!packages || !cores || !logical) return false;
  *packages = *cores = *logical = 0;
  std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> records;
  DWORD length = 0;
  while (!GetLogicalProcessorInformation(records.empty() ? nullptr : records.data(), &length)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    records.resize(length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) + 1);
    length = static_cast<DWORD>(records.size() * sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
  }
  // Only complete records count.
  records.resize(length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
  for (const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& record : records) {
    if (record.Relationship == RelationProcessorCore) {
      ++*cores;
      *logical += std::popcount(static_cast<std::uint64_t>(record.ProcessorMask));
    } else if (record.Relationship == RelationProcessorPackage) {
      ++*packages;
    }
  }
  return true;
}

CStringW InstallLocationKindOf(const CStringW& programFolder) {
  const std::u16string folder = tw::WideLower(programFolder.GetString());
  struct Kind {
    int csidl;
    const char16_t* text;
    bool only64Bit;
  };
  static constexpr Kind kKinds[] = {
      {CSIDL_PROGRAM_FILES, u"Program Files", false},
      {CSIDL_PROGRAM_FILESX86, u"Program Files (x86)", true},
      {CSIDL_DESKTOP, u"Desktop", false},
      {CSIDL_PERSONAL, u"My Documents", false},
      {CSIDL_COMMON_DOCUMENTS, u"All Users Documents", false},
  };
  for (const Kind& kind : kKinds) {
    if (kind.only64Bit && !Is64BitWindows()) continue;
    const std::u16string special = tw::WideLower(GetSpecialFolderPath(kind.csidl).GetString());
    if (!special.empty() && folder.compare(0, special.size(), special) == 0) return kind.text;
  }
  return u"Somewhere";
}

CStringW GetInstallLocationKind() {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  if (!directories) return CStringW();
  return InstallLocationKindOf(CStringW(DirectoryPath(directories.Get(), u"client.exec").c_str()));
}

CStringW GetVisualStyleText() {
  using ThemeActive = BOOL();
  using CurrentThemeName = HRESULT(LPWSTR, int, LPWSTR, int, LPWSTR, int);
  CStringW text;
  BOOL composed = FALSE;
  {
    const tw::ScopedLibrary dwm(u"dwmapi.dll");
    auto* enabled = dwm.Function<HRESULT(BOOL*)>("DwmIsCompositionEnabled");
    if (!enabled || FAILED(enabled(&composed))) composed = FALSE;
  }
  const tw::ScopedLibrary theme(u"UxTheme.dll");
  if (composed) {
    text = u"Aero";
  } else {
    auto* active = theme.Function<ThemeActive>("IsThemeActive");
    if (active && active()) {
      static const bool vistaOrLater = IsOsVersionAtLeast(6, 0, 0);
      text = vistaOrLater ? u"Aero Basic" : u"Theme";
    } else {
      text = u"Classic";
    }
  }
  auto* current = theme.Function<CurrentThemeName>("GetCurrentThemeName");
  WCHAR file[500] = {}, color[500] = {}, size[500] = {};
  if (current && SUCCEEDED(current(file, 500, color, 500, size, 500))) {
    std::u16string name(file);
    const std::size_t slash = name.find_last_of(u"/\\");
    if (slash != std::u16string::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name.erase(dot);
    text += u", ";
    text += name.c_str();
    text += FormatString(u" (%s, %s)", color, size);
  }
  return text;
}

CStringW GetImeDescription() { return CStringW(); }
