// The stand-in programs as tests start them: their command lines and what they answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"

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

}  // namespace
