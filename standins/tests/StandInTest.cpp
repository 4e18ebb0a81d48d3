// The stand-in programs as tests start them: their command lines and what they answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/kernel.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

struct Program {
  PROCESS_INFORMATION info{};
  bool started = false;
  explicit Program(const std::string& commandLine) {
    std::u16string line = tw::Utf8ToUtf16(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info) != FALSE;
  }
  ~Program() {
    if (!started) return;
    if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 9);
    WaitForSingleObject(info.hProcess, 20000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  DWORD Finish() {
    WaitForSingleObject(info.hProcess, 20000);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    return code;
  }
};

TEST(EngineStandIn, RefusesACommandLineWithoutChannelOrWithAnUnknownMode) {
  const std::string engine = std::string("\"") + TW_ENGINE_STANDIN_PATH + "\"";
  for (const std::string& arguments : {std::string(""), std::string(" --ipc-test-mode=serve"),
                                       std::string(" --ipc-token=x --ipc-test-mode=dance")}) {
    Program program(engine + arguments);
    ASSERT_TRUE(program.started);
    EXPECT_EQ(program.Finish(), 2u) << arguments;
  }
}

TEST(LoopbackHttpServer, ProgramWritesItsPortAndServes) {
  tw::testing::ScopedTempDir dir;
  const std::string portFile = dir.path() + "/port";
  Program server(std::string("\"") + TW_LOOPBACK_HTTP_SERVER_PATH + "\" --port-file=" + portFile);
  ASSERT_TRUE(server.started);
  int port = 0;
  for (int i = 0; i < 2000 && port == 0; ++i) {
    std::ifstream in(portFile);
    if (!(in >> port)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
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
