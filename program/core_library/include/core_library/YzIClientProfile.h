// The ClientProfile plug-in's interface: INI files of the profile loaded into PropertyService
// under a prefix ("client.ClientSetting-ConfirmClose") and written back without the values that
// equal their defaults, the previous file kept as ".old". UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIClientProfile : public IUnknown {
 public:
  // S_OK when LoadSection recorded a file for the prefix, S_FALSE otherwise.
  STDMETHOD(HasSection)(LPCWSTR prefix) = 0;
  // Removes the prefix's keys from both layers.
  STDMETHOD(ClearSection)(LPCWSTR prefix) = 0;
  // Into the user layer; a missing or empty file falls back to its ".old" copy.
  STDMETHOD(LoadSection)(LPCWSTR prefix, LPCWSTR file) = 0;
  // Into the defaults layer.
  STDMETHOD(LoadDefaults)(LPCWSTR prefix, LPCWSTR file) = 0;
  // A null file writes to the one LoadSection recorded for the prefix.
  STDMETHOD(SaveSection)(LPCWSTR prefix, LPCWSTR file) = 0;
  STDMETHOD(GetOptions)(YzIStringDictionary** options) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIClientProfile, "8EF804A9-310B-438B-936B-66312E7AFEC2")
