// The shell's application association registration: which program a file type or a protocol
// opens with. CLSID_ApplicationAssociationRegistration answers
// IApplicationAssociationRegistration; QueryCurrentDefault answers a file extension that holds
// web pages (".html", ".htm") with this desktop's default application for text/html, the desktop
// id (for example "firefox.desktop") that the user's mimeapps.list names first. The rest of the
// interface is E_NOTIMPL here: nothing asks it. The class is registered with the platform's
// class table from the start. An object belongs to one thread.
#pragma once

#include "platform/com.h"

enum ASSOCIATIONLEVEL { AL_MACHINE = 0, AL_EFFECTIVE = 1, AL_USER = 2 };
enum ASSOCIATIONTYPE { AT_FILEEXTENSION = 0, AT_URLPROTOCOL = 1, AT_STARTMENUCLIENT = 2, AT_MIMETYPE = 3 };

inline constexpr CLSID CLSID_ApplicationAssociationRegistration = tw::GuidFromText("591209C7-767B-42B2-9FBA-44EE4615F2C7");

class IApplicationAssociationRegistration : public IUnknown {
 public:
  // The program registered for the query, in a CoTaskMemAlloc block the caller frees;
  // HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION) when there is none.
  STDMETHOD(QueryCurrentDefault)(LPCWSTR query, ASSOCIATIONTYPE type, ASSOCIATIONLEVEL level, LPWSTR* association) = 0;
  STDMETHOD(QueryAppIsDefault)(LPCWSTR query, ASSOCIATIONTYPE type, ASSOCIATIONLEVEL level, LPCWSTR appName, BOOL* isDefault) = 0;
  STDMETHOD(QueryAppIsDefaultAll)(ASSOCIATIONLEVEL level, LPCWSTR appName, BOOL* isDefault) = 0;
  STDMETHOD(SetAppAsDefault)(LPCWSTR appName, LPCWSTR set, ASSOCIATIONTYPE type) = 0;
  STDMETHOD(SetAppAsDefaultAll)(LPCWSTR appName) = 0;
  STDMETHOD(ClearUserAssociations)() = 0;
};
TW_DECLARE_INTERFACE_ID(IApplicationAssociationRegistration, "4E530B0A-E611-4C77-A3AC-9031D022281B")
