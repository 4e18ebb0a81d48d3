#include "LegacyModules.h"

#include <utility>

#include "core_library/Contract.h"
#include "core_library/RefHolder.h"

namespace {

struct LegacyModules {
  LegacyModuleTable table;
  UnknownPtr host;  // the legacy host, once the table has made it
};

LegacyModules& Modules() {
  static LegacyModules modules;
  return modules;
}

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return text;
}

// The legacy host's contract, as the table names it.
const std::string& LegacyHostName() {
  static const std::string name = LowerCase(MakeContract("V2Client"));
  return name;
}

}  // namespace

void SetLegacyModuleTable(LegacyModuleTable table) {
  LegacyModules& modules = Modules();
  UnknownPtr host = std::move(modules.host);
  modules.table = std::move(table);
}

HRESULT GetBuiltInLegacyModule(LPCSTR name, YzIServiceCore* core, IUnknown** out) {
  if (!out) return E_INVALIDARG;
  if (!name) return E_INVALIDARG;
  LegacyModules& modules = Modules();
  const std::string lower = LowerCase(name);
  // Until the host has started, the only module it may be asked for is the host itself.
  if (!modules.host) {
    if (lower != LegacyHostName()) return E_INVALIDARG;
  } else if (modules.table.hostInitialised && !modules.table.hostInitialised(modules.host.Get())) {
    return E_INVALIDARG;
  }
  for (const LegacyModuleTable::Row& row : modules.table.rows) {
    if (row.name != lower) continue;
    IUnknown* made = row.make ? row.make() : nullptr;
    *out = made;
    if (lower == LegacyHostName() && made) {
      made->AddRef();
      modules.host = UnknownPtr::Adopt(made);
    }
    return S_OK;
  }
  return E_NOTIMPL;
}
