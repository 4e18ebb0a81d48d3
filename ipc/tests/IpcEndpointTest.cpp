// Both ends of a channel inside this process: the role rules that need no second program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "IpcTestSupport.h"
#include "MessageHeader.h"
#include "ipc/ipc_channel.h"
#include "platform/root.h"
#include "platform/testing/Wait.h"
#if __has_include("platform/testing/ScriptedBoxes.h")
#include "platform/testing/ScriptedBoxes.h"
#endif

namespace tw::ipc::testing {
namespace {

class IpcEndpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_.loaded());
    server_ = module_.Make();
    client_ = module_.Make();
    ASSERT_TRUE(server_->open(true, "inproc"));
    ASSERT_TRUE(client_->open(false, "inproc"));
  }
  void Record(const char* name) {
    server_->add_listener(name, [this](ipc_interface*, const char* received, ipc_data_interface*) {
      std::lock_guard<std::mutex> guard(lock_);
      received_.push_back(received);
    });
  }
  std::vector<std::string> received() {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
  }

  IpcModule module_;
  Endpoint server_;
  Endpoint client_;
  std::mutex lock_;
  std::vector<std::string> received_;
};

TEST_F(IpcEndpoint, ASecondServerOnTheChannelFailsToOpen) {
  Endpoint second = module_.Make();
  EXPECT_FALSE(second->open(true, "inproc"));
  EXPECT_FALSE(second->is_connected());
  EXPECT_TRUE(server_->is_connected());
}

TEST_F(IpcEndpoint, AClientsPostQueuesNothing) {
  Record("ignored");
  Record("ping");
  client_->post("ignored", "x", 2);
  EXPECT_TRUE(Call(client_.get(), "ping", "").ok);
  EXPECT_EQ(received(), std::vector<std::string>{"ping"});
  EXPECT_TRUE(client_->is_connected());
}

TEST_F(IpcEndpoint, ASecondListenerForANameIsRefusedWithANotice) {
  server_->add_listener("twice", [](ipc_interface*, const char*, ipc_data_interface* data) { data->set("first", 6); });
  auto second = [](ipc_interface*, const char*, ipc_data_interface* data) { data->set("second", 7); };
#if __has_include("platform/testing/ScriptedBoxes.h")
  tw::testing::ScriptedBoxes boxes;
  server_->add_listener("twice", second);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, u"ipc_interface:\nipc listener 'twice' has already exists!");
#else
  // Without a window system the notice goes to standard error.
  ::testing::internal::CaptureStderr();
  server_->add_listener("twice", second);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ipc_interface:\nipc listener 'twice' has already exists!\n");
#endif
  EXPECT_EQ(Call(client_.get(), "twice", "").text, "first");

  server_->remove_listener("twice");
  server_->add_listener("twice", [](ipc_interface*, const char*, ipc_data_interface* data) { data->set("third", 6); });
  EXPECT_EQ(Call(client_.get(), "twice", "").text, "third");
}

TEST_F(IpcEndpoint, AReleasedFutureDoesNotStopItsRequest) {
  Record("early");
  client_->send("early", "x", 2)->release();
  server_->add_listener("probe", [](ipc_interface*, const char*, ipc_data_interface* data) { data->set("ok", 3); });
  EXPECT_EQ(Call(client_.get(), "probe", "").text, "ok");
  EXPECT_EQ(received(), std::vector<std::string>{"early"});
}

TEST_F(IpcEndpoint, NamesTheHeaderCannotCarryFailAtOnce) {
  EXPECT_FALSE(Call(client_.get(), "", "").ok);
  EXPECT_FALSE(Call(client_.get(), std::string(32, 'n').c_str(), "").ok);
}

// The folder of named objects made unusable under a live channel: removed, or with a file in
// its place.
class IpcEndpointWithoutObjectFolder : public IpcEndpoint, public ::testing::WithParamInterface<bool> {
 protected:
  void BreakObjectFolder() {
    const std::string folder = tw::PlatformRuntimeFolder("objects");
    std::filesystem::remove_all(folder);
    if (GetParam()) std::ofstream(folder) << "not a folder";
  }
};

