// A new page's security from the quick-security defaults, and the selection's links handed out
// as they were counted.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "IEBrowserSettings.h"
#include "TridentPageSecurity.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

TEST(TridentPageSecurityTest, QuickSecurityDefaultsGiveTheFlagsAndTheDownloadControl) {
  tw::testing::ScopedPlatformRoot root;
  {
    // Without PropertyService: scripts, plug-ins, pictures, sounds and videos, no downloads.
    TestServiceCore core;
    const PageSecurity security = ReadPageSecurityDefaults();
    EXPECT_EQ(0x77u, security.flags);
    EXPECT_EQ(0x470u, security.downloadControl);
  }
  struct {
    std::map<std::u16string, std::u16string> values;
    DWORD flags;
    DWORD downloadControl;
  } const rows[] = {
      {{}, 0x77, 0x470},
      {{{u"client.QuickSecurity-Default-JavaScript", u"false"}, {u"client.QuickSecurity-Default-PlugIn", u"false"}},
       0x70, 0x7F0},
      {{{u"client.QuickSecurity-Default-DlActiveX", u"true"}, {u"client.QuickSecurity-Default-LoadPicture", u"false"},
        {u"client.QuickSecurity-Default-BlockAllDialog", u"true"}},
       0x6F, 0x40000060},
      {{{u"client.QuickSecurity-Default-PlaySound", u"false"}, {u"client.QuickSecurity-Default-PlayVideo", u"no"}},
       0x37, 0x430},
  };
  for (const auto& row : rows) {
    core_library::testing::FakePropertyService properties;
    TestServiceCore core;
    properties.values = row.values;
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    const PageSecurity security = ReadPageSecurityDefaults();
    EXPECT_EQ(row.flags, security.flags) << std::hex << row.flags;
    EXPECT_EQ(row.downloadControl, security.downloadControl) << std::hex << row.flags;
  }
}

TEST(TridentPageSecurityTest, SelectedLinksAreCopiedAsCountedWhenTheSelectionGrew) {
  SelectedLinkList list;
  std::vector<std::u16string> selection{u"http://a.test/", u"http://b.test/"};
  ASSERT_EQ(2, list.Count(selection));
  selection.push_back(u"http://c.test/");  // the user extends the selection before the copy
  // The caller's array holds the counted links; one more slot shows nothing is written past them.
  WCHAR* out[3] = {nullptr, nullptr, reinterpret_cast<WCHAR*>(1)};
  list.CopyInto(out);
  EXPECT_EQ(u"http://a.test/", std::u16string(out[0]));
  EXPECT_EQ(u"http://b.test/", std::u16string(out[1]));
  EXPECT_EQ(reinterpret_cast<WCHAR*>(1), out[2]);
  YyxFree(out[0]);
  YyxFree(out[1]);
  // A copy without a count before it writes nothing.
  WCHAR* again[1] = {reinterpret_cast<WCHAR*>(1)};
  list.CopyInto(again);
  EXPECT_EQ(reinterpret_cast<WCHAR*>(1), again[0]);
}

}  // namespace

namespace {

// The running client's store writes into the user's layer even where the value equals the
// default, so that switching back to the default is kept.
TEST(TridentSettingsStoreTest, WriteBackReplacesTheUsersValueAlsoWithTheDefault) {
  tw::testing::ScopedPlatformRoot root;
  core_library::testing::FakePropertyService properties;
  TestServiceCore core;
  core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
  properties.defaults[u"client.IEBrowser-ProxyType"] = u"0";
  properties.values[u"client.IEBrowser-ProxyType"] = u"2";
  properties.values[u"client.IEBrowser-Proxy_Exception"] = u"*.intra";
  ClientIeSettingsStore().Write(u"ProxyType", u"0");
  ClientIeSettingsStore().Write(u"Proxy_Exception", u"");
  EXPECT_EQ(u"0", properties.values[u"client.IEBrowser-ProxyType"]);
  EXPECT_EQ(u"", properties.values[u"client.IEBrowser-Proxy_Exception"]);
}

}  // namespace
