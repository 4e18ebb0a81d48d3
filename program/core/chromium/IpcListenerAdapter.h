// Binds an engine message name on one channel to a typed handler: the ipc library calls the
// instance's static callback with the raw request, which reads the payload into the message
// type M, runs the handler with a reply of type R and stores the encoded reply. Every way out
// of the callback stores a reply, so a refused request (unknown channel or name, a payload that
// does not fit M, a handler that failed) is answered with R's refusal (false, or the empty
// structure) and never with the request's own bytes.
// Threads: adapters are made on the UI thread; the callback runs on the channel's listener
// thread. Each instance's table is guarded by a reader-writer lock (one writer on the UI
// thread, readers on the listener threads), and lives until the core is unloaded.
#pragma once

#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "engine_protocol/EnginePayloads.h"
#include "engine_protocol/EngineReplies.h"
#include "ipc/ipc_interface.h"

namespace ipc_listener_detail {

// A handled request's boolean; a refused one is answered false.
inline constexpr bool kHandledReply = true;

inline std::string EncodeReply(bool reply) { return engine_protocol::PackBoolReply(reply); }
inline std::string EncodeReply(const engine_protocol::ContextMenuResourceReply& reply) { return engine_protocol::PackReply(reply); }
inline std::string EncodeReply(const engine_protocol::WebsiteSettingsPopupPosReply& reply) { return engine_protocol::PackReply(reply); }
inline std::string EncodeReply(const std::u16string& reply) { return engine_protocol::PackTextReply(reply); }

template <class R> R InitialReply() { return R{}; }
template <> inline bool InitialReply<bool>() { return kHandledReply; }
template <class R> R RefusedReply() { return R{}; }
// A position that was not found.
template <> inline engine_protocol::WebsiteSettingsPopupPosReply RefusedReply<engine_protocol::WebsiteSettingsPopupPosReply>() {
  engine_protocol::WebsiteSettingsPopupPosReply reply;
  reply.kind = 1;
  return reply;
}

void StoreReply(ipc_data_interface* data, const std::string& bytes);
// Shows the duplicate-listener message (UI thread).
void ReportDuplicateListener(const std::string& name);
// Each instance enters the function that forgets a channel's entries; a closed channel's
// endpoint address may be handed to a later channel.
void RegisterChannelForgetter(void (*forget)(ipc_interface* channel));

// A handler of one instance, owned by its table.
struct AnyHandler {
  virtual ~AnyHandler() = default;
};

// One instance's table of handlers per channel and name. The instances' tables are of this one
// type, compiled once, rather than a map type of each instance's own.
class HandlerTable {
 public:
  // Enters the handler; false, dropping it, when the channel already has a handler of the name.
  bool Add(ipc_interface* channel, const std::string& name, std::unique_ptr<AnyHandler> handler);
  void Remove(ipc_interface* channel, const std::string& name);
  void Forget(ipc_interface* channel);
  // The handler, held for the caller so that a channel forgotten meanwhile does not take it; null
  // when the channel or the name has none.
  std::shared_ptr<AnyHandler> Find(ipc_interface* channel, const char* name);

 private:
  std::shared_mutex lock_;
  std::unordered_map<ipc_interface*, std::unordered_map<std::string, std::shared_ptr<AnyHandler>>> handlers_;
};

}  // namespace ipc_listener_detail

// Forgets every entry of the channel in every adapter table (before its endpoint is deleted).
void ForgetIpcListenerChannel(ipc_interface* channel);

template <class M, class R>
class IpcListenerAdapter {
 public:
  using Handler = std::function<void(const M& message, R& reply)>;

  IpcListenerAdapter(ipc_interface* channel, const std::string& name, Handler handler, bool removeOnDestroy)
      : channel_(channel), name_(name), removeOnDestroy_(removeOnDestroy) {
    if (!Tables().Add(channel, name, std::make_unique<Typed>(std::move(handler)))) {
      ipc_listener_detail::ReportDuplicateListener(name);
      return;
    }
    if (channel) channel->add_listener(name.c_str(), &IpcListenerAdapter::ListenerCallback);
  }
  IpcListenerAdapter(const IpcListenerAdapter&) = delete;
  IpcListenerAdapter& operator=(const IpcListenerAdapter&) = delete;
  ~IpcListenerAdapter() {
    if (!removeOnDestroy_) return;
    if (channel_) channel_->remove_listener(name_.c_str());
    Tables().Remove(channel_, name_);
  }

  static void ListenerCallback(ipc_interface* channel, const char* name, ipc_data_interface* data) {
    if (!data) return;
    std::string reply;
    try {
      reply = Answer(channel, name, data);
    } catch (...) {
      // A failed handler is a refused request; nothing leaves for the ipc library.
      reply = ipc_listener_detail::EncodeReply(ipc_listener_detail::RefusedReply<R>());
    }
    ipc_listener_detail::StoreReply(data, reply);
  }

 private:
  struct Typed final : ipc_listener_detail::AnyHandler {
    explicit Typed(Handler h) : handler(std::move(h)) {}
    Handler handler;
  };
  static ipc_listener_detail::HandlerTable& Tables() {
    static auto* table = [] {
      auto* made = new ipc_listener_detail::HandlerTable;
      ipc_listener_detail::RegisterChannelForgetter(&IpcListenerAdapter::Forget);
      return made;
    }();
    return *table;
  }
  static void Forget(ipc_interface* channel) { Tables().Forget(channel); }
  static std::string Answer(ipc_interface* channel, const char* name, ipc_data_interface* data) {
    using namespace ipc_listener_detail;
    const std::shared_ptr<AnyHandler> found = Tables().Find(channel, name);
    if (!found) return EncodeReply(RefusedReply<R>());
    const Handler& handler = static_cast<const Typed&>(*found).handler;
    M message;
    const int size = data->size();
    if (size <= 0 || !engine_protocol::ReadEnginePayload(data->data(), static_cast<std::size_t>(size), message)) {
      return EncodeReply(RefusedReply<R>());
    }
    R reply = InitialReply<R>();
    handler(message, reply);
    return EncodeReply(reply);
  }

  ipc_interface* channel_;
  std::string name_;
  bool removeOnDestroy_;
};

class ChromiumEngine;
class EngineChannel;
// Registers every engine message on a new channel, before it is opened.
void RegisterEngineListeners(ChromiumEngine* engine, EngineChannel* channel);
