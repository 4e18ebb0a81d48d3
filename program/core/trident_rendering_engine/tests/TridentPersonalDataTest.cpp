// The Internet Explorer components' personal data as the Trident engine clears it from the URL
// cache: each kind leaves the others' entries, an entry over the first buffer still goes, the
// remove-data event clears only the kinds it names, and the end of the client clears the chosen
// kinds only before it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TridentPersonalData.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/com.h"
#include "platform/net/urlcache.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

using core_library::testing::FakeEventService;
using core_library::testing::FakePropertyService;

enum Kept { kPage = 1, kCookie = 2, kVisited = 4 };

class TridentPersonalData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    core_.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    events_.AddEventListener(u"TridentEngine.RemoveBrowsingData",
                             ComPtr<YzIEventListener>::Adopt(MakeEventListener([](LPCWSTR, YzIEvent* event) {
                               return OnRemoveBrowsingData(event);
                             })).Get(),
                             true);
    events_.AddEventListener(u"Client.Finalize",
                             ComPtr<YzIEventListener>::Adopt(MakeEventListener([](LPCWSTR, YzIEvent* event) {
                               return OnFinalizeClearing(event);
                             })).Get(),
                             true);
  }
  void TearDown() override { CoUninitialize(); }

  // A page's temporary file (its headers over the first 4096-byte buffer), a cookie and a
  // visited address.
  void Fill() {
    const std::u16string headers(3000, u'h');
    ASSERT_TRUE(CommitUrlCacheEntryW(u"http://a.test/page", nullptr, FILETIME{}, FILETIME{}, NORMAL_CACHE_ENTRY,
                                     headers.c_str(), DWORD(headers.size()), nullptr, nullptr));
    ASSERT_TRUE(InternetSetCookieW(u"http://a.test/", nullptr, u"id=1; max-age=3600"));
    IUrlHistoryStg2* history = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_CUrlHistory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IUrlHistoryStg2),
                               reinterpret_cast<void**>(&history)),
              S_OK);
    history->AddUrl(u"http://a.test/page", u"Page", 0);
    history->Release();
  }

  int Left() {
    DWORD size = 0;
    int kept = 0;
    if (GetUrlCacheEntryInfoW(u"http://a.test/page", nullptr, &size) || GetLastError() == ERROR_INSUFFICIENT_BUFFER)
      kept |= kPage;
    size = 0;
    if (!InternetGetCookieW(u"http://a.test/", nullptr, nullptr, &size) && GetLastError() == ERROR_INSUFFICIENT_BUFFER)
      kept |= kCookie;
    size = 0;
    if (GetUrlCacheEntryInfoW(u"Visited:user@http://a.test/page", nullptr, &size) ||
        GetLastError() == ERROR_INSUFFICIENT_BUFFER)
      kept |= kVisited;
    return kept;
  }

  void Fire(LPCWSTR id, std::vector<std::pair<LPCWSTR, LPCWSTR>> values) {
    auto parameters = YziStringDictionary::Create();
    for (const auto& [key, value] : values) parameters->SetValue(key, value);
    events_.FireEventNow(id, parameters.Get(), nullptr);
  }

  tw::testing::ScopedPlatformRoot root_;
  FakeEventService events_;
  FakePropertyService properties_;
  TestServiceCore core_;
};

TEST_F(TridentPersonalData, EachKindClearsItsOwnEntriesOnly) {
  const struct {
    int kind;
    const char16_t* id;
    int left;
  } kinds[] = {{0, u"IEBrowserCookie", kPage | kVisited},
               {1, u"IEBrowserHistory", kPage | kCookie},
               {2, u"IEBrowserTemporary", kCookie | kVisited}};
  for (const auto& k : kinds) {
    Fill();
    ASSERT_EQ(Left(), kPage | kCookie | kVisited);
    ComPtr<YIPluginInfo> data = MakeIePersonalData(k.kind);
    ASSERT_TRUE(data);
    WCHAR* id = nullptr;
    data->GetId(&id);
    EXPECT_EQ(std::u16string(id), k.id);
    YyxFree(id);
    data->Clear();
    EXPECT_EQ(Left(), k.left) << std::string(k.id, k.id + std::char_traits<char16_t>::length(k.id));
    for (int other = 0; other < 3; ++other) MakeIePersonalData(other)->Clear();
    EXPECT_EQ(Left(), 0);
  }
  EXPECT_FALSE(MakeIePersonalData(3));
}

TEST_F(TridentPersonalData, TheRemoveDataEventClearsTheKindsItNames) {
  Fill();
  Fire(u"TridentEngine.RemoveBrowsingData", {{u"history", u"true"}, {u"passwords", u"true"}});
  EXPECT_EQ(Left(), kPage | kCookie);
  Fire(u"TridentEngine.RemoveBrowsingData", {{u"cookie", u"true"}, {u"cache", u"true"}});
  EXPECT_EQ(Left(), 0);
}

TEST_F(TridentPersonalData, TheClientsEndClearsTheChosenKindsOnlyBeforeItEnds) {
  properties_.values[u"client.PersonalInfoSetting-IEBrowserCookie"] = u"true";
  properties_.values[u"client.PersonalInfoSetting-IEBrowserTemporary"] = u"true";
  Fill();
  Fire(u"Client.Finalize", {{u"timing", u"after"}});
  EXPECT_EQ(Left(), kPage | kCookie | kVisited);
  Fire(u"Client.Finalize", {{u"timing", u"before"}});
  EXPECT_EQ(Left(), kVisited);
}

}  // namespace
