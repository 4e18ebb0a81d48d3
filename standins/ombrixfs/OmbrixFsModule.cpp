// The file organiser's in-process COM server as the registry names it
// (HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32): the stand-in's classes handed out through
// DllGetClassObject, over profiles in the temporary folder of the platform root, which it shares
// with the organiser's processes. One stand-in lives as long as the module, which stays loaded
// once loaded.
#include "OmbrixFsStandIn.h"
#include "platform/com/unknown.h"

namespace {

standins::OmbrixFsStandIn& ModuleStandIn() {
  static auto* standIn = new standins::OmbrixFsStandIn({.registerInProcess = false, .shared = true});
  return *standIn;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** object) {
  return ModuleStandIn().GetClassObject(clsid, riid, object);
}
