// Named message queues and shared blocks: what one side sends the other receives in order, a
// full queue or a message too long drops what is sent, an opener finds only what was made, and
// a block's bytes are shared.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/message_queue.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

std::string Take(tw::NamedMessageQueue& queue) {
  char buffer[16] = {};
  std::size_t received = 0;
  if (!queue.TryReceive(buffer, sizeof buffer, &received)) return "<none>";
  return std::string(buffer, received);
}

TEST(NamedMessageQueue, MessagesArriveInOrderAndWhatDoesNotFitIsDropped) {
  tw::testing::ScopedPlatformRoot root;
  EXPECT_FALSE(tw::NamedMessageQueue::Open(u"QueueTest"));
  auto made = tw::NamedMessageQueue::Create(u"QueueTest", 2, 8);
  ASSERT_TRUE(made);
  auto opened = tw::NamedMessageQueue::Open(u"QueueTest");
  ASSERT_TRUE(opened);
  EXPECT_TRUE(made->TrySend("one", 3));
  EXPECT_FALSE(made->TrySend("too long!", 9));
  EXPECT_TRUE(made->TrySend("two", 3));
  EXPECT_FALSE(made->TrySend("three", 5));  // full
  EXPECT_EQ(Take(*opened), "one");
  EXPECT_TRUE(opened->TrySend("four", 4));
  EXPECT_EQ(Take(*made), "two");
  EXPECT_EQ(Take(*made), "four");
  EXPECT_EQ(Take(*made), "<none>");
  // Made again under the name while a holder keeps it: empty, as a fresh one.
  made->TrySend("left", 4);
  auto again = tw::NamedMessageQueue::Create(u"QueueTest", 2, 8);
  ASSERT_TRUE(again);
  EXPECT_EQ(Take(*opened), "<none>");
}

TEST(NamedSharedBlock, TheBytesAreSharedByEveryHolder) {
  tw::testing::ScopedPlatformRoot root;
  EXPECT_FALSE(tw::NamedSharedBlock::Open(u"BlockTest", 128));
  auto made = tw::NamedSharedBlock::Create(u"BlockTest", 128);
  ASSERT_TRUE(made);
  auto opened = tw::NamedSharedBlock::Open(u"BlockTest", 128);
  ASSERT_TRUE(opened);
  const std::uint32_t word = 0x10000;
  std::memcpy(static_cast<char*>(made->Data()) + 8, &word, sizeof word);
  std::uint32_t seen = 0;
  std::memcpy(&seen, static_cast<char*>(opened->Data()) + 8, sizeof seen);
  EXPECT_EQ(seen, word);
}

}  // namespace
