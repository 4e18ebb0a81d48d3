// ExtensionModuleInfo: the description of one installed extension, read once from its ".fm"
// file (XML in UTF-8). Top-level elements give named texts, chosen for the current UI language
// by their "lgid" attribute; "module" elements give the module list, answered as JSON. The
// extension manager adds values of its own (the paths of unpacked icons). UI thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIExtensionManager.h"
#include "platform/com/object.h"

class ExtensionModuleInfo final
    : public tw::ComObject<ExtensionModuleInfo,
                           tw::AlsoAnswers<YzIExtensionModuleInfo, kYzIExtensionModuleInfoAlternateId>> {
 public:
  // Null when memory runs out; a file that cannot be read gives a description without values.
  static ComPtr<ExtensionModuleInfo> Create(LPCWSTR path);
  STDMETHODIMP GetValue(LPCWSTR name, YzIString** value) override;

  HRESULT SetValue(LPCWSTR name, LPCWSTR text);
  // The named text, or empty when there is none.
  std::u16string Text(LPCWSTR name);

 private:
  friend ComObject;
  ExtensionModuleInfo() = default;
  ~ExtensionModuleInfo() override = default;
  void Read(LPCWSTR path);

  ComPtr<YziStringDictionary> values_;
  std::vector<std::map<std::u16string, std::u16string>> modules_;
};
