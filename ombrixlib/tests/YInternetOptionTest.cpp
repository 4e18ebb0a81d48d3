#include "ombrixlib/YInternetOption.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"

namespace {

HKEY CreateMain() {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Internet Explorer\\Main", 0, nullptr, 0, KEY_READ | KEY_WRITE,
                  nullptr, &key, nullptr);
  return key;
}

TEST(YInternetOptionTest, ScriptDebuggingSwitchRoundTrips) {
  RegCloseKey(CreateMain());
  ASSERT_TRUE(YInternetOption::DisableScriptDebuggingOther(true));
  EXPECT_TRUE(YInternetOption::IsDisableScriptDebuggingOther());
  ASSERT_TRUE(YInternetOption::DisableScriptDebuggingOther(false));
  EXPECT_FALSE(YInternetOption::IsDisableScriptDebuggingOther());
}

TEST(YInternetOptionTest, OnlyAStringSayingYesCountsAsSwitchedOff) {
  HKEY key = CreateMain();
  ASSERT_NE(key, nullptr);
  std::u16string upper = u"YES";
  RegSetValueExW(key, u"Disable Script Debugger", 0, REG_SZ, reinterpret_cast<const BYTE*>(upper.c_str()), 8);
  EXPECT_TRUE(YInternetOption::IsDisableScriptDebuggingOther());
  DWORD one = 1;
  RegSetValueExW(key, u"Disable Script Debugger", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  EXPECT_FALSE(YInternetOption::IsDisableScriptDebuggingOther());
  // Without a terminator the text does not count.
  RegSetValueExW(key, u"Disable Script Debugger", 0, REG_SZ, reinterpret_cast<const BYTE*>(upper.c_str()), 6);
  EXPECT_FALSE(YInternetOption::IsDisableScriptDebuggingOther());
  RegCloseKey(key);
}

TEST(YInternetOptionTest, MissingMainKeyIsNotCreated) {
  EXPECT_FALSE(YInternetOption::DisableScriptDebuggingOther(true));
  EXPECT_FALSE(YInternetOption::IsDisableScriptDebuggingOther());
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Internet Explorer\\Main", 0, KEY_READ, &key),
            ERROR_SUCCESS);
}

}  // namespace
