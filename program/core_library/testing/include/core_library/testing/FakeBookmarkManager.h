// The bookmark store as the areas above and beside it need it in tests: whether it reports itself
// enabled, its item count, and a flat list of labels under the label root (each with a type and a
// colour) for the label-colour helpers. Every other operation answers E_NOTIMPL. Lives in the
// test's fixture (it counts nothing). Test thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core_library/ValueObjects.h"
#include "core_library/testing/NullPlugins.h"
#include "platform/com/object.h"

namespace core_library::testing {

class FakeBookmarkManager final : public NullBookmarkManager {
 public:
  struct Label {
    std::u16string id;
    INT type = 3;
    std::u16string color;
  };

  STDMETHODIMP Commit() override { return S_OK; }
  STDMETHODIMP GetItemCount(ULONGLONG* count) override {
    if (!count) return E_POINTER;
    *count = itemCount;
    return S_OK;
  }
  STDMETHODIMP GetChildren(LPCWSTR id, LPCWSTR, YzIStringArray** ids) override {
    if (!ids) return E_POINTER;
    auto array = YziStringArray::Create();
    if (std::u16string(id) == u"{00000000-0000-0000-2000-000000000001}")
      for (const Label& label : labels) array->Add(label.id.c_str());
    *ids = ComPtr<YzIStringArray>(std::move(array)).Detach();
    return S_OK;
  }
  STDMETHODIMP GetStringProperty(LPCWSTR id, LPCWSTR key, YzIString** value) override {
    const Label* label = Find(id);
    if (!label || std::u16string(key) != u"color") return E_INVALIDARG;
    *value = YziString::FromStdString(label->color);
    return S_OK;
  }
  STDMETHODIMP GetIntProperty(LPCWSTR id, LPCWSTR key, LONGLONG* value) override {
    const Label* label = Find(id);
    if (!label || std::u16string(key) != u"type") return E_INVALIDARG;
    *value = label->type;
    return S_OK;
  }
  STDMETHODIMP SetEnabled(BOOL value) override {
    enabled = value != FALSE;
    return S_OK;
  }
  STDMETHODIMP IsEnabled(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = enabled;
    return S_OK;
  }

  bool enabled = true;
  ULONGLONG itemCount = 0;
  std::vector<Label> labels;

 private:
  const Label* Find(LPCWSTR id) const {
    for (const Label& label : labels)
      if (label.id == id) return &label;
    return nullptr;
  }
};

}  // namespace core_library::testing
