// The ipc library's interface, shared by the core, the engine stand-in and the tests: an
// endpoint carries named requests, replies and posts between two processes over one channel
// of named sections and events. "ipc.yx" exports GetIpcInterface, which makes an unopened
// endpoint; the caller owns it and deletes it through its virtual destructor, after releasing
// every future it got from it.
#pragma once

#include <functional>

// The bytes of one message inside a process. A received message presents its payload (the
// header is skipped); a listener answers by replacing the content with `set`.
class ipc_data_interface {
 public:
  // The payload's address, null when the object holds nothing.
  virtual const void* data() = 0;
  // The payload's size in bytes; a received message counts the zero bytes up to the end of
  // the page its section was rounded to.
  virtual int size() = 0;
  // Replaces the content with a copy of `count` bytes; false only when memory runs out.
  virtual bool set(const void* bytes, int count) = 0;
  virtual ~ipc_data_interface() = default;
};

// The reply of one request. Belongs to one thread at a time (its count is not atomic).
class ipc_future_interface {
 public:
  // Gives the reply's payload when it has arrived (or can be taken now without waiting).
  virtual bool try_get(const void** data, int* size) = 0;
  // Polls for the reply every millisecond while the endpoint is connected; false when the
  // endpoint stops being connected or the request failed (no reply within its wait, or a
  // reply that could not be read).
  virtual bool wait(const void** data, int* size) = 0;
  virtual int add_ref() = 0;
  // Deletes the future at 0; the reply's data stays valid until then.
  virtual int release() = 0;
  virtual ~ipc_future_interface() = default;
};

class ipc_interface;

// Runs on the endpoint's listener thread: it must neither wait for a reply on its own
// endpoint nor close or delete it.
using ipc_listener = std::function<void(ipc_interface* endpoint, const char* name, ipc_data_interface* data)>;
// Called with the user value given to watch_process, on the listener thread or on the thread
// that asked is_connected, whenever the watched process is found ended.
using ipc_dead_peer_callback = void (*)(int user_value);

class ipc_interface {
 public:
  // Opens the channel as server (creates its objects; fails when the channel has a server
  // already) or as client (waits until the server's objects exist), then starts the listener.
  virtual bool open(bool server, const char* channel) = 0;
  // Stops and joins the listener thread and closes the channel's handles.
  virtual void close() = 0;
  virtual bool is_connected() = 0;
  // Process id 0 stops watching.
  virtual bool watch_process(unsigned long process_id, ipc_dead_peer_callback callback, int user_value) = 0;
  // Queues a request; the caller releases the returned future. Any thread.
  virtual ipc_future_interface* send(const char* name, const void* data, int size) = 0;
  // A server's post is the last message of its channel; a client's post does nothing.
  virtual void post(const char* name, const void* data, int size) = 0;
  virtual void add_listener(const char* name, ipc_listener listener) = 0;
  virtual void remove_listener(const char* name) = 0;
  virtual ~ipc_interface() = default;
};

extern "C" {
using GetIpcInterfaceFunction = ipc_interface* (*)();
}
