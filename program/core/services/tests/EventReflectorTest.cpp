/*
 * Checks that the reflector turns one fired event into another by the templates in event.ini. The
 * fixture writes that file into a temporary folder, puts a real event service behind the test core
 * and then creates the reflector. A fire runs through the event service to the reflector, which
 * expands the template and fires the result, so listeners on the target name show what came out.
 * Further tests check the expansion by itself, the guard against endless loops and a folder
 * without the file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Event.h"
#include "EventReflector.h"
#include "EventService.h"
#include "ServiceTestSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ValueObjects.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// Left of "=" stands the heard name, right of it the template of the event to fire. {$name}
// inserts a parameter as it is, {$J:name} escaped for use in JSON. Names outside [definition] are
// not mapped.
const char kEventIni[] =
    "[definition]\n"
    "Src.Plain=Dst.Plain\n"
    "Src.Json=Dst.Json({'title':'{$J:title}','id':'{$id}'})\n"
    "Src.Empty={$missing}\n"
    "Chain.A=Chain.B\n"
    "Chain.B=Chain.C\n"
    "Loop.A=Loop.B\n"
    "Loop.B=Loop.A\n"
    "Self.A=Self.A({'n':'{$n}'})\n"
    "[other]\n"
    "Not.Mapped=Dst.Plain\n";

class EventReflectorTest : public ::testing::Test {
 protected:
  EventReflectorTest() {
    events_ = EventService::Create();
    events_->AddRef();  // the service core's
    core_.Add("EventService", events_->AsService());
    // The temporary stream closes at the end of this statement, so the file is written out before
    // the reflector is created.
    std::ofstream(folder_.path() + "/event.ini") << kEventIni;
    reflector_ = EventReflector::Create(tw::Utf8ToUtf16(folder_.path()));
  }

  // Counts the fires of a name, with the last parameters, answering `answer` when given.
  ComPtr<YzIEventListener> Listen(const char16_t* name, int& calls, ComPtr<YzIStringDictionary>& last,
                                  const char16_t* answer = nullptr) {
    // calls and last are captured by reference and the service holds the listener beyond the test
    // body, so nothing may be fired after those locals are gone.
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&calls, &last, answer](LPCWSTR, YzIEvent* e) {
      ++calls;
      e->GetParameters(last.Put());
      if (answer) e->AddResult(answer);
      return S_OK;
    }));
    events_->AddEventListener(name, listener.Get(), false);
    return listener;
  }
  HRESULT Fire(const char16_t* eventSpec, ComPtr<YzIStringArray>* results = nullptr,
               std::initializer_list<std::pair<const char16_t*, const char16_t*>> entries = {}) {
    // A new dictionary for each fire, because the event service writes the JSON argument's entries
    // back into the sender's.
    ComPtr<YzIStringDictionary> parameters = YziStringDictionary::Create();
    for (const auto& [key, value] : entries) parameters->SetValue(key, value);
    return events_->FireEventNow(eventSpec, parameters.Get(), results ? results->Put() : nullptr);
  }

  tw::testing::ScopedTempDir folder_;
  TestServiceCore core_;
  ComPtr<EventService> events_;
  ComPtr<EventReflector> reflector_;
};

std::u16string ValueOf(YzIStringDictionary* dictionary, const char16_t* key) {
  StringPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put()))) return u"<missing>";
  return GetStdStringFromInterface(value.Get(), u"");
}

TEST_F(EventReflectorTest, MappedEventIsFiredAndItsAnswersComeBack) {
  int calls = 0;
  ComPtr<YzIStringDictionary> last;
  auto keep = Listen(u"Dst.Plain", calls, last, u"canceled");
  ComPtr<YzIStringArray> results;
  ASSERT_EQ(S_OK, Fire(u"Src.Plain", &results, {{u"id", u"4"}}));
  EXPECT_EQ(1, calls);
  EXPECT_EQ(u"4", ValueOf(last.Get(), u"id"));  // the heard parameters travel along
  UINT index = 0;
  EXPECT_EQ(S_OK, results->IndexOf(u"canceled", &index));
  // A name of another section is not mapped.
  EXPECT_EQ(S_FALSE, Fire(u"Not.Mapped"));
}

TEST_F(EventReflectorTest, PlaceholdersFillTheJsonArgument) {
  int calls = 0;
  ComPtr<YzIStringDictionary> last;
  auto keep = Listen(u"Dst.Json", calls, last);
  Fire(u"Src.Json", nullptr, {{u"title", u"He said \"hi\"\nbye"}, {u"id", u"12"}});
  ASSERT_EQ(1, calls);
  EXPECT_EQ(u"He said \"hi\"\nbye", ValueOf(last.Get(), u"title"));
  EXPECT_EQ(u"12", ValueOf(last.Get(), u"id"));
}

TEST_F(EventReflectorTest, ExpansionEscapesJsonFlaggedValues) {
  ComPtr<YzIStringDictionary> parameters = YziStringDictionary::Create();
  parameters->SetValue(u"t", u"a\"b\nc/\\\x01\x3042");
  EXPECT_EQ(u"x(a\\\"b\\nc\\/\\\\\\u0001\\u3042|a\"b\nc/\\\x01\x3042|)",
            EventReflector::ExpandTemplate(u"x({$J:t}|{$t}|{$none})", parameters.Get()));
  EXPECT_EQ(u"No.Placeholders", EventReflector::ExpandTemplate(u"No.Placeholders", parameters.Get()));
}

TEST_F(EventReflectorTest, UnmappedOrEmptyExpansionFiresNothing) {
  ComPtr<YzIStringDictionary> none;
  int calls = 0;
  auto keep = Listen(u"Dst.Plain", calls, none);
  // S_OK and not S_FALSE, since the reflector itself is registered for Src.Empty; the template
  // expands to an empty text, and no event follows.
  EXPECT_EQ(S_OK, Fire(u"Src.Empty"));
  EXPECT_EQ(0, calls);
}

TEST_F(EventReflectorTest, ChainsWorkAndCyclesStop) {
  int b = 0, c = 0, loopA = 0, loopB = 0, self = 0;
  ComPtr<YzIStringDictionary> last;
  auto k1 = Listen(u"Chain.B", b, last);
  auto k2 = Listen(u"Chain.C", c, last);
  auto k3 = Listen(u"Loop.A", loopA, last);
  auto k4 = Listen(u"Loop.B", loopB, last);
  auto k5 = Listen(u"Self.A", self, last);
  Fire(u"Chain.A");
  EXPECT_EQ(1, b);
  EXPECT_EQ(1, c);
  // Loop.A is reflected to Loop.B, and the way back to Loop.A is stopped, so both counters end at
  // 1.
  Fire(u"Loop.A");
  EXPECT_EQ(1, loopA);
  EXPECT_EQ(1, loopB);
  Fire(u"Self.A");
  EXPECT_EQ(1, self);
  // A second reflector of the same file shares the guard: still no endless loop.
  auto second = EventReflector::Create(tw::Utf8ToUtf16(folder_.path()));
  Fire(u"Loop.A");
  EXPECT_EQ(2, loopA);
  EXPECT_EQ(3, loopB);  // each reflector reflects the heard Loop.A once, and nothing further
}

TEST_F(EventReflectorTest, WithoutFileTheReflectorListensToNothing) {
  tw::testing::ScopedTempDir empty;
  auto reflector = EventReflector::Create(tw::Utf8ToUtf16(empty.path()));
  ASSERT_TRUE(reflector);
  auto event = Event::Create(nullptr, nullptr);
  // A folder without the file is no error: the object exists, and an event handed to it directly
  // is answered with S_FALSE as not mapped.
  EXPECT_EQ(S_FALSE, reflector->OnEvent(u"Src.Plain", event.Get()));
  ComPtr<YzIString> guid;
  ASSERT_EQ(S_OK, reflector->GetGUID(guid.Put()));
  EXPECT_EQ(u"{59A5AB8F-432D-4775-BBDF-E6052823AB77}", GetStdStringFromInterface(guid.Get(), u""));
  ComPtr<YzIEventListener> listener;
  EXPECT_EQ(S_OK, reflector->QueryInterface(__uuidof(YzIEventListener), listener.PutVoid()));
}

}  // namespace
