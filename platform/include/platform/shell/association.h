// The default-programs object: which application the user chose for a file type, a protocol
// or a MIME type, and the choice itself (CLSID_ApplicationAssociationRegistration, in the
// class table from the start). An application is registered when its class key
// (HKLM\Software\Classes\<name>) names a command to open with; the web types (http, https,
// .htm, .html, text/html) are also the desktop's defaults (platform/shell/default_browser.h).
// One object belongs to one thread.
#pragma once

#include "platform/com/unknown.h"

enum ASSOCIATIONLEVEL { AL_MACHINE = 0, AL_EFFECTIVE = 1, AL_USER = 2 };
enum ASSOCIATIONTYPE { AT_FILEEXTENSION = 0, AT_URLPROTOCOL = 1, AT_STARTMENUCLIENT = 2, AT_MIMETYPE = 3 };

class IApplicationAssociationRegistration : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE QueryCurrentDefault(LPCWSTR query, ASSOCIATIONTYPE type, ASSOCIATIONLEVEL level,
                                                        LPWSTR* association) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryAppIsDefault(LPCWSTR query, ASSOCIATIONTYPE type, ASSOCIATIONLEVEL level,
                                                      LPCWSTR appRegistryName, BOOL* isDefault) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryAppIsDefaultAll(ASSOCIATIONLEVEL level, LPCWSTR appRegistryName,
                                                         BOOL* isDefault) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAppAsDefault(LPCWSTR appRegistryName, LPCWSTR query, ASSOCIATIONTYPE type) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAppAsDefaultAll(LPCWSTR appRegistryName) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearUserAssociations() = 0;
};
TW_DECLARE_INTERFACE_ID(IApplicationAssociationRegistration, "4E530B0A-E611-4C77-A3AC-9031D022281B")

inline constexpr CLSID CLSID_ApplicationAssociationRegistration =
    tw::GuidFromText("591209C7-767B-42B2-9FBA-44EE4615F2C7");
