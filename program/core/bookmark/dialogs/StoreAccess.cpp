/*
 * Wraps the store's COM calls in plain values, so that callers need no error handling: a null
 * store or a failed call gives the same result as an absent value.
 */
#include "StoreAccess.h"

#include "core_library/ServiceLookup.h"

namespace bookmark_dialogs {

ComPtr<YzIBookmarkManagerV3> Store() { return PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3"); }

std::u16string StringProperty(YzIBookmarkManagerV3* store, const std::u16string& id, const char16_t* key) {
  ComPtr<YzIString> value;
  if (!store || FAILED(store->GetStringProperty(id.c_str(), key, value.Put()))) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

// A stored 0 and a failed read look alike to the caller.
long long IntProperty(YzIBookmarkManagerV3* store, const std::u16string& id, const char16_t* key) {
  LONGLONG value = 0;
  if (!store || FAILED(store->GetIntProperty(id.c_str(), key, &value))) return 0;
  return value;
}

std::vector<std::u16string> ChildIds(YzIBookmarkManagerV3* store, const std::u16string& id) {
  std::vector<std::u16string> ids;
  ComPtr<YzIStringArray> children;
  if (!store || FAILED(store->GetChildren(id.c_str(), u"_children", children.Put())) || !children) return ids;
  UINT count = 0;
  children->GetCount(&count);
  // A child that cannot be read is skipped, so the result may be shorter than count and its
  // positions need not match the store's.
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> child;
    if (SUCCEEDED(children->GetAt(i, child.Put()))) ids.push_back(GetStdStringFromInterface(child.Get(), u""));
  }
  return ids;
}

}  // namespace bookmark_dialogs
