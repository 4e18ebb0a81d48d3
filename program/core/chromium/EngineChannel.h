// One ipc channel of the engine: the loaded "ipc.yx", its endpoint (the core is always the
// server) and whether it opened. Shared by the engine's tables; made, opened and destroyed on
// the UI thread; Send and IsConnected may be called from any thread (the endpoint queues).
#pragma once

#include <memory>
#include <string>

#include "engine_protocol/EngineCommands.h"
#include "ipc/ipc_interface.h"
#include "platform/base.h"

// The reply of one request, empty when nothing was sent. Dropping it unread discards the
// answer. Move-only; one thread at a time.
class EngineReply {
 public:
  EngineReply() = default;
  explicit EngineReply(ipc_future_interface* future) : future_(future) {}
  EngineReply(EngineReply&& other) noexcept : future_(other.future_) { other.future_ = nullptr; }
  EngineReply& operator=(EngineReply&& other) noexcept;
  EngineReply(const EngineReply&) = delete;
  EngineReply& operator=(const EngineReply&) = delete;
  ~EngineReply();

  bool Empty() const { return future_ == nullptr; }
  // The answer's bytes once it has arrived; never waits.
  bool TryGet(std::string& bytes);
  // Waits for the answer while the channel stays connected.
  bool Wait(std::string& bytes);

 private:
  ipc_future_interface* future_ = nullptr;
};

class EngineChannel {
 public:
  // Loads "ipc.yx" from the folder of DirectoryService's "client.exec"; the channel has no
  // endpoint when the library, its export or its answer is missing.
  static std::shared_ptr<EngineChannel> Create();
  EngineChannel() = default;
  EngineChannel(const EngineChannel&) = delete;
  EngineChannel& operator=(const EngineChannel&) = delete;
  // Closes the endpoint, forgets the listeners registered on it and unloads the library.
  ~EngineChannel();

  ipc_interface* Interface() const { return endpoint_; }
  bool Opened() const { return opened_; }
  // Opens the endpoint as server under the token's ANSI form, once; later calls keep the
  // first result.
  bool OpenAsServer(const std::u16string& token);
  bool IsConnected() const { return endpoint_ && endpoint_->is_connected(); }
  // Closes the endpoint early ("Client.Finalize", a dead engine); the channel then sends nothing.
  void Close();

  // Packs the payload and sends it as a request; an empty reply when the channel is not connected.
  template <class Command>
  EngineReply Send(const char* name, const Command& payload) {
    if (!IsConnected()) return {};
    return SendBytes(name, engine_protocol::Pack(payload));
  }
  EngineReply SendBytes(const char* name, const std::string& bytes);
  // A post, which the engine does not answer ("ClientFinalize").
  void Post(const char* name, const engine_protocol::EmptyCommand& payload);

 private:
  HMODULE module_ = nullptr;
  ipc_interface* endpoint_ = nullptr;
  bool opened_ = false;
  bool openTried_ = false;
};
