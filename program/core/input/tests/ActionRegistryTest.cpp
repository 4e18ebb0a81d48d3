// The action registry: names bound to actions, each run requested by name and carried to its
// action through the event "action" and then a task, with the argument object of the request
// parsed into the run's dictionary; the pending window that refuses a second request until the
// event is delivered; the version-2 route; and the descriptions of the catalogue file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ActionTestSupport.h"
#include "ActionText.h"
#include "core_library/testing/QueuedTaskService.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

using action_testing::ActionModel;
using action_testing::EntriesOf;
using action_testing::Texts;

TEST(SplitActionText, CutsTheNameBeforeTheFirstParenthesisAndTheArgumentUpToTheLast) {
  const struct {
    std::u16string text, name, argument;
  } cases[] = {
      {u"GoHome", u"GoHome", u""},
      {u"ShowPanel({'show':'dock','type':'bookmark'})", u"ShowPanel", u"{'show':'dock','type':'bookmark'}"},
      {u"AutoRefresh(30)", u"AutoRefresh", u"30"},
      {u"Name(abc", u"Name(abc", u""},
      {u"Name)x(", u"Name)x", u""},
      {u"X((a)b)", u"X", u"(a)b"},
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    const SplitActionResult split = SplitActionText(c.text);
    EXPECT_EQ(split.name, c.name) << tw::Utf16ToUtf8(c.text);
    EXPECT_EQ(split.argument, c.argument) << tw::Utf16ToUtf8(c.text);
  }
}

class ActionRegistry : public ::testing::Test {
 protected:
  // Registers a recorder under the name and requests the text; the dictionary of the run.
  Texts Delivered(LPCWSTR name, LPCWSTR text, YzIStringDictionary* parameters = nullptr) {
    std::vector<Texts> runs;
    actions.registry->RegisterAction(1, name, actions.Recorder(&runs).Get(), nullptr);
    EXPECT_EQ(actions.Run(text, parameters), S_OK) << tw::Utf16ToUtf8(text);
    EXPECT_TRUE(tw::testing::PumpUntil([&] { return !runs.empty(); })) << tw::Utf16ToUtf8(text);
    actions.registry->UnregisterAction(name);
    return runs.empty() ? Texts{} : runs.front();
  }

  tw::testing::ScopedPlatformRoot root;
  ActionModel actions;
};

