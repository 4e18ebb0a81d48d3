// The account side's tests: the bookmark store's services with the account service stand-in
// on HTTPS, trusted through TARNWICK_TEST_TRUST_ANCHOR and reached through
// TARNWICK_TEST_ACCOUNT_SERVICE, and waits for a background sync to end. Test thread only.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <thread>
#include <cstdlib>
#include <mutex>

#include "AccountServiceStandIn.h"
#include "BookmarkTestSupport.h"
#include "core_library/StringEncoding.h"
#include "platform/kernel.h"
#include "platform/testing/Wait.h"

namespace bookmark_testing {

using tw::standins::AccountServiceStandIn;

inline constexpr char kUser[] = "tarnwick_user";
inline constexpr char kPassword[] = "pa ss@ワード";
inline constexpr char16_t kUserW[] = u"tarnwick_user";
inline constexpr char16_t kPasswordW[] = u"pa ss@ワード";

inline constexpr char kLocalStore[] = R"({"Items":{"{B0000000-0000-0000-0000-000000000001}":{"type":"item","name":"kept","uri":"https://kept.example/"}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":["{B0000000-0000-0000-0000-000000000001}"]}]}})";
inline constexpr char16_t kLocalId[] = u"{B0000000-0000-0000-0000-000000000001}";
inline constexpr char16_t kServerId[] = u"{C0000000-0000-0000-0000-000000000002}";
// The account's document as a client wrote it: the profile's bookmark is not in it, and it holds
// kServerId ("https://account.example/") in the unclassified folder.
inline std::string ServerStore() { return DataFile("account_document.json"); }

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
  ~ScopedEnvironment() { unsetenv(name_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
};

// Holds requests to one path until opened, so that a test can act while the sync waits.
class RequestGate {
 public:
  void Hold(AccountServiceStandIn& service, const std::string& path) {
    service.SetBeforeAnswer([this, path](const std::string& asked) {
      if (asked != path) return;
      std::unique_lock<std::mutex> guard(lock_);
      reached_ = true;
      changed_.notify_all();
      changed_.wait(guard, [this] { return open_; });
    });
  }
  bool Reached() {
    std::lock_guard<std::mutex> guard(lock_);
    return reached_;
  }
  void Open() {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool open_ = false;
};

class AccountFixture : public StoreFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    anchorPath = (fs::path(tw::testing::CurrentTestRoot()) / "anchor.pem").string();
    WriteBytes(anchorPath, service.CertificatePem());
    ::chmod(anchorPath.c_str(), 0644);
    anchor = std::make_unique<ScopedEnvironment>("TARNWICK_TEST_TRUST_ANCHOR", anchorPath);
    host = std::make_unique<ScopedEnvironment>("TARNWICK_TEST_ACCOUNT_SERVICE", service.HostPort());
    service.SetAccount(kUser, kPassword);
    service.SetDocument(ServerStore(), "hash-0");
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) -> HRESULT {
      ComPtr<YzIStringDictionary> parameters;
      event->GetParameters(parameters.Put());
      ComPtr<YzIString> result;
      parameters->GetValue(u"result", result.Put());
      passSyncs.push_back(GetStdStringFromInterface(result.Get(), u""));
      return S_OK;
    }));
    events->AddEventListener(u"BookmarkManagerV3.PassSync", listener.Get(), true);
  }
  void TearDown() override { service.Stop(); }

  // The store as a profile has it after its last sync with an empty account: the base is the
  // empty store.
  void StartStore(const std::string& main = kLocalStore) {
    WriteBytes(client / "favorite3.json", main);
    WriteBytes(client / "favorite3_base.json", Written(*TreeOf("{}")));
    Start();
    Fire(u"Client.Initialize");
  }
  void SignIn() {
    properties.values[u"client.BookmarkV3-Pass3UserName"] = kUserW;
    properties.values[u"client.BookmarkV3-Pass3Pass"] = ProtectTextToBase64(kPasswordW);
    properties.values[u"client.OmbrixPass-UseOmbrixBookmark"] = u"true";
  }
  // The "result" of the next "BookmarkManagerV3.PassSync"; "<none>" when none came.
  std::u16string WaitForPassSync() {
    const std::size_t before = passSyncs.size();
    const bool came = tw::testing::WaitUntil([&] {
      clock.Advance(10);
      Pump();
      return passSyncs.size() > before;
    });
    return came ? passSyncs.back() : u"<none>";
  }
  std::u16string Setting(const char16_t* key) { return properties.values[key]; }
  // Runs `call` on a thread of the test's while the test clock, which the transport's time-outs
  // run on, moves on once the service holds a request to `path`, up to `until`.
  void RunWhileTheClockMoves(const std::string& path, ULONGLONG until, const std::function<void()>& call) {
    std::atomic<bool> reached{false}, done{false};
    service.SetBeforeAnswer([&](const std::string& asked) {
      if (asked == path) reached = true;
    });
    std::thread caller([&] {
      call();
      done = true;
    });
    EXPECT_TRUE(tw::testing::WaitUntil([&] {
      if (reached && GetTickCount64() <= until) clock.Advance(10);
      return done.load();
    }));
    caller.join();
    service.SetBeforeAnswer(nullptr);
  }

  AccountServiceStandIn service;
  std::string anchorPath;
  std::unique_ptr<ScopedEnvironment> anchor, host;
  std::vector<std::u16string> passSyncs;
};

}  // namespace bookmark_testing
