// A bookmark store that answers only what the history area asks of it: the ids of every item
// and each item's "uri" and "id". Everything else is E_NOTIMPL. Test thread only.
#pragma once

#include <map>
#include <string>

#include "core_library/ValueObjects.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "platform/com/object.h"

namespace history_testing {

class FakeBookmarkStore final : public tw::UncountedComObject<YzIBookmarkManagerV3> {
 public:
  std::map<std::u16string, std::u16string> uris;  // item id -> address

  STDMETHODIMP GetChildren(LPCWSTR, LPCWSTR, YzIStringArray** ids) override {
    auto array = YziStringArray::Create();
    for (const auto& [id, uri] : uris) array->Add(id.c_str());
    *ids = ComPtr<YzIStringArray>(std::move(array)).Detach();
    return S_OK;
  }
  STDMETHODIMP GetStringProperty(LPCWSTR id, LPCWSTR key, YzIString** value) override {
    auto item = uris.find(id);
    if (item == uris.end()) return E_FAIL;
    *value = YziString::FromStdString(std::u16string(key) == u"id" ? item->first : item->second);
    return S_OK;
  }
  STDMETHODIMP Commit() override { return E_NOTIMPL; }
  STDMETHODIMP CreateItem(LPCWSTR, INT, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteItem(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveItem(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP SetProperty(LPCWSTR, LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP MoveItem(LPCWSTR, LPCWSTR, double) override { return E_NOTIMPL; }
  STDMETHODIMP AddLabel(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveLabel(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetItemCount(ULONGLONG*) override { return E_NOTIMPL; }
  STDMETHODIMP GetIntProperty(LPCWSTR, LPCWSTR, LONGLONG*) override { return E_NOTIMPL; }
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
  STDMETHODIMP SetEnabled(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP IsEnabled(BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP MergeFile(LPCWSTR) override { return E_NOTIMPL; }
};

}  // namespace history_testing
