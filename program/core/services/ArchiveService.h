// ArchiveService: reads zip archives (minizip): lists their entries, extracts all or those with a
// name prefix into a folder, and reads one entry into memory. Every call opens, walks and closes
// its own archive, so any thread may call; it keeps no state.
#pragma once

#include "CoreService.h"
#include "core_library/YzIArchiveService.h"

class ArchiveService final : public CoreService<YzIArchiveService> {
 public:
  static ArchiveService* Create();

  STDMETHODIMP ExtractAll(LPCWSTR archive, LPCWSTR destination) override;
  STDMETHODIMP ListEntries(LPCWSTR archive, YzIStringArray** names) override;
  STDMETHODIMP ExtractMatching(LPCWSTR archive, LPCWSTR prefix, LPCWSTR destination) override;
  STDMETHODIMP ReadEntry(LPCWSTR archive, LPCWSTR prefix, YzIMemory** bytes) override;

 private:
  ArchiveService() = default;
  static HRESULT Extract(LPCWSTR archive, LPCWSTR prefix, LPCWSTR destination);
};
