/*
 * Runs WinVerifyTrust on one file through a verify call and its matching close, then with a union
 * choice and an action it does not accept.
 */
#include <gtest/gtest.h>

#include "platform/crypt/wintrust.h"

namespace {

TEST(CryptTrust, EveryFileIsUnsignedAndTheStateClosesCleanly) {
  WINTRUST_FILE_INFO file{sizeof(WINTRUST_FILE_INFO), u"/usr/bin/env", nullptr, nullptr};
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  EXPECT_EQ(WinVerifyTrust(nullptr, &action, &data), TRUST_E_NOSIGNATURE);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  EXPECT_EQ(WinVerifyTrust(nullptr, &action, &data), 0);

  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwUnionChoice = 3;
  EXPECT_EQ(WinVerifyTrust(nullptr, &action, &data), TRUST_E_SUBJECT_FORM_UNKNOWN);
  // The union choice is still 3 here, so this answer also shows that the action is checked before
  // the subject.
  GUID other = GUID_NULL;
  EXPECT_EQ(WinVerifyTrust(nullptr, &other, &data), TRUST_E_ACTION_UNKNOWN);
}

}  // namespace
