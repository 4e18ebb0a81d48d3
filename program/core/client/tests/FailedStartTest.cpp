// The start after starts that did not finish: the tabs are restored without a question after one,
// the user is asked after two or more, and the choice holds for this start only.
#include "ClientTestSupport.h"

namespace {

using namespace client_testing;

using FailedStartTest = ClientStartTest;

TEST_F(FailedStartTest, TheRestoreAfterUnfinishedStartsHoldsForThisStartOnly) {
  const struct {
    const char* failed;
    const char* count;
    const char* force;     // the user's "startup.force", or none
    const char* previous;  // the restore choice before the start, or none stored
    int answer;            // the question's answer, 0 when none may be asked
    const char* during;    // the choice while the subsystems start
  } cases[] = {
      {"true", "1", nullptr, "none", 0, "all"},
      {"true", "2", nullptr, "all", IDYES, "all"},
      {"true", "3", nullptr, "all", IDNO, "tablet"},
      {"true", "2", nullptr, "none", IDNO, "none"},
      {"true", "2", "true", "all", 0, "all"},
      {"false", "0", nullptr, "none", 0, "none"},
      // Nothing stored reads as the default "all": declining keeps the tabs, and afterwards
      // nothing is stored still, so the default goes on restoring.
      {"true", "2", nullptr, nullptr, IDNO, "tablet"},
      {"true", "1", nullptr, nullptr, 0, "all"},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.failed) + "/" + c.count + "/" + (c.previous ? c.previous : "none stored");
    std::ofstream user(setting_ / "user.ini");
    user << "[General]\r\nAgreeVersion64=\"" << kRunningVersion << "\"\r\n" << kPastFirstStart;
    if (c.previous) user << "[TabManager]\r\nRestoreLastSession=\"" << c.previous << "\"\r\n";
    user.close();
    properties_->SetValue2(u"startup.failed-lasttime", Wide(c.failed).c_str());
    properties_->SetValue2(u"startup.failed-lasttime-count", Wide(c.count).c_str());
    if (c.force) {
      properties_->SetValue(u"startup.force", Wide(c.force).c_str());
    } else {
      properties_->RemoveValue(u"startup.force");
    }
    const std::size_t before = boxes_.shown().size();
    if (c.answer) boxes_.Press(c.answer);
    std::string during;
    auto events = Service<YzIEventService>("EventService");
    ComPtr<YzIEventListener> listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&](LPCWSTR, YzIEvent*) {
      during = Setting(u"client.TabManager-RestoreLastSession");
      return S_OK;
    }));
    events->AddEventListener(u"Client.Initialize", listener.Get(), true);
    ComPtr<YzIClient> client = Client();
    ASSERT_TRUE(client);
    ASSERT_EQ(client->Initialize(0), S_OK) << label;
    events->RemoveEventListener(u"Client.Initialize", listener.Get());
    EXPECT_EQ(during, c.during) << label;
    EXPECT_EQ(ClientBoxesSince(before).size(), c.answer ? 1u : 0u) << label;
    // Put back once the subsystems have started.
    EXPECT_EQ(Setting(u"client.TabManager-RestoreLastSession"), c.previous ? c.previous : "<none>") << label;
    client->Finalize();
    client.Reset();
    listener.Reset();
    events.Reset();
    RestartCore();
  }
}

}  // namespace
