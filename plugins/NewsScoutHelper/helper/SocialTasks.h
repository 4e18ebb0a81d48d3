// The social timelines of the site-updates page. Service 1 authorises with three-legged OAuth
// 1.0a and reads its home timeline with signed requests; service 2 takes a user token from the
// fragment of a redirect in the sign-in dialog and reads its home feed through its Graph API.
// Links that other users shared become entry objects. The authorisation tasks run on the UI
// thread (their dialogs are modal there); the timeline tasks run on pool threads, and service 2's
// renews an expired token through a silent dialog on the UI thread while the pool thread waits.
#pragma once

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core_library/RefHolder.h"
#include "framework/Json.h"
#include "helper/TaskThreadMgr.h"
#include "platform/base.h"

class IServiceCoreWrap;

// Where the services are and who the program is to them: settings, all empty by default (no
// host or credential ships). A host may carry ":port".
struct TSocialSettings {
  std::u16string service1Host, service1CallbackUrl, service1ConsumerKey, service1ConsumerSecret;
  std::u16string service2WebHost, service2ApiHost, service2AppId, service2AppSecret;
  bool Service1Complete() const;
  bool Service2Complete() const;
};
TSocialSettings ReadSocialSettings(IServiceCoreWrap* wrap);

// Suspends (false) and resumes (true) the core's input handling around a visible dialog.
using TInputEnabler = std::function<void(bool enabled)>;

// --- service 1 ---

// The signed home-timeline request: its address with the query and its Authorization value.
struct TTwitterTimelineRequest {
  std::u16string url, authorization;
};
TTwitterTimelineRequest BuildTwitterTimelineRequest(const TSocialSettings& settings, const std::u16string& accessToken,
                                                    const std::u16string& tokenSecret, const std::u16string& sinceId,
                                                    int count, const std::u16string& nonce,
                                                    const std::u16string& timestamp);

// One post as an entry; null for the user's own posts and for posts without a link.
ComPtr<IJSONObject> TweetToEntry(IJSONObject* tweet, const std::u16string& ownUserId);
// The posts of a reply as entries, in feed order; false for a reply that is no array (with the
// parser's message for one that does not parse) and for a token without its user id.
bool ParseTwitterTimeline(const std::u16string& reply, const std::u16string& accessToken, IJSONArray* entries,
                          std::u16string& errorMessage);

class TAuthTwitterTask final : public TThreadTask {
 public:
  TAuthTwitterTask(HWND dialogParent, std::u16string dialogCaption, TSocialSettings settings,
                   TInputEnabler inputEnabler);
  bool ExecuteTask() override;
  std::u16string AccessToken, TokenSecret;

 private:
  HWND dialogParent_;
  std::u16string dialogCaption_;
  TSocialSettings settings_;
  TInputEnabler inputEnabler_;
};

class TTwitterTimelineTask final : public TThreadTask {
 public:
  TTwitterTimelineTask(std::u16string accessToken, std::u16string accessTokenSecret, int count, std::u16string sinceId,
                       TSocialSettings settings);
  bool ExecuteTask() override;
  std::u16string Response, ErrorMessage;
  int ErrorCode = 0, StatusCode = 0;
  bool AuthError = false;
  ComPtr<IJSONArray> Entries;

 private:
  std::u16string accessToken_, accessTokenSecret_, sinceId_;
  int count_;
  TSocialSettings settings_;
};

// --- service 2 ---

enum TFBAccessScope { apDefault = 0, apPublishActions = 1, apManagePages = 2, apReadStream = 3 };
using TFBAccessScopeSet = BYTE;  // bit (1 << scope)
inline constexpr TFBAccessScopeSet ScopeSet(TFBAccessScope scope) { return TFBAccessScopeSet(1u << scope); }
std::u16string FacebookScopeNames(TFBAccessScopeSet scope);

class EFacebookException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  EFacebookException(const std::u16string& type, const std::u16string& message);
};
class EFacebookOAuthException : public EFacebookException {
 public:
  using EFacebookException::EFacebookException;
};
class EFacebookRequestException : public EFacebookException {
 public:
  using EFacebookException::EFacebookException;
};

