// The account service client: each request goes out on a send thread of its own and comes back
// to the UI thread, through a hidden window, to OnResponse, once, in the order the requests
// finished. A request that gets no answer ends at its time-out; destroying the client cancels
// the transfers still running and waits for their threads within a bound, after which no
// OnResponse follows. Made, used and destroyed on the UI thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/RequestBody.h"
#include "api/VaultLinkApiData.h"
#include "framework/UtilityWindow.h"

// The texts of local error replies.
struct TLocalErrorTexts {
  std::u16string GetFile = u"ファイルの取得に失敗しました";
  std::u16string SizeOver = u"保存できるファイルサイズは 5MB までです";
  std::u16string Unknown = u"原因不明のエラーです";
};

// How long a request may wait for the service's next bytes (a 5 MB upload on a slow line
// included), and how long destruction waits for cancelled requests.
inline constexpr long kRequestTimeoutMillis = 120000;
inline constexpr unsigned kDetachThreadsMillis = 10000;

class TOmbrixPassAPISendThread;

class TOmbrixPassAPI : private TUtilityWindowHandler {
 public:
  using TResponseEvent = std::function<void(const IVaultLinkApiData& data)>;
  using TNotifyBeforeSendRequestEvent = std::function<void(TVaultLinkServiceType serviceType)>;

  explicit TOmbrixPassAPI(TLocalErrorTexts texts = {});
  ~TOmbrixPassAPI();
  TOmbrixPassAPI(const TOmbrixPassAPI&) = delete;
  TOmbrixPassAPI& operator=(const TOmbrixPassAPI&) = delete;

  // Starts the request and returns at once. The services of `serviceDefs` that the client
  // authenticates itself send their accounts with it.
  void Send(const IVaultLinkApiData& data, const TVaultLinkServiceDefList* serviceDefs);

  std::u16string UserName;
  std::u16string Password;  // protected
  TResponseEvent OnResponse;
  TNotifyBeforeSendRequestEvent OnNotifyBeforeSendRequest;

  // Before the first Send: the texts of local error replies in the user's language.
  void SetLocalErrorTexts(TLocalErrorTexts texts) { texts_ = std::move(texts); }
  // Requests whose threads have not handed their reply back yet.
  int ActiveCount() const;

 private:
  friend class TOmbrixPassAPISendThread;

  LRESULT HandleUtilityMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void DeliverResponses();
  void ReapThreads();
  // Send threads.
  void QueueResponse(const IVaultLinkApiData& data);
  void NotifyBeforeSendRequest(TVaultLinkServiceType serviceType);
  void ThreadFinished(TOmbrixPassAPISendThread* thread);

  TLocalErrorTexts texts_;
  std::atomic<bool> terminating_{false};
  HWND windowHandle_ = nullptr;
  std::mutex responseListLock_;
  std::vector<IVaultLinkApiData> responseList_;
  mutable std::mutex threadsLock_;
  std::condition_variable threadFinished_;
  std::vector<std::unique_ptr<TOmbrixPassAPISendThread>> activeThreads_;
};
