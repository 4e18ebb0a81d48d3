// A page's input while pictures of it are being taken under chromium's own emulation.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "HeldInput.h"

namespace engine_standin {
namespace {

using Sent = std::vector<std::string>;

// The messages that are to go, each as its method and number, in their order.
Sent Names(const std::vector<HeldInput::Message>& messages) {
  Sent names;
  for (const auto& [method, params] : messages) names.push_back(method + params["n"].asString());
  return names;
}

HeldInput::Message Numbered(const char* method, int n) {
  Json::Value params;
  params["n"] = std::to_string(n);
  return {method, params};
}

TEST(HeldInput, APressDuringAPictureWaitsForEveryPictureBeforeItWithWhatFollowsInOrder) {
  HeldInput input;
  // With no picture on its way everything goes.
  EXPECT_EQ(Names(input.Input(0, Numbered("press", 1), true)), Sent{"press1"});
  const uint64_t first = input.PictureAsked(10);
  // Keys and moves need no measure of the page: they go while a picture is taken.
  EXPECT_EQ(Names(input.Input(11, Numbered("key", 2), false)), Sent{"key2"});
  EXPECT_TRUE(input.Input(12, Numbered("press", 3), true).empty());
  // Behind a held press even a key waits, and a release cannot overtake it.
  EXPECT_TRUE(input.Input(13, Numbered("key", 4), false).empty());
  const uint64_t second = input.PictureAsked(14);
  EXPECT_TRUE(input.Input(15, Numbered("release", 5), true).empty());
  EXPECT_TRUE(input.PictureDone(first, 20).empty()) << "the second picture is still on its way";
  EXPECT_TRUE(input.holding());
  EXPECT_EQ(Names(input.PictureDone(second, 30)), (Sent{"press3", "key4", "release5"}));
  EXPECT_FALSE(input.holding());
  EXPECT_TRUE(input.Ready(31).empty());
  EXPECT_FALSE(input.UntilGivenUp(31));
  // A picture's late second word (its ticket given back twice) changes nothing.
  EXPECT_TRUE(input.PictureDone(second, 32).empty());
  EXPECT_EQ(Names(input.Input(33, Numbered("release", 6), true)), Sent{"release6"});
}

TEST(HeldInput, APictureThatIsNeverAnsweredHoldsTheInputNoLongerThanItsBoundOrItsTargetsEnd) {
  {
    // Chromium leaves a picture unanswered: it is given up kWaitMs after its asking.
    HeldInput input;
    input.PictureAsked(100);
    EXPECT_TRUE(input.Input(400, Numbered("press", 1), true).empty());
    EXPECT_EQ(input.UntilGivenUp(400), HeldInput::kWaitMs - 300);
    EXPECT_TRUE(input.Ready(100 + HeldInput::kWaitMs - 1).empty());
    EXPECT_EQ(Names(input.Ready(100 + HeldInput::kWaitMs)), Sent{"press1"});
    EXPECT_EQ(Names(input.Input(100 + HeldInput::kWaitMs + 1, Numbered("release", 2), true)), Sent{"release2"});
  }
  {
    // The view's window changed size: the pictures asked before are given up at once, and those
    // asked after it hold again.
    HeldInput input;
    input.PictureAsked(0);
    EXPECT_TRUE(input.Input(1, Numbered("press", 1), true).empty());
    EXPECT_TRUE(input.Input(2, Numbered("move", 2), false).empty());
    EXPECT_EQ(Names(input.Release()), (Sent{"press1", "move2"}));
    EXPECT_FALSE(input.UntilGivenUp(3));
    input.PictureAsked(4);
    EXPECT_TRUE(input.Input(5, Numbered("release", 3), true).empty());
  }
  {
    // The tick count wraps round while a picture is on its way.
    HeldInput input;
    input.PictureAsked(0xFFFFFF00u);
    EXPECT_TRUE(input.Input(0xFFFFFF10u, Numbered("press", 1), true).empty());
    EXPECT_TRUE(input.Ready(0x10u).empty());
    EXPECT_EQ(Names(input.Ready(0xFFFFFF00u + HeldInput::kWaitMs)), Sent{"press1"});
  }
  {
    // The target went away (closed, crashed, detached, chromium's pipe gone): nothing is
    // answered any more, and what waited goes at once, in its order.
    HeldInput input;
    input.PictureAsked(0);
    input.PictureAsked(1);
    EXPECT_TRUE(input.Input(2, Numbered("press", 1), true).empty());
    EXPECT_TRUE(input.Input(3, Numbered("char", 2), false).empty());
    EXPECT_EQ(Names(input.Release()), (Sent{"press1", "char2"}));
    EXPECT_FALSE(input.UntilGivenUp(4));
    EXPECT_EQ(Names(input.Input(4, Numbered("release", 3), true)), Sent{"release3"});
  }
}

TEST(ButtonsOnTheirWay, APictureWaitsUntilEveryPressOfItsPageIsAnsweredOrForgotten) {
  ButtonsOnTheirWay buttons;
  const uint64_t press = buttons.Sent("page");
  const uint64_t release = buttons.Sent("page");
  buttons.Sent("other");
  buttons.Answered("page", press);
  EXPECT_TRUE(buttons.Any("page")) << "the release is still on its way";
  // An answer of another page's, or one given back twice, answers nothing of this page's.
  buttons.Answered("page", press);
  EXPECT_TRUE(buttons.Any("page"));
  EXPECT_FALSE(buttons.WaitForNone("page", std::chrono::milliseconds(0)));
  // The answer comes on the pipe's reader thread while the main thread waits for it.
  std::thread reader([&] { buttons.Answered("page", release); });
  EXPECT_TRUE(buttons.WaitForNone("page", std::chrono::seconds(60)));
  reader.join();
  EXPECT_FALSE(buttons.Any("page"));
  EXPECT_TRUE(buttons.Any("other"));
  // A dialog the press opened: chromium answers it only once the dialog is closed.
  std::thread dialog([&] { buttons.Forget("other"); });
  EXPECT_TRUE(buttons.WaitForNone("other", std::chrono::seconds(60)));
  dialog.join();
}

}  // namespace
}  // namespace engine_standin
