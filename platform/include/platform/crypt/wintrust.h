// The trust provider's verify action. Nothing here carries an Authenticode signature, so the
// generic verify of a file answers TRUST_E_NOSIGNATURE, as Windows does for an unsigned file,
// and callers take their unsigned path. Any thread.
#pragma once

#include "platform/base.h"
#include "platform/com/unknown.h"

#define TRUST_E_PROVIDER_UNKNOWN HRESULT(0x800B0001L)
#define TRUST_E_ACTION_UNKNOWN HRESULT(0x800B0002L)
#define TRUST_E_SUBJECT_FORM_UNKNOWN HRESULT(0x800B0003L)
#define TRUST_E_NOSIGNATURE HRESULT(0x800B0100L)

#define WTD_UI_ALL 1
#define WTD_UI_NONE 2
#define WTD_REVOKE_NONE 0x00000000
#define WTD_REVOKE_WHOLECHAIN 0x00000001
#define WTD_CHOICE_FILE 1
#define WTD_STATEACTION_IGNORE 0x00000000
#define WTD_STATEACTION_VERIFY 0x00000001
#define WTD_STATEACTION_CLOSE 0x00000002

// {00AAC56B-CD44-11D0-8CC2-00C04FC295EE}
inline constexpr GUID WINTRUST_ACTION_GENERIC_VERIFY_V2 = tw::GuidFromText("00AAC56B-CD44-11D0-8CC2-00C04FC295EE");

struct WINTRUST_FILE_INFO {
  DWORD cbStruct;
  LPCWSTR pcwszFilePath;
  HANDLE hFile;
  GUID* pgKnownSubject;
};

struct WINTRUST_DATA {
  DWORD cbStruct;
  LPVOID pPolicyCallbackData;
  LPVOID pSIPClientData;
  DWORD dwUIChoice;
  DWORD fdwRevocationChecks;
  DWORD dwUnionChoice;
  union {
    WINTRUST_FILE_INFO* pFile;
    void* pOther;  // catalogue, blob, signer and certificate forms: not served here
  };
  DWORD dwStateAction;
  HANDLE hWVTStateData;
  LPWSTR pwszURLReference;
  DWORD dwProvFlags;
  DWORD dwUIContext;
  void* pSignatureSettings;
};

// With WINTRUST_ACTION_GENERIC_VERIFY_V2 and a file: TRUST_E_NOSIGNATURE (the state handle stays
// null); closing a state answers 0. TRUST_E_ACTION_UNKNOWN for another action,
// TRUST_E_SUBJECT_FORM_UNKNOWN for a subject that is not a file, E_INVALIDARG for a null
// argument.
TW_PLATFORM_API LONG WinVerifyTrust(HWND window, GUID* action, LPVOID data);
