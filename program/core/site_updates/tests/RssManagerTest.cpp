/*
 * Creates the feed plug-in through its factory function and questions one object through its feed
 * interface and its plug-in interface. Bad arguments come first, then a feed address the store has
 * not met before, then the plug-in's identity.
 */
#include <gtest/gtest.h>

#include "RssManager.h"
#include "core_library/RefHolder.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

// The plug-in without a task service: nothing is fetched, so what it answers is the store's
// view of a feed it has only queued.
TEST(RssManagerTest, AnswersItsContractAndRefusesMissingArguments) {
  tw::testing::ScopedPlatformRoot root;
  TestServiceCore core;
  auto manager = ComPtr<IUnknown>::Adopt(CreateRssManager());
  auto feeds = manager.As<YzIRssManager>();
  auto plugin = manager.As<YzIPlugin>();
  ASSERT_TRUE(feeds && plugin);

  INT state = 0;
  ComPtr<YzIArray> entries;
  EXPECT_EQ(feeds->GetFeed(nullptr, &state, entries.Put()), E_INVALIDARG);
  EXPECT_EQ(feeds->GetFeed(u"https://s.test/feed.xml", nullptr, entries.Put()), E_POINTER);
  EXPECT_EQ(feeds->GetFeed(u"https://s.test/feed.xml", &state, nullptr), E_POINTER);
  EXPECT_EQ(feeds->RequestUpdate(nullptr), E_INVALIDARG);
  // A feed seen for the first time is a success, not an error: the state says it is updating and
  // the caller gets a real but empty array instead of null.
  ASSERT_EQ(feeds->GetFeed(u"https://s.test/feed.xml", &state, entries.Put()), S_OK);
  EXPECT_EQ(state, site_updates::kFeedStateUpdating);
  // Starts at 1 so that a GetCount which leaves its output untouched fails the check for 0.
  UINT count = 1;
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->GetCount(&count), S_OK);
  EXPECT_EQ(count, 0u);

  ComPtr<YzIString> guid, version;
  ASSERT_EQ(plugin->GetGUID(guid.Put()), S_OK);
  EXPECT_EQ(GetStdStringFromInterface(guid.Get(), u""), u"{3D5F0095-C866-4F92-A935-D65111C72319}");
  ASSERT_EQ(plugin->GetVersion(version.Put()), S_OK);
  EXPECT_EQ(GetStdStringFromInterface(version.Get(), u""), u"3.0.0");
  EXPECT_EQ(plugin->GetGUID(nullptr), E_POINTER);
}

}  // namespace
