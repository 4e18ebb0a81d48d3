// Classes registered for the user's whole system rather than by this process: the registry's
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 names a module, which is loaded and asked for
// the class object through its export DllGetClassObject. The module stays loaded for the rest
// of the process, since objects it made may still live anywhere in it.
#include "com/InprocServer.h"

#include "platform/kernel/module.h"
#include "platform/registry.h"

namespace tw::com_detail {

namespace {

constexpr HRESULT CO_E_DLLNOTFOUND = HRESULT(0x800401F8L);
constexpr HRESULT CO_E_ERRORINDLL = HRESULT(0x800401F9L);

using GetClassObjectFunction = HRESULT(const CLSID& clsid, const IID& riid, void** object);

std::u16string RegisteredServerPath(REFCLSID clsid) {
  WCHAR guid[40] = {};
  if (!StringFromGUID2(clsid, guid, 40)) return {};
  const std::u16string key = u"CLSID\\" + std::u16string(guid) + u"\\InprocServer32";
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return {};
  WCHAR path[MAX_PATH] = {};
  DWORD bytes = sizeof path - sizeof(WCHAR);
  DWORD type = 0;
  const LSTATUS status = RegQueryValueExW(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &bytes);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  return path;
}

}  // namespace

HRESULT GetRegisteredClassObject(REFCLSID clsid, DWORD context, REFIID riid, void** object) {
  *object = nullptr;
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  const std::u16string path = RegisteredServerPath(clsid);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return CO_E_DLLNOTFOUND;
  auto* getClassObject = reinterpret_cast<GetClassObjectFunction*>(GetProcAddress(module, "DllGetClassObject"));
  if (!getClassObject) return CO_E_ERRORINDLL;
  return getClassObject(clsid, riid, object);
}

}  // namespace tw::com_detail