// The token in the fragment of the redirect: the address before "#" equals the redirect address;
// the first "access_token" piece, as written. False when there is none.
bool ParseFacebookTokenFragment(const std::u16string& address, const std::u16string& redirect, std::u16string& token);

// The client's settings and state, read and written from the pool thread and the UI thread.
class TFacebookClientParams {
 public:
  TFBAccessScopeSet CurrentAccessScope() const;
  void SetCurrentAccessScope(TFBAccessScopeSet scope);
  std::u16string CurrentAccessToken() const;
  void SetCurrentAccessToken(const std::u16string& token);
  std::u16string AppId, AppSecret;  // set once, before the client is shared
  HWND DialogParent = nullptr;
  bool SuppressAuthDialog = false;

 private:
  mutable std::mutex lock_;
  TFBAccessScopeSet currentAccessScope_ = 0;  // under lock_
  std::u16string currentAccessToken_;         // under lock_
};

class TFacebookClient {
 public:
  TFacebookClient(const TSocialSettings& settings, std::u16string initialAccessToken, TFBAccessScopeSet initialScope,
                  HWND dialogParent, bool suppressAuthDialog, std::u16string dialogCaption);
  // The current token, signing in when needed (silently first, then visibly unless suppressed).
  std::u16string ManualLogin();
  // The home feed's reply; Graph errors raise.
  std::u16string GetTimeline(const std::u16string& since, int limit);
  TFacebookClientParams& Params() { return params_; }
  std::u16string RedirectUrl() const;
  std::u16string LoginUrl(TFBAccessScopeSet scope) const;
  std::function<void()> OnAccessTokenChanged, OnBeforeExecuteOAuthDialog, OnAfterExecuteOAuthDialog;
  int Facebook_ErrorCode = 0;
  std::u16string Facebook_ErrorMess;

 private:
  std::u16string GetAccessToken(TFBAccessScopeSet scope);
  std::u16string Login(TFBAccessScopeSet scope);
  bool ExecuteOAuthDialog(const std::u16string& address, bool silent, std::u16string& token);
  std::u16string BuildGraphUrl(const std::u16string& edge, const std::vector<std::pair<std::u16string, std::u16string>>& parameters,
                               TFBAccessScopeSet scope);
  std::u16string HttpRequest(const std::u16string& address);
  std::u16string Request(const std::u16string& edge,
                         const std::vector<std::pair<std::u16string, std::u16string>>& parameters,
                         TFBAccessScopeSet scope);

  TFacebookClientParams params_;
  std::u16string webHost_, apiHost_, dialogCaption_;
};

// The link posts of a feed reply as entries, in feed order; false without a "data" array.
bool FacebookFeedToEntries(const std::u16string& reply, const std::u16string& apiHost, IJSONArray* entries);

class TAuthFacebookTask final : public TThreadTask {
 public:
  TAuthFacebookTask(TSocialSettings settings, HWND dialogParent, std::u16string dialogCaption, bool refreshToken,
                    TInputEnabler inputEnabler);
  bool ExecuteTask() override;
  std::u16string AccessToken;
  const bool RefreshToken;

 private:
  TSocialSettings settings_;
  HWND dialogParent_;
  std::u16string dialogCaption_;
  TInputEnabler inputEnabler_;
};

class TFacebookTimelineTask final : public TThreadTask {
 public:
  TFacebookTimelineTask(std::u16string accessToken, std::u16string since, int limit, std::u16string dialogCaption,
                        TSocialSettings settings);
  bool ExecuteTask() override;
  std::u16string AccessToken, ErrorMsg;
  ComPtr<IJSONArray> EntryList;
  bool AuthError = false, TokenUpdated = false;

 private:
  std::u16string since_, dialogCaption_;
  int limit_;
  TSocialSettings settings_;
};

// An entry array as the done events carry it.
std::u16string SocialEntriesToJson(IJSONArray* entries);
