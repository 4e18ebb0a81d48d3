// ArchiveService: reads zip archives (minizip): lists their entries, extracts all or those with a
// name prefix into a folder, and reads one entry into memory. Every call opens, walks and closes
// its own archive, so any thread may call; it keeps no state.
#pragma once

#include "ServiceParts.h"
#include "core_library/YzIArchiveService.h"
#include "platform/com/object.h"

class ArchiveService final : public tw::ComObject<ArchiveService, YzIArchiveService, CoreServicePart> {
 public:
  static ComPtr<ArchiveService> Create();

  STDMETHODIMP ExtractAll(LPCWSTR archive, LPCWSTR destination) override;
  STDMETHODIMP ListEntries(LPCWSTR archive, YzIStringArray** names) override;
  STDMETHODIMP ExtractMatching(LPCWSTR archive, LPCWSTR prefix, LPCWSTR destination) override;
  STDMETHODIMP ReadEntry(LPCWSTR archive, LPCWSTR prefix, YzIMemory** bytes) override;

 private:
  friend ComObject;
  ArchiveService() = default;
  static HRESULT Extract(LPCWSTR archive, LPCWSTR prefix, LPCWSTR destination);
};
