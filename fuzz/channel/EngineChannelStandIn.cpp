// A stand-in for "ipc.yx" that the engine message fuzz target loads in place of the ipc library:
// its endpoint opens without a peer and keeps the listeners the core registers on it, and
// StandInChannelDeliver hands one message to the listener of its name on the caller's thread,
// as the library's listener thread would, and gives back the reply the listener stored.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "ipc/ipc_interface.h"

namespace {

class Data final : public ipc_data_interface {
 public:
  Data(const void* bytes, int size) : bytes_(static_cast<const char*>(bytes), size > 0 ? std::size_t(size) : 0) {}
  const void* data() override { return bytes_.empty() ? nullptr : bytes_.data(); }
  int size() override { return int(bytes_.size()); }
  bool set(const void* bytes, int count) override {
    reply_.assign(static_cast<const char*>(bytes), count > 0 ? std::size_t(count) : 0);
    replied_ = true;
    return true;
  }
  const std::string& reply() const { return reply_; }
  bool replied() const { return replied_; }

 private:
  std::string bytes_, reply_;
  bool replied_ = false;
};

// Every future of the stand-in is already answered, with nothing.
class AnsweredFuture final : public ipc_future_interface {
 public:
  bool try_get(const void** data, int* size) override {
    *data = nullptr;
    *size = 0;
    return false;
  }
  bool wait(const void** data, int* size) override { return try_get(data, size); }
  int add_ref() override { return ++references_; }
  int release() override {
    const int left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  int references_ = 1;
};

class StandInChannel;
std::mutex g_lock;
StandInChannel* g_channel = nullptr;  // the latest endpoint made

class StandInChannel final : public ipc_interface {
 public:
  StandInChannel() {
    std::lock_guard lock(g_lock);
    g_channel = this;
  }
  ~StandInChannel() override {
    std::lock_guard lock(g_lock);
    if (g_channel == this) g_channel = nullptr;
  }
  bool open(bool, const char*) override { return opened_ = true; }
  void close() override { opened_ = false; }
  bool is_connected() override { return false; }
  bool watch_process(unsigned long, ipc_dead_peer_callback, int) override { return true; }
  ipc_future_interface* send(const char*, const void*, int) override { return new AnsweredFuture; }
  void post(const char*, const void*, int) override {}
  void add_listener(const char* name, ipc_listener listener) override {
    std::lock_guard lock(lock_);
    listeners_[name] = std::move(listener);
  }
  void remove_listener(const char* name) override {
    std::lock_guard lock(lock_);
    listeners_.erase(name);
  }

  int Deliver(const char* name, const void* bytes, int size, void* reply, int capacity) {
    ipc_listener listener;
    {
      std::lock_guard lock(lock_);
      auto it = listeners_.find(name);
      if (it == listeners_.end()) return -1;
      listener = it->second;
    }
    Data data(bytes, size);
    listener(this, name, &data);
    if (!data.replied()) return -2;
    const int length = int(data.reply().size());
    if (length > capacity) return -3;
    std::memcpy(reply, data.reply().data(), data.reply().size());
    return length;
  }
  // The name of the index-th listener in name order; null past the end.
  const char* NameAt(int index) {
    std::lock_guard lock(lock_);
    for (const auto& [name, listener] : listeners_)
      if (index-- == 0) return name.c_str();
    return nullptr;
  }

 private:
  std::mutex lock_;
  std::map<std::string, ipc_listener> listeners_;
  bool opened_ = false;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) ipc_interface* GetIpcInterface() { return new StandInChannel; }

// The reply's length, or -1 when no listener has the name, -2 when the listener stored no reply,
// -3 when the reply does not fit.
__attribute__((visibility("default"))) int StandInChannelDeliver(const char* name, const void* bytes, int size,
                                                                 void* reply, int capacity) {
  std::lock_guard lock(g_lock);
  return g_channel ? g_channel->Deliver(name, bytes, size, reply, capacity) : -1;
}

__attribute__((visibility("default"))) const char* StandInChannelListenerName(int index) {
  std::lock_guard lock(g_lock);
  return g_channel ? g_channel->NameAt(index) : nullptr;
}

}  // extern "C"
