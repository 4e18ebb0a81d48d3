// The built-in plug-in "PageDataManager": small texts kept per page id, each with the time of
// its last write, so that a page-level choice ("client.Security", "client.ZoomRatio") overrides
// the user's setting of the same key until it is removed. In memory only;
// callers that want a value to outlive the run save it themselves. UI thread only, no lock.
#pragma once

#include <string>
#include <unordered_map>

#include "ServiceParts.h"
#include "core_library/YzIPageDataManager.h"
#include "platform/com/object.h"

namespace history {

class PageDataManager final : public tw::ComObject<PageDataManager, YzIPageDataManager, CorePluginPart> {
 public:
  STDMETHODIMP GetValue(LPCWSTR pageId, LPCWSTR key, YzIString** value) override;
  STDMETHODIMP SetValue(LPCWSTR pageId, LPCWSTR key, LPCWSTR value) override;
  STDMETHODIMP RemoveValue(LPCWSTR pageId, LPCWSTR key) override;
  STDMETHODIMP GetValues(LPCWSTR pageId, YzIStringDictionary** values) override;
  STDMETHODIMP SetValues(LPCWSTR pageId, YzIStringDictionary* values) override;
  STDMETHODIMP GetPageValue(LPCWSTR pageId, LPCWSTR key, YzIString** value) override;
  STDMETHODIMP GetPageValues(LPCWSTR pageId, YzIStringDictionary** values) override;
  STDMETHODIMP ExportJson(LPCWSTR text, YzIString** json) override;
  STDMETHODIMP ImportJson(LPCWSTR text, LPCWSTR json) override;

  STDMETHODIMP GetGUID(YzIString** guid) override;

  struct Entry {
    std::u16string value;
    std::u16string lastUpdate;  // ISO basic local time, nanosecond digits
  };
  using Record = std::unordered_map<std::u16string, Entry>;

 private:
  ~PageDataManager() override = default;
  // The record bound to a known id, or null.
  const Record* BoundRecord(const std::u16string& pageId) const;

  std::unordered_map<std::u16string, Record> pages_;
};

// The local time now in the stamp's form: "YYYYMMDDTHHMMSS", then "." and nine digits when the
// fraction of the second is not zero.
std::u16string PageDataStampNow();

}  // namespace history

IUnknown* CreatePageDataManager();
