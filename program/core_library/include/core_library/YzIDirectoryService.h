// DirectoryService's interface (the profile's and the installation's files and folders by key)
// and the directory builder's, which lays the profile out from the installation's archives.
// The table is filled before the client starts and only read afterwards, from any thread; the
// builder runs on the UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIDirectoryService : public IUnknown {
 public:
  STDMETHOD(GetPath)(LPCWSTR key, YzIString** path) = 0;
  STDMETHOD(SetPath)(LPCWSTR key, LPCWSTR path) = 0;
  STDMETHOD(RemovePath)(LPCWSTR key) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIDirectoryService, "185D5CC1-3FBC-42CA-B202-127831798AD0")

class YzIDirectoryBuilder : public IUnknown {
 public:
  STDMETHOD(BuildProfile)(LPCWSTR baseName) = 0;
  STDMETHOD(ExpandModule)(LPCWSTR name) = 0;
  STDMETHOD(CopyFolder)(LPCWSTR source, LPCWSTR destination) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIDirectoryBuilder, "497E555A-1DA8-4554-9777-E2EB39685229")
