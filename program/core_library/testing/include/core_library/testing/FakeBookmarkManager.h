// The bookmark store as the areas above and beside it need it in tests: whether it reports itself
// enabled, its item count, and a flat list of labels under the label root (each with a type and a
// colour) for the label-colour helpers. Every other operation answers E_NOTIMPL. Lives in the
// test's fixture (it counts nothing). Test thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core_library/ValueObjects.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "platform/com/object.h"

namespace core_library::testing {

class FakeBookmarkManager final : public tw::UncountedComObject<YzIBookmarkManagerV3> {
 public:
  struct Label {
    std::u16string id;
    INT type = 3;
    std::u16string color;
  };

  STDMETHODIMP Commit() override { return S_OK; }
  STDMETHODIMP CreateItem(LPCWSTR, INT, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteItem(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveItem(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP SetProperty(LPCWSTR, LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP MoveItem(LPCWSTR, LPCWSTR, double) override { return E_NOTIMPL; }
  STDMETHODIMP AddLabel(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveLabel(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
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
  STDMETHODIMP FindItemsByProperty(LPCWSTR, LPCWSTR, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetAllItems(YzIArray**) override { return E_NOTIMPL; }
  STDMETHODIMP SignUp(LPCWSTR, LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveAccount(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ChangeAccount(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RequestPassword(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetTerms(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP Login(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP StartSync(INT) override { return E_NOTIMPL; }
  STDMETHODIMP Logout() override { return E_NOTIMPL; }
  STDMETHODIMP GetStatus(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP SyncOmbrixFS(INT) override { return E_NOTIMPL; }
  STDMETHODIMP GetOmbrixFSValue(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP LocateOmbrixFS() override { return E_NOTIMPL; }
  STDMETHODIMP DisconnectOmbrixFS() override { return E_NOTIMPL; }
  STDMETHODIMP ExportJson(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP ImportJson(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ExportItemJson(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetExtraValue(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP SetPropertiesJson(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtraValue(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP SetEnabled(BOOL value) override {
    enabled = value != FALSE;
    return S_OK;
  }
  STDMETHODIMP IsEnabled(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = enabled;
    return S_OK;
  }
  STDMETHODIMP MergeFile(LPCWSTR) override { return E_NOTIMPL; }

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