TEST_P(IpcEndpointWithoutObjectFolder, RequestsFailWithAnErrorInsteadOfRetryingForEver) {
  Record("ping");
  ASSERT_TRUE(Call(client_.get(), "ping", "").ok);
  BreakObjectFolder();
  ::testing::internal::CaptureStderr();
  // The client opens the channel lock by name for each request; the server keeps its section,
  // so only a message too large for it needs a new one.
  EXPECT_FALSE(Call(client_.get(), "ping", "").ok);
  const std::string large(256 * 1024, 'x');
  EXPECT_FALSE(Call(server_.get(), "pong", large).ok);
  EXPECT_FALSE(Call(server_.get(), "pong", large).ok);
  const std::string said = ::testing::internal::GetCapturedStderr();
  const std::string lock = "cannot open the channel object \"OmbrixIpcLock-inproc\"";
  const std::string section = "cannot create the channel object \"OmbrixIpcDirectFromServer-inproc-2\"";
  EXPECT_NE(said.find(lock), std::string::npos) << said;
  // Said once for a run of failures, not for every request.
  EXPECT_EQ(said.find(section), said.rfind(section)) << said;
  EXPECT_NE(said.find(section), std::string::npos) << said;
  EXPECT_EQ(received(), std::vector<std::string>{"ping"});

  // A client cannot wait for events that can no longer be made.
  Endpoint late = module_.Make();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(late->open(false, "inproc"));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("OmbrixIpcSendEvent-inproc"), std::string::npos);
  EXPECT_FALSE(late->is_connected());
}

INSTANTIATE_TEST_SUITE_P(GoneOrAFile, IpcEndpointWithoutObjectFolder, ::testing::Bool());

}  // namespace
}  // namespace tw::ipc::testing

namespace tw::ipc::testing {
namespace {

TEST(IpcEndpointOpen, AClientOpenedBeforeItsServerWaitsForIt) {
  IpcModule module;
  ASSERT_TRUE(module.loaded());
  Endpoint client = module.Make();
  std::atomic<bool> opened{false};
  std::thread opener([&] { opened = client->open(false, "late-server"); });
  // No server yet: the client goes on waiting, as any bound shows; a short one keeps the test quick.
  EXPECT_FALSE(tw::testing::WaitUntil([&] { return opened.load(); }, std::chrono::milliseconds(100)));
  Endpoint server = module.Make();
  ASSERT_TRUE(server->open(true, "late-server"));
  server->add_listener("hello", [](ipc_interface*, const char*, ipc_data_interface* data) { data->set("hi", 3); });
  opener.join();
  ASSERT_TRUE(opened.load());
  EXPECT_EQ(Call(client.get(), "hello", "").text, "hi");
}

// A peer that knows only a section per message (it never asks for the kept sections): the
// server speaks that with it, the whole exchange of both acknowledgements included.
TEST(IpcEndpointOpen, APeerOfASectionPerMessageIsAnsweredThatWay) {
  IpcModule module;
  ASSERT_TRUE(module.loaded());
  Endpoint server = module.Make();
  ASSERT_TRUE(server->open(true, "per-message"));
  std::atomic<bool> acknowledged{false};
  std::thread peer([&] {
    auto event = [](const char* prefix) { return OpenEventA(EVENT_ALL_ACCESS, FALSE, (prefix + std::string("per-message")).c_str()); };
    HANDLE send = event(kSendEventPrefix), ackSend = event(kAckSendEventPrefix);
    HANDLE reply = event(kReplyEventPrefix), ackReply = event(kAckReplyEventPrefix);
    HANDLE initialized = event(kClientInitializedEventPrefix);
    SetEvent(initialized);
    if (WaitForSingleObject(send, 20000) == WAIT_OBJECT_0) {
      ResetEvent(send);
      HANDLE request = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "OmbrixIpcFileSend-per-message");
      std::string payload;
      if (const char* view = request ? static_cast<const char*>(MapViewOfFile(request, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr) {
        payload.assign(view + BuildMessageHeader(kRequest, "echo").size());
        UnmapViewOfFile(view);
      }
      if (request) CloseHandle(request);
      SetEvent(ackSend);
      const std::string message = BuildMessageHeader(kReply, "echo") + payload + '\0';
      HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, SEC_COMMIT | PAGE_READWRITE, 0,
                                          static_cast<DWORD>(message.size()), "OmbrixIpcFileReply-per-message");
      if (void* view = section ? MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr) {
        std::memcpy(view, message.data(), message.size());
        UnmapViewOfFile(view);
      }
      SetEvent(reply);
      acknowledged = WaitForSingleObject(ackReply, 20000) == WAIT_OBJECT_0;
      ResetEvent(ackReply);
      if (section) CloseHandle(section);
    }
    for (HANDLE handle : {send, ackSend, reply, ackReply, initialized})
      if (handle) CloseHandle(handle);
  });
  EXPECT_EQ(Call(server.get(), "echo", "per message").text, "per message");
  peer.join();
  EXPECT_TRUE(acknowledged.load());
}

}  // namespace
}  // namespace tw::ipc::testing
