// The stand-in programs as tests start them: their command lines and what they answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"
#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace {

using tw::testing::ChildProcess;

TEST(EngineStandIn, RefusesACommandLineWithoutChannelOrWithAnUnknownMode) {
  const std::vector<std::string> refused[] = {
      {}, {"--ipc-test-mode=serve"}, {"--ipc-token=x", "--ipc-test-mode=dance"}};
  for (const std::vector<std::string>& arguments : refused) {
    ChildProcess program(TW_ENGINE_STANDIN_PATH, arguments);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.Wait(), 2) << arguments.size();
  }
}

TEST(LoopbackHttpServer, ProgramWritesItsPortAndServes) {
  tw::testing::ScopedTempDir dir;
  const std::string portFile = dir.path() + "/port";
  ChildProcess server(TW_LOOPBACK_HTTP_SERVER_PATH, {"--port-file=" + portFile});
  ASSERT_TRUE(server.started());
  int port = 0;
  ASSERT_TRUE(tw::testing::WaitUntil([&] {
    std::ifstream in(portFile);
    return static_cast<bool>(in >> port);
  }));
  ASSERT_GT(port, 0);
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string request = "GET /status/418 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(::send(socket, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  std::string reply;
  char buffer[1024];
  for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
  ::close(socket);
  EXPECT_EQ(reply.rfind("HTTP/1.1 418 ", 0), 0u) << reply;
  EXPECT_EQ(reply.substr(reply.size() - 10), "status 418");
}

// The hand-over of the default-browser settings: values as global atoms named on the command line.
struct HelperCall {
  std::vector<std::pair<std::string, ATOM>> atoms;

  HelperCall(std::initializer_list<std::pair<const char*, const char16_t*>> values) {
    for (const auto& [key, value] : values) atoms.emplace_back(key, GlobalAddAtomW(value));
  }
  int Run(const char* operation) const {
    std::string list = "/ATOM=";
    for (const auto& [key, atom] : atoms) list += key + "=" + std::to_string(atom) + ",";
    ChildProcess helper(TW_SETTING_HELPER_PATH, {std::string("/") + operation, list});
    return helper.Wait().value_or(-1);
  }
  bool AllDeleted() const {
    for (const auto& [key, atom] : atoms) {
      WCHAR name[256];
      if (GlobalGetAtomNameW(atom, name, 256) != 0) return false;
    }
    return true;
  }
};

std::string HelperState() { return tw::PlatformFolder("OmbrixSettingHelper"); }

TEST(SettingHelperStandIn, IsDefaultBrowserAnswersFromItsStateSignalsTheNotificationAndDeletesTheAtoms) {
  const struct {
    const char* defaultBrowser;  // null: no state file
    bool isDefault;
  } cases[] = {{"Tarnwick5", true}, {"OtherBrowser", false}, {nullptr, false}};
  for (const auto& c : cases) {
    tw::testing::ScopedPlatformRoot root;
    if (c.defaultBrowser) std::ofstream(HelperState() + "/default-browser") << c.defaultBrowser << "\n";
    HANDLE result = CreateEventW(nullptr, TRUE, FALSE, u"Result.IsDefaultBrowser.Ombrix");
    HANDLE notify = CreateEventW(nullptr, TRUE, FALSE, u"Notify.IsDefaultBrowser.Ombrix");
    HelperCall call{{"ProgID", u"Tarnwick5"},
                    {"AppPath", u"/opt/tarnwick/tarnwick"},
                    {"ResultEventID", u"Result.IsDefaultBrowser.Ombrix"},
                    {"NotifyEventID", u"Notify.IsDefaultBrowser.Ombrix"},
                    {"AssocAppName", u"Tarnwick for Windows"}};
    EXPECT_EQ(call.Run("IsDefaultBrowser"), 0);
    EXPECT_EQ(WaitForSingleObject(notify, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(result, 0) == WAIT_OBJECT_0, c.isDefault) << (c.defaultBrowser ? c.defaultBrowser : "none");
    EXPECT_TRUE(call.AllDeleted());
    CloseHandle(result);
    CloseHandle(notify);
  }
}

TEST(SettingHelperStandIn, MajorUpdateRecordsItsValuesAndAnUnknownOperationIsRefused) {
  HelperCall call{{"ProgID", u"Tarnwick5"}, {"App", u"Tarnwick \u30d6\u30e9\u30a6\u30b6"}, {"AppUserModelID", u"Ombrix.Tarnwick5.Default"}};
  EXPECT_EQ(call.Run("MajorUpdate"), 0);
  std::ifstream in(HelperState() + "/MajorUpdate.txt");
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), "ProgID=Tarnwick5\nApp=Tarnwick \u30d6\u30e9\u30a6\u30b6\nAppUserModelID=Ombrix.Tarnwick5.Default\n");
  EXPECT_TRUE(call.AllDeleted());

  HelperCall unknown{{"ProgID", u"Tarnwick5"}};
  EXPECT_EQ(unknown.Run("Dance"), 2);
  EXPECT_TRUE(unknown.AllDeleted());
}

}  // namespace
