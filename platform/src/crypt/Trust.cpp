#include "platform/crypt/wintrust.h"

LONG WinVerifyTrust(HWND, GUID* action, LPVOID data) {
  if (!action || !data) return E_INVALIDARG;
  if (*action != WINTRUST_ACTION_GENERIC_VERIFY_V2) return TRUST_E_ACTION_UNKNOWN;
  auto* trust = static_cast<WINTRUST_DATA*>(data);
  // No state is ever opened, so there is nothing to close.
  if (trust->dwStateAction == WTD_STATEACTION_CLOSE) return ERROR_SUCCESS;
  if (trust->dwUnionChoice != WTD_CHOICE_FILE || !trust->pFile || !trust->pFile->pcwszFilePath)
    return TRUST_E_SUBJECT_FORM_UNKNOWN;
  trust->hWVTStateData = nullptr;
  return TRUST_E_NOSIGNATURE;
}
