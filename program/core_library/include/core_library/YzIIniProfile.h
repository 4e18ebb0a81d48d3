// The IniProfile plug-in's interfaces: INI files of the profile loaded into PropertyService
// under the file's name ("urls.ini.StringTable-Key") and written back without the entries that
// equal their defaults. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIIniProfileOptions : public IUnknown {
 public:
  STDMETHOD(SetStripNewLine)(bool strip) = 0;
  // S_OK when set to "true", S_FALSE for any other value.
  STDMETHOD(GetStripNewLine)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzIIniProfileOptions, "1014535B-A45B-4DD6-8006-AA4B790FE867")

class YzIIniProfile : public IUnknown {
 public:
  STDMETHOD(IsLoaded)(LPCWSTR name) = 0;
  STDMETHOD(Load)(LPCWSTR name, LPCWSTR path) = 0;
  STDMETHOD(LoadDefaults)(LPCWSTR name, LPCWSTR path) = 0;
  // A null path writes to the file that Load last read under the name.
  STDMETHOD(Save)(LPCWSTR name, LPCWSTR path) = 0;
  STDMETHOD(GetOptions)(YzIStringDictionary** options) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIIniProfile, "4D4BD8E5-EAEC-4805-B679-17AB82C52A5F")