TEST_F(ActionRegistry, TheArgumentObjectOfTheRequestIsParsedIntoTheRunsDictionary) {
  auto callerParams = tab::MakeParameters({{u"params", u"given"}, {u"menu-owner-id", u"m"}});
  auto callerAction = tab::MakeParameters({{u"action", u"Other"}, {u"menu-owner-id", u"m"}});
  const struct {
    LPCWSTR text;
    YzIStringDictionary* parameters;
    Texts delivered;
  } cases[] = {
      {u"X({'show':'dock','type':'bookmark'})", nullptr,
       {{u"action", u"X"}, {u"params", u"{'show':'dock','type':'bookmark'}"}, {u"show", u"dock"}, {u"type", u"bookmark"}}},
      // The value keeps everything after the first colon.
      {u"X({'k':'a:b:c'})", nullptr, {{u"action", u"X"}, {u"params", u"{'k':'a:b:c'}"}, {u"k", u"a:b:c"}}},
      // No second trim: the blank after the colon stays, and so does the quote after it.
      {u"X({'a': 'b'})", nullptr, {{u"action", u"X"}, {u"params", u"{'a': 'b'}"}, {u"a", u" 'b"}}},
      // Quotes keep a comma in; a quote left open drops the last piece.
      {u"X({'a':'1,2'})", nullptr, {{u"action", u"X"}, {u"params", u"{'a':'1,2'}"}, {u"a", u"1,2"}}},
      {u"X({'a':'1','b':'2})", nullptr, {{u"action", u"X"}, {u"params", u"{'a':'1','b':'2}"}, {u"a", u"1"}}},
      {u"X({})", nullptr, {{u"action", u"X"}, {u"params", u"{}"}}},
      {u"X(ab)", nullptr, {{u"action", u"X"}, {u"params", u"ab"}}},
      {u"X({ 'a':'1' , ,'b':'2' , c })", nullptr,
       {{u"action", u"X"}, {u"params", u"{ 'a':'1' , ,'b':'2' , c }"}, {u"a", u"1"}, {u"b", u"2"}}},
      // A caller's "params" wins over the parenthesised text, which is then not parsed.
      {u"X({'k':'v'})", callerParams.Get(), {{u"action", u"X"}, {u"params", u"given"}, {u"menu-owner-id", u"m"}}},
      // Neither the caller nor the argument object replaces the name the registry delivers.
      {u"X", callerAction.Get(), {{u"action", u"X"}, {u"menu-owner-id", u"m"}}},
      {u"X({'action':'Other','k':'v'})", nullptr,
       {{u"action", u"X"}, {u"params", u"{'action':'Other','k':'v'}"}, {u"k", u"v"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Delivered(u"X", c.text, c.parameters), c.delivered) << tw::Utf16ToUtf8(c.text);
}

TEST_F(ActionRegistry, UnknownNamesAnswerNotImplementedAndNamesAreCaseSensitive) {
  std::vector<Texts> runs;
  actions.registry->RegisterAction(1, u"GoHomeX", actions.Recorder(&runs).Get(), nullptr);
  EXPECT_EQ(actions.Run(u"gohomex"), E_NOTIMPL);
  EXPECT_EQ(actions.Run(u"GoHomeX(abc"), E_NOTIMPL);
  EXPECT_EQ(actions.registry->RegisterAction(1, nullptr, actions.Recorder(&runs).Get(), nullptr), E_INVALIDARG);
  EXPECT_EQ(actions.registry->RegisterAction(1, u"Y", nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(actions.registry->UnregisterAction(nullptr), E_INVALIDARG);
  tw::testing::PumpMessages();
  EXPECT_TRUE(runs.empty());
}

TEST_F(ActionRegistry, TheFirstRegistrationOfANameWinsAndRemovalTakesTheVersion3EntryFirst) {
  std::vector<Texts> first, second, old;
  ASSERT_EQ(actions.registry->RegisterAction(1, u"Twice", actions.Recorder(&first).Get(), nullptr), S_OK);
  ASSERT_EQ(actions.registry->RegisterAction(1, u"Twice", actions.Recorder(&second).Get(), nullptr), S_OK);
  ASSERT_EQ(actions.registry->RegisterAction(0, u"Twice", actions.Recorder(&old).Get(), nullptr), S_OK);
  ComPtr<YzIStringArray> names;
  ASSERT_EQ(actions.registry->GetActionNames(names.Put()), S_OK);
  UINT count = 0, twice = 0;
  names->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    StringPtr name;
    names->GetAt(i, name.Put());
    twice += tab::TextOf(name.Get()) == u"Twice";
  }
  EXPECT_EQ(twice, 2u) << "a name in both tables is listed twice";
  // A name in both tables travels the version-2 route, which ends with the legacy host.
  std::vector<Texts> handedToLegacyHost;
  actions.model.Record(u"_v2action", nullptr);
  auto legacy = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&](LPCWSTR, YzIEvent* event) {
    ComPtr<YzIStringDictionary> parameters;
    event->GetParameters(parameters.Put());
    handedToLegacyHost.push_back(EntriesOf(parameters.Get()));
    return S_OK;
  }));
  actions.model.events->AddEventListener(u"_v2action", legacy.Get(), true);
  ASSERT_EQ(actions.Run(u"Twice(p)"), S_OK);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !handedToLegacyHost.empty(); }));
  EXPECT_EQ(handedToLegacyHost.front(), (Texts{{u"action", u"Twice"}, {u"params", u"p"}}));
  tw::testing::PumpMessages();
  EXPECT_TRUE(first.empty() && second.empty() && old.empty()) << "the legacy host runs it, not the registry";
  actions.model.events->RemoveEventListener(u"_v2action", legacy.Get());
  // Removal takes the version-3 entry; the version-2 one stays.
  ASSERT_EQ(actions.registry->UnregisterAction(u"Twice"), S_OK);
  EXPECT_EQ(actions.Run(u"Twice"), S_OK);
  ASSERT_EQ(actions.registry->UnregisterAction(u"Twice"), S_OK);
  tw::testing::PumpMessages();
  EXPECT_EQ(actions.Run(u"Twice"), E_NOTIMPL);
}

