#include "LegacyModules.h"

#include <utility>

#include "core_library/Contract.h"

namespace {

struct LegacyModules {
  LegacyModuleTable table;
  IUnknown* host = nullptr;  // the legacy host once the table has made it; no reference
};

LegacyModules& Modules() {
  static LegacyModules modules;
  return modules;
}

// The C locale's lower-case mapping.
std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return text;
}

const std::string& LegacyHostContract() {
  static const std::string contract = MakeContract("V2Client");
  return contract;
}

}  // namespace

void SetLegacyModuleTable(LegacyModuleTable table) {
  LegacyModules& modules = Modules();
  modules.host = nullptr;
  modules.table = std::move(table);
}

bool HasLegacyModuleTable() { return !Modules().table.rows.empty(); }

void ForgetLegacyHost(IUnknown* host) {
  LegacyModules& modules = Modules();
  if (host && modules.host == host) modules.host = nullptr;
}

HRESULT GetBuiltInLegacyModule(LPCSTR name, YzIServiceCore* core, IUnknown** out) {
  (void)core;
  if (!out) return E_INVALIDARG;
  if (!name) return E_INVALIDARG;
  LegacyModules& modules = Modules();
  const bool isHost = LegacyHostContract() == name;
  // The host is the first thing made from the table, and no module is made before its start.
  if (!modules.host) {
    if (!isHost) return E_INVALIDARG;
  } else if (modules.table.hostInitialised && !modules.table.hostInitialised(modules.host)) {
    return E_INVALIDARG;
  }
  const std::string lower = LowerCase(name);
  for (const LegacyModuleTable::Row& row : modules.table.rows) {
    if (row.name != lower) continue;
    IUnknown* made = row.make ? row.make() : nullptr;
    *out = made;
    if (isHost && made) modules.host = made;
    return S_OK;
  }
  return E_NOTIMPL;
}
