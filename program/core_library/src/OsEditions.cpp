// The editions of Windows by product type and suite, shared by the core's display names and
// OmbrixLib's long names. A file of its own, so that OmbrixLib links these tables alone.
#include "core_library/SystemInfo.h"

#include "platform/kernel/system.h"

DWORD GetProductInfoDynamic(DWORD major, DWORD minor) {
  // The platform always has the edition; systems older than its version would have had none.
  DWORD type = 0;
  return GetProductInfo(major, minor, 0, 0, &type) ? type : 0;
}

const char16_t* OsEditionName61(DWORD code) {
  switch (code) {
    case 1: return u"Ultimate Edition";
    case 2: return u"Home Basic Edition";
    case 3: return u"Home Premium Edition";
    case 4: return u"Enterprise Edition";
    case 11: return u"Starter Edition";
    case 48: return u"Professional Edition";
    default: return u"";
  }
}

const char16_t* OsEditionName60(DWORD code) {
  switch (code) {
    case 1: return u"Ultimate Edition";
    case 2: return u"Home Basic Edition";
    case 3: return u"Home Premium Edition";
    case 4: case 10: return u"Enterprise Edition";
    case 6: return u"Business Edition";
    case 7: return u"Standard Edition";
    case 8: return u"Datacenter Edition";
    case 9: return u"Small Business Server";
    case 11: return u"Starter Edition";
    case 12: return u"Datacenter Edition (core installation)";
    case 13: return u"Standard Edition (core installation)";
    case 14: return u"Enterprise Edition (core installation)";
    case 15: return u"Enterprise Edition for Itanium-based Systems";
    case 17: return u"Web Server Edition";
    case 18: return u"Cluster Server Edition";
    case 25: return u"Small Business Server Premium Edition";
    default: return u"";
  }
}

const char16_t* ServerEditionName52(WORD architecture, WORD suite) {
  if (architecture == 6) {
    if (suite & 0x80) return u"Datacenter Edition for Itanium-based Systems";
    if (suite & 0x2) return u"Enterprise Edition for Itanium-based Systems";
    return u"";
  }
  if (architecture == PROCESSOR_ARCHITECTURE_AMD64)
    return (suite & 0x80) ? u"Datacenter x64 Edition" : (suite & 0x2) ? u"Enterprise x64 Edition" : u"Standard x64 Edition";
  return (suite & 0x4000)  ? u"Compute Cluster Edition"
         : (suite & 0x80)  ? u"Datacenter Edition"
         : (suite & 0x2)   ? u"Enterprise Edition"
         : (suite & 0x400) ? u"Web Edition"
                           : u"Standard Edition";
}