TEST_F(ActionRegistry, ASecondRequestIsRefusedUntilTheEventIsDeliveredNotUntilTheActionRan) {
  // The task queue in the test's hand: the event's delivery and the action's run are two steps.
  QueuedTaskService queued;
  actions.model.core.Remove("TaskService");
  actions.model.core.Add("TaskService", static_cast<YzITaskService*>(&queued));
  std::vector<Texts> runs;
  actions.registry->RegisterAction(1, u"Slow", actions.Recorder(&runs).Get(), nullptr);
  ASSERT_EQ(actions.Run(u"Slow"), S_OK);
  EXPECT_EQ(actions.Run(u"Slow"), E_ABORT);
  ASSERT_GE(queued.RunQueued(), 1);  // the delivery, which queues the run
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(actions.Run(u"Slow"), S_OK) << "the name is free once its event was delivered";
  queued.RunPending();
  EXPECT_EQ(runs.size(), 2u);
  actions.model.core.Remove("TaskService");
  actions.model.core.Add("TaskService", ComPtr<YzITaskService>(actions.model.tasks.Get()).Detach());
}

TEST_F(ActionRegistry, ARequestThatCouldNotBeFiredLeavesTheNameFreeForTheNext) {
  std::vector<Texts> runs;
  actions.registry->RegisterAction(1, u"Again", actions.Recorder(&runs).Get(), nullptr);
  actions.model.core.Remove("EventService");
  EXPECT_EQ(actions.Run(u"Again"), E_FAIL);
  actions.model.core.Add("EventService", ComPtr<YzIEventService>(actions.model.events.Get()).Detach());
  // The event service refuses the event when nothing could deliver it.
  actions.model.core.Remove("TaskService");
  EXPECT_EQ(actions.Run(u"Again"), E_FAIL);
  actions.model.core.Add("TaskService", ComPtr<YzITaskService>(actions.model.tasks.Get()).Detach());
  EXPECT_EQ(actions.Run(u"Again"), S_OK);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return runs.size() == 1; }));
}

TEST_F(ActionRegistry, DescriptionsComeFromTheCatalogueOnceInTheLanguageOrEnglishElseFromTheSettings) {
  const std::filesystem::path folder = std::filesystem::path(root.path()) / "langs";
  std::filesystem::create_directories(folder);
  const auto write = [&](const std::string& text) { std::ofstream(folder / "ActionList.json", std::ios::binary) << text; };
  write("\xEF\xBB\xBF{\"actions\":[{\"action\":\"GoHome\",\"description\":{\"1033\":\"Home\",\"1041\":\"\xE3\x83\x9B\xE3\x83\xBC\xE3\x83\xA0\"}},"
        "{\"action\":\"Stop\",\"description\":{\"1033\":\"Stop loading\"}},{\"action\":\"\",\"description\":{\"1033\":\"x\"}},"
        "{\"action\":\"Bare\"}]}");
  actions.model.directories.paths[u"rc.langs"] = tw::Utf8ToUtf16(folder.string());
  actions.model.properties.values[u"action.description.Bare"] = u"From the settings";
  actions.language.current = u"1041";
  const auto describe = [&](LPCWSTR name) {
    StringPtr text;
    EXPECT_EQ(actions.registry->GetActionDescription(name, text.Put()), S_OK);
    return text ? tab::TextOf(text.Get()) : u"(none)";
  };
  EXPECT_EQ(describe(u"GoHome"), u"\u30DB\u30FC\u30E0");
  EXPECT_EQ(describe(u"Stop"), u"Stop loading");
  EXPECT_EQ(describe(u"Bare"), u"From the settings");
  EXPECT_EQ(describe(u"Nothing"), u"(none)");
  // Read once: a changed file is not read again.
  write("{\"actions\":[{\"action\":\"Stop\",\"description\":{\"1033\":\"Changed\"}}]}");
  EXPECT_EQ(describe(u"Stop"), u"Stop loading");
  StringPtr unused;
  EXPECT_EQ(actions.registry->GetActionDescription(nullptr, unused.Put()), E_INVALIDARG);
  EXPECT_EQ(actions.registry->GetActionDescription(u"Stop", nullptr), E_POINTER);
}

}  // namespace
