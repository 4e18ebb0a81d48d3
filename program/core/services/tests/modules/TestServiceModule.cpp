// A service module for the tests: it lists the contracts it is built with, hands out a small
// object for each, and writes what happens to it into the environment variable
// TW_SERVICE_MODULE_LOG ("load:Name;init:Name;..."), which the test process reads.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core_library/Contract.h"
#include "core_library/YzIServices.h"
#include "platform/com/object.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void Log(const std::string& event) {
  const char* old = std::getenv("TW_SERVICE_MODULE_LOG");
  std::string text = old ? old : "";
  text += event + ":" TEST_MODULE_NAME ";";
  setenv("TW_SERVICE_MODULE_LOG", text.c_str(), 1);
}

class ModuleObject final : public tw::ComObject<ModuleObject, IUnknown> {};

__attribute__((constructor)) void Loaded() { Log("load"); }

}  // namespace

MODULE_EXPORT HRESULT YzEnumService(INT* count, const char* const** contracts) {
  static const std::string names[] = {TEST_MODULE_CONTRACTS};
  static const char* list[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i) list[i] = names[i].c_str();
  *count = INT(std::size(names));
  *contracts = list;
  return S_OK;
}

MODULE_EXPORT HRESULT YzGetService(LPCSTR contract, YzIServiceCore* core, IUnknown** out) {
  if (!out || !core) return E_INVALIDARG;
  *out = ModuleObject::Make().Detach();
  return S_OK;
}

MODULE_EXPORT HRESULT YzInitServices() {
  Log("init");
  return S_OK;
}

MODULE_EXPORT HRESULT YzTerminateServices() {
  Log("term");
  return S_OK;
}

MODULE_EXPORT void* GetFunction(LPCSTR name) {
  if (!name) return nullptr;
  if (!std::strcmp(name, "YzEnumService")) return reinterpret_cast<void*>(&YzEnumService);
  if (!std::strcmp(name, "YzGetService")) return reinterpret_cast<void*>(&YzGetService);
  if (!std::strcmp(name, "YzInitServices")) return reinterpret_cast<void*>(&YzInitServices);
#if TEST_MODULE_HAS_TERMINATE
  if (!std::strcmp(name, "YzTerminateServices")) return reinterpret_cast<void*>(&YzTerminateServices);
#endif
  return nullptr;
}
