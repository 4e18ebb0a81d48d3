/*
 * Loads the ipc library, takes an endpoint from its exported function and carries packed commands
 * and their replies over it. Create hands back a channel object even when loading fails, so
 * callers test the connection and not the pointer. Sending depends on the endpoint being connected
 * at that moment; otherwise the caller gets an empty reply. A reply owns its future and releases
 * it exactly once.
 */
#include "EngineChannel.h"

#include "IpcListenerAdapter.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueObjects.h"
#include "platform/kernel.h"

EngineReply& EngineReply::operator=(EngineReply&& other) noexcept {
  if (this != &other) {
    // The future held so far is released before the other one is taken over. The self-move check
    // keeps this from releasing the very future it should keep.
    if (future_) future_->release();
    future_ = other.future_;
    other.future_ = nullptr;
  }
  return *this;
}

EngineReply::~EngineReply() {
  if (future_) future_->release();
}

bool EngineReply::TryGet(std::string& bytes) {
  const void* data = nullptr;
  int size = 0;
  if (!future_ || !future_->try_get(&data, &size)) return false;
  // A null pointer or a size of zero or less gives an empty string and still counts as an answer.
  // When the result is false, bytes is left untouched.
  bytes.assign(static_cast<const char*>(data), data && size > 0 ? static_cast<std::size_t>(size) : 0);
  return true;
}

bool EngineReply::Wait(std::string& bytes) {
  const void* data = nullptr;
  int size = 0;
  if (!future_ || !future_->wait(&data, &size)) return false;
  bytes.assign(static_cast<const char*>(data), data && size > 0 ? static_cast<std::size_t>(size) : 0);
  return true;
}

std::shared_ptr<EngineChannel> EngineChannel::Create() {
  auto channel = std::make_shared<EngineChannel>();
  std::u16string folder;
  if (auto directories = ServiceByName<YzIDirectoryService>("DirectoryService")) {
    StringPtr path;
    if (SUCCEEDED(directories->GetPath(u"client.exec", path.Put()))) folder = GetStdStringFromInterface(path.Get(), u"");
  }
  // The folder is joined as it stands, so it has to end in a separator already.
  const std::u16string library = folder + u"ipc.yx";
  HMODULE module = LoadLibraryW(library.c_str());
  if (!module) return channel;
  auto getInterface = tw::ProcAddressAs<std::remove_pointer_t<GetIpcInterfaceFunction>>(module, "GetIpcInterface");
  ipc_interface* endpoint = getInterface ? getInterface() : nullptr;
  if (!endpoint) {
    FreeLibrary(module);
    return channel;
  }
  channel->module_ = module;
  channel->endpoint_ = endpoint;
  return channel;
}

EngineChannel::~EngineChannel() {
  if (endpoint_) {
    endpoint_->close();
    // The pointer is the key under which listeners are forgotten, so this comes before the delete.
    ForgetIpcListenerChannel(endpoint_);
    // The caller of GetIpcInterface owns the endpoint; it goes before its library.
    delete endpoint_;
    endpoint_ = nullptr;
  }
  if (module_) FreeLibrary(module_);
}

bool EngineChannel::OpenAsServer(const std::u16string& token) {
  if (!endpoint_ || openTried_) return opened_;
  // Set before the attempt, so a failed open is not tried again either.
  openTried_ = true;
  opened_ = endpoint_->open(true, WideToAnsi(token.c_str()).c_str());
  return opened_;
}

void EngineChannel::Close() {
  if (endpoint_) endpoint_->close();
}

EngineReply EngineChannel::SendBytes(const char* name, const std::string& bytes) {
  if (!IsConnected()) return {};
  return EngineReply(endpoint_->send(name, bytes.data(), static_cast<int>(bytes.size())));
}

void EngineChannel::Post(const char* name, const engine_protocol::EmptyCommand& payload) {
  if (!IsConnected()) return;
  const std::string bytes = engine_protocol::Pack(payload);
  endpoint_->post(name, bytes.data(), static_cast<int>(bytes.size()));
}
