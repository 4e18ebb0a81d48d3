// InternetSetOption and InternetQueryOption: time-outs per handle or for the process, the
// connection limits, the connected state and the handle's own values.
#include <cstring>
#include <mutex>

#include "net/InternetHandles.h"
#include "platform/utf16.h"

namespace tw::net {

// The reference comes without protection: callers take the structure's own lock around each
// access. The object is never destroyed, so it outlasts threads that run until process exit.
ProcessOptions& Options() {
  static ProcessOptions* options = new ProcessOptions;
  return *options;
}

namespace {

// The pointer leads into the structure passed in, so the lock guarding that structure must be held
// until the caller is done with it. Callers dereference the result unchecked and may therefore
// pass only the five time-out options. The DATA options share a slot with their plain
// counterparts: setting one changes what the other reports.
DWORD* TimeoutSlot(Timeouts& timeouts, DWORD option) {
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: return &timeouts.connect;
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT: return &timeouts.send;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: return &timeouts.receive;
    default: return nullptr;
  }
}

}  // namespace
}  // namespace tw::net

using namespace tw::net;

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength) {
  std::shared_ptr<InternetObject> object;
  // No handle means the process-wide values. A handle that is given but unknown is refused before
  // the option is looked at.
  if (handle) {
    object = LookupInternetHandle(handle);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  // Sets the error itself, so callers just return FALSE. A longer buffer is accepted and its first
  // bytes are used; memcpy asks no alignment of the caller's pointer.
  auto readDword = [&](DWORD* out) {
    if (!buffer || bufferLength < sizeof(DWORD)) {
      SetLastError(ERROR_INTERNET_BAD_OPTION_LENGTH);
      return false;
    }
    std::memcpy(out, buffer, sizeof(DWORD));
    return true;
  };
  DWORD value = 0;
  if (option == INTERNET_OPTION_PROXY) {
    // Only an internet handle takes a proxy. The error tells the two refusals apart: no handle at
    // all, or a handle of another kind.
    if (!object || object->kind != HandleKind::kInternet) {
      SetLastError(object ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INTERNET_OPTION_NOT_SETTABLE);
      return FALSE;
    }
    if (!buffer || bufferLength < sizeof(INTERNET_PROXY_INFO)) {
      SetLastError(ERROR_INTERNET_BAD_OPTION_LENGTH);
      return FALSE;
    }
    INTERNET_PROXY_INFO info{};
    std::memcpy(&info, buffer, sizeof info);
    // Called without holding the object's lock, which is a plain std::mutex and cannot be taken
    // twice by one thread.
    SetHandleProxy(*object, info);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: {
      if (!readDword(&value)) return FALSE;
      // A handle's time-outs are its own. MakeChild copies them when a child is created, so
      // setting a receive time-out of 5000 on a connection reaches the requests opened from it
      // later, while those already open keep theirs.
      if (object) {
        std::lock_guard<std::mutex> guard(object->lock);
        *TimeoutSlot(object->timeouts, option) = value;
      } else {
        std::lock_guard<std::mutex> guard(Options().lock);
        *TimeoutSlot(Options().timeouts, option) = value;
      }
      break;
    }
    case INTERNET_OPTION_CONNECT_RETRIES:
    case INTERNET_OPTION_CONNECT_BACKOFF:
      // One connection attempt per address is what libcurl makes; the values are accepted.
      if (!readDword(&value)) return FALSE;
      break;
    // A context of 0 also silences the handle, because NotifyStatus reports nothing without one.
    // NotifyStatus reads the context under the same lock, so it sees either the old value or the
    // new one.
    case INTERNET_OPTION_CONTEXT_VALUE: {
      if (!object || !buffer || bufferLength < sizeof(DWORD_PTR)) {
        SetLastError(object ? ERROR_INTERNET_BAD_OPTION_LENGTH : ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return FALSE;
      }
      std::lock_guard<std::mutex> guard(object->lock);
      std::memcpy(&object->context, buffer, sizeof(DWORD_PTR));
      break;
    }
    case INTERNET_OPTION_MAX_CONNS_PER_SERVER:
    case INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER: {
      if (!readDword(&value)) return FALSE;
      // These limits belong to the process, whether or not a handle was given.
      std::lock_guard<std::mutex> guard(Options().lock);
      (option == INTERNET_OPTION_MAX_CONNS_PER_SERVER ? Options().maxConnsPerServer : Options().maxConnsPer10Server) =
          value;
      break;
    }
    case INTERNET_OPTION_CONNECTED_STATE: {
      if (!buffer || bufferLength < sizeof(INTERNET_CONNECTED_INFO)) {
        SetLastError(ERROR_INTERNET_BAD_OPTION_LENGTH);
        return FALSE;
      }
      // Replaces the whole structure for the process; InternetQueryOptionW answers it back as it
      // was set.
      std::lock_guard<std::mutex> guard(Options().lock);
      std::memcpy(&Options().connected, buffer, sizeof(INTERNET_CONNECTED_INFO));
      break;
    }
    default: SetLastError(ERROR_INTERNET_INVALID_OPTION); return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength) {
  if (!bufferLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<InternetObject> object;
  if (handle) {
    object = LookupInternetHandle(handle);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  // The common end of the successful queries. A null buffer is a way to ask for the size: a
  // time-out query then fails with ERROR_INSUFFICIENT_BUFFER and a length of 4. The length is also
  // corrected on success, to the bytes written.
  auto answer = [&](const void* value, DWORD size) {
    if (!buffer || *bufferLength < size) {
      *bufferLength = size;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(buffer, value, size);
    *bufferLength = size;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  };
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: {
      DWORD value;
      // The value is copied under the lock that guards it and answered after the lock is released,
      // so the caller's memory is not touched while it is held. The queries below do the same.
      if (object) {
        std::lock_guard<std::mutex> guard(object->lock);
        value = *TimeoutSlot(object->timeouts, option);
      } else {
        std::lock_guard<std::mutex> guard(Options().lock);
        value = *TimeoutSlot(Options().timeouts, option);
      }
      return answer(&value, sizeof value);
    }
    case INTERNET_OPTION_HANDLE_TYPE: {
      // Leaves the switch for the shared error at the end, which picks the code by whether there
      // was a handle.
      if (!object) break;
      const DWORD type = object->kind == HandleKind::kInternet  ? INTERNET_HANDLE_TYPE_INTERNET
                         : object->kind == HandleKind::kConnect ? INTERNET_HANDLE_TYPE_CONNECT_HTTP
                                                                : INTERNET_HANDLE_TYPE_HTTP_REQUEST;
      return answer(&type, sizeof type);
    }
    case INTERNET_OPTION_CONTEXT_VALUE: {
      if (!object) break;
      DWORD_PTR context;
      {
        std::lock_guard<std::mutex> guard(object->lock);
        context = object->context;
      }
      return answer(&context, sizeof context);
    }
    case INTERNET_OPTION_MAX_CONNS_PER_SERVER:
    case INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER: {
      DWORD value;
      {
        std::lock_guard<std::mutex> guard(Options().lock);
        value = option == INTERNET_OPTION_MAX_CONNS_PER_SERVER ? Options().maxConnsPerServer
                                                               : Options().maxConnsPer10Server;
      }
      return answer(&value, sizeof value);
    }
    case INTERNET_OPTION_URL: {
      // A request's address as answered: after the redirects it followed, once its headers came.
      if (!object || !object->transfer) break;
      std::u16string url;
      {
        // The address belongs to the transfer and is guarded by the transfer's lock, not by the
        // object's.
        std::lock_guard<std::mutex> guard(object->transfer->lock);
        url = tw::Utf8ToUtf16(object->transfer->effectiveUrl);
      }
      // The size is in bytes and includes the terminator, on success too: an address of 10
      // characters answers (10 + 1) * 2 = 22.
      return answer(url.c_str(), DWORD((url.size() + 1) * sizeof(char16_t)));
    }
    case INTERNET_OPTION_CONNECTED_STATE: {
      INTERNET_CONNECTED_INFO info;
      {
        std::lock_guard<std::mutex> guard(Options().lock);
        info = Options().connected;
      }
      return answer(&info, sizeof info);
    }
    default: break;
  }
  // Reached by each `break` above. With a handle, the option is unknown or does not apply to that
  // object, such as the address of a connection. Without one, even an unknown option is reported
  // as a wrong handle type.
  SetLastError(object ? ERROR_INTERNET_INVALID_OPTION : ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  return FALSE;
}
