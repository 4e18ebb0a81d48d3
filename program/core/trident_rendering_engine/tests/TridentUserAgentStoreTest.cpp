// The user agents of Trident pages: views sharing the UI thread keep one entry each, browser
// threads one per thread.
#include <gtest/gtest.h>

#include <thread>

#include "TridentUserAgentStore.h"

namespace {

TEST(TridentUserAgentStoreTest, ViewsOnOneThreadEachGoOutWithTheirOwnUserAgent) {
  int first = 0, second = 0, third = 0;
  SetThreadUserAgent(u"First/1", &first);
  SetThreadUserAgent(u"Second/2", &second);
  // The requests of the view being served carry its text, whichever view set one last.
  EXPECT_EQ(u"First/1", GetThreadUserAgent(&first));
  EXPECT_EQ(u"Second/2", GetThreadUserAgent(&second));
  // A view without a text of its own goes out with none, not with another tab's.
  EXPECT_EQ(u"", GetThreadUserAgent(&third));

  std::u16string seen, own;
  std::thread browserThread([&] {
    seen = GetThreadUserAgent(nullptr);
    SetThreadUserAgent(u"Threaded/3", nullptr);
    own = GetThreadUserAgent(nullptr);
    ForgetThreadUserAgent(nullptr);
  });
  browserThread.join();
  EXPECT_EQ(u"", seen);
  EXPECT_EQ(u"Threaded/3", own);
  EXPECT_EQ(u"", GetThreadUserAgent(nullptr));

  ForgetThreadUserAgent(&first);
  ForgetThreadUserAgent(&second);
  EXPECT_EQ(u"", GetThreadUserAgent(&first));
}

}  // namespace
