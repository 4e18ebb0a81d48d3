// INetSession: one HTTP request over the network layer's asynchronous interface, each stage
// waited for with its own time-out and cancel event. Configured and started by its user on one
// thread; a synchronous request runs on the caller's thread, RequestAsync on a thread of its own
// that posts the completion or error callback to the UI thread through TaskService. The status
// callback runs on the network layer's threads and only stores handles and signals events. A
// named session takes itself out of HttpNetworkService's registry after its callback.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzIHttpNetworkService.h"
#include "core_library/YzITaskService.h"
#include "platform/com/object.h"
#include "platform/kernel.h"
#include "platform/net.h"

// Owns one network handle; takes one only while empty, closes it when released.
class InternetHandleHolder {
 public:
  InternetHandleHolder() = default;
  ~InternetHandleHolder() { Release(); }
  InternetHandleHolder(const InternetHandleHolder&) = delete;
  InternetHandleHolder& operator=(const InternetHandleHolder&) = delete;

  // Any thread. False when a handle is held already (the new one is left to its owner).
  bool Accept(HINTERNET handle) {
    HINTERNET empty = nullptr;
    return handle && handle_.compare_exchange_strong(empty, handle);
  }
  HINTERNET Get() const { return handle_.load(); }
  void Release() {
    if (HINTERNET handle = handle_.exchange(nullptr)) InternetCloseHandle(handle);
  }

 private:
  std::atomic<HINTERNET> handle_{nullptr};
};

struct HttpRequestRecord;

class INetSession final : public tw::ComObject<INetSession, YzIHttpSession> {
 public:
  // An idle session; `name` is empty for a session nobody shares. Null when the events cannot
  // be made.
  static ComPtr<INetSession> Create(const std::u16string& name);

  STDMETHODIMP SetUserAgent(LPCWSTR userAgent) override;
  STDMETHODIMP SetTimeouts(INT requestHandleWait, INT connect, INT send, INT receive) override;
  STDMETHODIMP SetErrorCallback(YzITask* callback) override;
  STDMETHODIMP SetRequestHeaders(YzIStringDictionary* headers) override;
  STDMETHODIMP SetFormData(YzIStringDictionary* form) override;
  STDMETHODIMP Request(LPCWSTR url, LPCWSTR verb, YzITask* completion) override;
  STDMETHODIMP Send(LPCWSTR url, LPCWSTR verb) override;
  STDMETHODIMP Receive(YzITask* completion) override;
  STDMETHODIMP RequestAsync(LPCWSTR url, LPCWSTR verb, YzITask* completion) override;
  STDMETHODIMP GetStatusCode(YzIString** status) override;
  STDMETHODIMP GetContentType(YzIString** contentType) override;
  STDMETHODIMP GetResponseBody(YzIMemory** body) override;
  STDMETHODIMP GetResponseHeader(LPCWSTR name, YzIString** value) override;
  STDMETHODIMP GetLastModified(YzIString** value) override;
  STDMETHODIMP Cancel() override;
  STDMETHODIMP SetReceiveLimit(ULONG maxBytes) override;

  // The form body of a form dictionary: keys and values as form-encoded UTF-8, joined by "&".
  static std::string BuildFormBody(YzIStringDictionary* form);

 private:
  friend ComObject;
  // A manual-reset completion event and an auto-reset cancel event of one waiting stage.
  struct EventPair {
    HANDLE complete = nullptr;
    HANDLE cancel = nullptr;
  };
  enum Stage { kIdle = 0, kConnecting = 1, kRequesting = 2 };

  explicit INetSession(std::u16string name);
  ~INetSession() override;

  std::unique_ptr<HttpRequestRecord> MakeRecord(LPCWSTR url, LPCWSTR verb, bool async);
  bool Perform(const HttpRequestRecord& record);
  bool ReadBody(bool ie8OrLater);
  // Waits for the pair's completion up to the time-out; false when it timed out, was cancelled
  // or the network layer reported a failure.
  bool WaitStage(EventPair& pair, DWORD timeoutMillis);
  void ApplyTimeouts(HINTERNET handle) const;
  void ReleaseHandles();
  void CompletionPath();
  void ErrorPath();
  void Unregister();
  static void StatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID information,
                                      DWORD informationLength);
  void OnStatus(DWORD status, LPVOID information, DWORD informationLength);

  const std::u16string name_;
  DWORD_PTR context_ = 0;  // the key under which the status callback finds this session
  EventPair connection_;
  EventPair requestHandle_;
  EventPair completion_;
  ComPtr<YzITask> completionCallback_;
  ComPtr<YzITask> errorCallback_;
  ComPtr<YzIMemory> body_;
  ComPtr<YzIString> statusCode_;
  ComPtr<YzIString> contentType_;
  InternetHandleHolder internet_;
  InternetHandleHolder connect_;
  InternetHandleHolder request_;
  ComPtr<YzIStringDictionary> headers_;
  ComPtr<YzIStringDictionary> form_;
  std::u16string userAgent_;
  bool timeoutsOn_ = true;
  DWORD requestHandleWait_ = 30000;
  DWORD connectTimeout_ = 20000;
  DWORD sendTimeout_ = 20000;
  DWORD receiveTimeout_ = 20000;
  ULONG receiveLimit_ = 0;  // no limit
  std::atomic<int> stage_{kIdle};
  std::atomic<bool> endOfData_{false};
  std::atomic<DWORD> asyncError_{0};  // the error of the last completion the network layer reported
  std::atomic<bool> used_{false};
};
