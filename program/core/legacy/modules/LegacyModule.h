// The skeleton every small built-in legacy module shares: a COM object answering IUnknown,
// YIPlugin, the module's main interface and its further ids, the do-nothing IDispatch members,
// the start and end hooks, the module's GUID text and version 100. UI thread; the count is
// atomic.
#pragma once

#include <string>

#include "base/LegacyHelpers.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YObject.h"
#include "platform/com/object.h"

// The entry of a module's main interface Main (derived from YIPlugin): it answers as Main under
// Main's id, YIPlugin's and the further ids MoreIds.
template <class Main, IID... MoreIds>
using ModuleInterface = tw::AlsoAnswers<NullDispatch<Main>, __uuidof(YIPlugin), MoreIds...>;

// Self is the module's class; its first entry is its ModuleInterface, which also answers
// IUnknown, and the further entries are the other interfaces it implements (tw::ComObject's).
template <class Self, class MainEntry, class... MoreEntries>
class LegacyModule : public tw::ComObject<Self, MainEntry, MoreEntries...>, public YObject {
 public:
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override {
    if (guid) *guid = CopyStringToYyxAlloc(guid_);
  }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 100; }

 protected:
  explicit LegacyModule(const char16_t* guidText) : guid_(guidText) {}

 private:
  const std::u16string guid_;
};

// The table's factory of a module: the new object with its first reference, as IUnknown; null
// when memory runs out.
template <class Module>
IUnknown* MakeLegacyModule() {
  return static_cast<YIPlugin*>(Module::Make().Detach());
}
