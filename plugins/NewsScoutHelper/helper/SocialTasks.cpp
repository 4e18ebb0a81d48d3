#include "helper/SocialTasks.h"

#include <map>
#include <vector>

#include "framework/ServiceCoreWrap.h"
#include "framework/WebUtilities.h"
#include "helper/OAuthDialog.h"
#include "helper/OAuthUtils.h"
#include "helper/SiteUpdatesUtils.h"
#include "platform/com.h"
#include "platform/net/xmlhttp.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kService1Host[] = u"client.NewsScoutHelper-Service1Host";
constexpr char16_t kService1CallbackUrl[] = u"client.NewsScoutHelper-Service1CallbackUrl";
constexpr char16_t kService1ConsumerKey[] = u"client.NewsScoutHelper-Service1ConsumerKey";
constexpr char16_t kService1ConsumerSecret[] = u"client.NewsScoutHelper-Service1ConsumerSecret";
constexpr char16_t kService2WebHost[] = u"client.NewsScoutHelper-Service2WebHost";
constexpr char16_t kService2ApiHost[] = u"client.NewsScoutHelper-Service2ApiHost";
constexpr char16_t kService2AppId[] = u"client.NewsScoutHelper-Service2AppId";
constexpr char16_t kService2AppSecret[] = u"client.NewsScoutHelper-Service2AppSecret";

// The service-1 dialog's size at 96 DPI, and service 2's.
constexpr int kService1DialogWidth = 640, kService1DialogHeight = 480;
constexpr int kService2DialogWidth = 480, kService2DialogHeight = 380;

std::u16string TextMember(IJSONObject* object, const std::u16string& name) {
  ComPtr<IJSONValue> value;
  if (!object || !object->TryGetValue(name, value) || !value || value->IsObject() || value->IsArray() || value->IsNull())
    return {};
  return value->ValueText();
}

ComPtr<IJSONObject> ObjectMember(IJSONObject* object, const std::u16string& name) {
  ComPtr<IJSONValue> value;
  return object && object->TryGetValue(name, value) && value ? value->QueryObject() : ComPtr<IJSONObject>();
}

ComPtr<IJSONArray> ArrayMember(IJSONObject* object, const std::u16string& name) {
  ComPtr<IJSONValue> value;
  return object && object->TryGetValue(name, value) && value ? value->QueryArray() : ComPtr<IJSONArray>();
}

ComPtr<IJSONValue> ParseOrNull(const std::u16string& text, std::u16string* errorMessage = nullptr) {
  std::u16string message;
  ComPtr<IJSONValue> value;
  try {
    value = TJSONParser::ParseJSONText(text, message);
  } catch (const std::exception& e) {
    message = tw::Utf8ToUtf16(e.what());
  }
  if (errorMessage) *errorMessage = message;
  return value;
}

// Written with "/" and ":" always: the core reads entry dates only in that form and drops the rest.
void SetEntryDates(IJSONObject* entry, const std::u16string& date) {
  const double gmt = ParseHttpDateTime(date);
  entry->SetString(u"parsed_date_gmt", FormatFeedDateTime(gmt));
  entry->SetString(u"parsed_date_local", FormatFeedDateTime(gmt + GetLocalUtcOffsetHours() / 24.0));
}

struct XmlHttpReply {
  LONG status = 0;
  std::u16string text;
};

// A synchronous GET with the system's XML HTTP object; a failed transfer raises.
XmlHttpReply XmlHttpGet(const std::u16string& url, const std::vector<std::pair<std::u16string, std::u16string>>& headers) {
  ComPtr<IXMLHTTPRequest> request;
  if (FAILED(CoCreateInstance(CLSID_XMLHTTP, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IXMLHTTPRequest),
                              request.PutVoid())) ||
      !request)
    throw std::runtime_error("The XML HTTP object cannot be made.");
  const auto bstr = [](const std::u16string& text) { return SysAllocStringLen(text.data(), UINT(text.size())); };
  BSTR method = bstr(u"GET"), address = bstr(url);
  VARIANT async, user, password;
  VariantInit(&async);
  async.vt = VT_BOOL;
  async.boolVal = VARIANT_FALSE;
  VariantInit(&user);
  user.vt = VT_BSTR;
  user.bstrVal = bstr(u"");
  VariantInit(&password);
  password.vt = VT_BSTR;
  password.bstrVal = bstr(u"");
  HRESULT hr = request->open(method, address, async, user, password);
  SysFreeString(method);
  SysFreeString(address);
  VariantClear(&user);
  VariantClear(&password);
  if (FAILED(hr)) throw std::runtime_error("The request cannot be opened.");
  for (const auto& [name, value] : headers) {
    BSTR n = bstr(name), v = bstr(value);
    request->setRequestHeader(n, v);
    SysFreeString(n);
    SysFreeString(v);
  }
  VARIANT none;
  VariantInit(&none);
  if (FAILED(request->send(none))) throw std::runtime_error("The request failed.");
  XmlHttpReply reply;
  request->get_status(&reply.status);
  BSTR text = nullptr;
  if (SUCCEEDED(request->get_responseText(&text)) && text) reply.text.assign(text, SysStringLen(text));
  SysFreeString(text);
  return reply;
}

// COM for the calling thread for the length of a request (a pool worker may have it already).
class ApartmentScope {
 public:
  ApartmentScope() : started_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ApartmentScope() {
    if (started_) CoUninitialize();
  }

 private:
  bool started_;
};

}  // namespace

bool TSocialSettings::Service1Complete() const {
  return !service1Host.empty() && !service1CallbackUrl.empty() && !service1ConsumerKey.empty() &&
         !service1ConsumerSecret.empty();
}

bool TSocialSettings::Service2Complete() const {
  return !service2WebHost.empty() && !service2ApiHost.empty() && !service2AppId.empty() && !service2AppSecret.empty();
}

TSocialSettings ReadSocialSettings(IServiceCoreWrap* wrap) {
  TSocialSettings settings;
  if (!wrap) return settings;
  const auto read = [wrap](const char16_t* key) { return wrap->GetProperty(key, u""); };
  settings.service1Host = read(kService1Host);
  settings.service1CallbackUrl = read(kService1CallbackUrl);
  settings.service1ConsumerKey = read(kService1ConsumerKey);
  settings.service1ConsumerSecret = read(kService1ConsumerSecret);
  settings.service2WebHost = read(kService2WebHost);
  settings.service2ApiHost = read(kService2ApiHost);
  settings.service2AppId = read(kService2AppId);
  settings.service2AppSecret = read(kService2AppSecret);
  return settings;
}

std::u16string SocialEntriesToJson(IJSONArray* entries) {
  ComPtr<IJSONArray> none;
  if (!entries) none = TJSONArrayFactory::CreateValue();
  TJSONCreateTextOption option;
  option.IndentString = u"\t";
  option.LineBreak = u"\n";
  option.SpaceAfterNameSeparator = false;
  option.EscapeUnicodeChar = true;
  option.PackEmptyArray = true;
  option.PackOneFieldObject = true;
  option.TruncateTrailingWhiteSpaces = true;
  return (entries ? entries : none.Get())->CreateJSONText(option);
}

// --- service 1 ---

TTwitterTimelineRequest BuildTwitterTimelineRequest(const TSocialSettings& settings, const std::u16string& accessToken,
                                                    const std::u16string& tokenSecret, const std::u16string& sinceId,
                                                    int count, const std::u16string& nonce,
                                                    const std::u16string& timestamp) {
  const std::u16string countText = tw::WideFormat(u"%d", count);
  std::vector<std::u16string> query;
  if (!sinceId.empty()) query.push_back(u"since_id=" + OAuthPercentEncode(sinceId));
  query.push_back(u"count=" + OAuthPercentEncode(countText));
  query.push_back(u"include_entities=true");
  const std::u16string address = u"https://" + settings.service1Host + u"/1.1/statuses/home_timeline.json";
  std::vector<std::u16string> lines = query;
  lines.push_back(u"oauth_consumer_key=" + OAuthPercentEncode(settings.service1ConsumerKey));
  lines.push_back(u"oauth_nonce=" + nonce);
  lines.push_back(u"oauth_signature_method=HMAC-SHA1");
  lines.push_back(u"oauth_timestamp=" + timestamp);
  lines.push_back(u"oauth_token=" + OAuthPercentEncode(accessToken));
  lines.push_back(u"oauth_version=1.0");
  OAuthSign(lines, u"GET", address, settings.service1ConsumerSecret, tokenSecret);
  TTwitterTimelineRequest request;
  request.authorization = OAuthAuthorizationValue(lines);
  request.url = address + u"?";
  for (std::size_t i = 0; i < query.size(); ++i) request.url += (i ? u"&" : u"") + query[i];
  return request;
}

ComPtr<IJSONObject> TweetToEntry(IJSONObject* tweet, const std::u16string& ownUserId) {
  ComPtr<IJSONObject> user = ObjectMember(tweet, u"user");
  if (!user || tw::WideCompareNoCase(TextMember(user.Get(), u"id_str"), ownUserId) == 0) return nullptr;
  ComPtr<IJSONObject> entities = ObjectMember(tweet, u"entities");
  ComPtr<IJSONArray> urls = ArrayMember(entities.Get(), u"urls");
  std::u16string link;
  if (urls && urls->Count() > 0) {
    ComPtr<IJSONValue> first = urls->GetItem(0);
    link = TextMember(first ? first->QueryObject().Get() : nullptr, u"expanded_url");
  }
  if (link.empty()) return nullptr;
  ComPtr<IJSONObject> entry = TJSONObjectFactory::CreateValue();
  entry->SetString(u"tweet_id", TextMember(tweet, u"id_str"));
  entry->SetString(u"userid", TextMember(user.Get(), u"id_str"));
  entry->SetString(u"username", TextMember(user.Get(), u"name"));
  entry->SetString(u"url", link);
  entry->SetString(u"text", TextMember(tweet, u"text"));
  const std::u16string date = TextMember(tweet, u"created_at");
  entry->SetString(u"date", date);
  SetEntryDates(entry.Get(), date);
  entry->SetString(u"iconimageurl", TextMember(user.Get(), u"profile_image_url"));
  ComPtr<IJSONObject> retweeted = ObjectMember(tweet, u"retweeted_status");
  entry->SetBool(u"retweeted", bool(retweeted));
  if (ComPtr<IJSONObject> author = ObjectMember(retweeted.Get(), u"user")) {
    entry->SetString(u"retweeted_username", TextMember(author.Get(), u"name"));
    entry->SetString(u"retweeted_userid", TextMember(author.Get(), u"id_str"));
    entry->SetString(u"retweeted_iconimageurl", TextMember(author.Get(), u"profile_image_url"));
  }
  return entry;
}

bool ParseTwitterTimeline(const std::u16string& reply, const std::u16string& accessToken, IJSONArray* entries,
                          std::u16string& errorMessage) {
  try {
    const std::size_t dash = accessToken.find(u'-');
    if (dash == std::u16string::npos || dash == 0) return false;
    const std::u16string ownUserId = accessToken.substr(0, dash);
    std::u16string message;
    ComPtr<IJSONValue> root = ParseOrNull(reply, &message);
    if (!root) {
      errorMessage = message;
      return false;
    }
    ComPtr<IJSONArray> tweets = root->QueryArray();
    if (!tweets) return false;
    for (int i = 0; i < tweets->Count(); ++i) {
      ComPtr<IJSONValue> item = tweets->GetItem(i);
      ComPtr<IJSONObject> tweet = item ? item->QueryObject() : nullptr;
      if (!tweet) continue;
      if (ComPtr<IJSONObject> entry = TweetToEntry(tweet.Get(), ownUserId)) entries->Add(entry.Get());
    }
    return true;
  } catch (const std::exception& e) {
    errorMessage = tw::Utf8ToUtf16(e.what());
    return false;
  }
}

TAuthTwitterTask::TAuthTwitterTask(HWND dialogParent, std::u16string dialogCaption, TSocialSettings settings,
                                   TInputEnabler inputEnabler)
    : dialogParent_(dialogParent),
      dialogCaption_(std::move(dialogCaption)),
      settings_(std::move(settings)),
      inputEnabler_(std::move(inputEnabler)) {}

bool TAuthTwitterTask::ExecuteTask() {
  AccessToken.clear();
  TokenSecret.clear();
  if (!settings_.Service1Complete()) return false;
  const std::u16string api = u"https://" + settings_.service1Host;
  TOAuth1Authorization flow;
  flow.parent = dialogParent_;
  flow.dialogWidth = kService1DialogWidth;
  flow.dialogHeight = kService1DialogHeight;
  flow.dialogCaption = dialogCaption_;
  flow.useProxy = true;
  flow.consumerKey = settings_.service1ConsumerKey;
  flow.consumerSecret = settings_.service1ConsumerSecret;
  flow.requestTokenUrl = api + u"/oauth/request_token";
  flow.authorizeUrl = api + u"/oauth/authorize";
  flow.accessTokenUrl = api + u"/oauth/access_token";
  flow.callbackUrl = settings_.service1CallbackUrl;
  const std::u16string callback = settings_.service1CallbackUrl;
  flow.onToken = [callback](TOAuthDialogCommon&, const std::u16string& address, std::u16string& token,
                            std::u16string& secret) { ParseOAuthCallback(address, callback, token, secret); };
  flow.onLogout = [](TOAuthDialogCommon&, const std::u16string&, std::u16string&, std::u16string&) {};
  flow.beforeExecute = [this](TOAuthDialogCommon&) {
    if (inputEnabler_) inputEnabler_(false);
  };
  flow.afterExecute = [this](TOAuthDialogCommon&) {
    if (inputEnabler_) inputEnabler_(true);
  };
  std::u16string reply;
  return ExecuteOAuth1Authorization(flow, AccessToken, TokenSecret, reply);
}

TTwitterTimelineTask::TTwitterTimelineTask(std::u16string accessToken, std::u16string accessTokenSecret, int count,
                                           std::u16string sinceId, TSocialSettings settings)
    : Entries(TJSONArrayFactory::CreateValue()),
      accessToken_(std::move(accessToken)),
      accessTokenSecret_(std::move(accessTokenSecret)),
      sinceId_(std::move(sinceId)),
      count_(count),
      settings_(std::move(settings)) {}

bool TTwitterTimelineTask::ExecuteTask() {
  try {
    if (!settings_.Service1Complete()) {
      ErrorMessage = u"The service is not configured.";
      return false;
    }
    const TTwitterTimelineRequest request = BuildTwitterTimelineRequest(
        settings_, accessToken_, accessTokenSecret_, sinceId_, count_, OAuthNonce(), OAuthTimestamp());
    ApartmentScope apartment;
    const XmlHttpReply reply = XmlHttpGet(request.url, {{u"Authorization", request.authorization}});
    Response = reply.text;
    if (reply.status >= 200 && reply.status <= 299) {
      StatusCode = 0;
      ErrorMessage.clear();
      return ParseTwitterTimeline(Response, accessToken_, Entries.Get(), ErrorMessage);
    }
    StatusCode = int(reply.status);
    if (ComPtr<IJSONValue> root = ParseOrNull(Response))
      if (ComPtr<IJSONObject> object = root->QueryObject())
        if (ComPtr<IJSONArray> errors = ArrayMember(object.Get(), u"errors"); errors && errors->Count() > 0)
          if (ComPtr<IJSONValue> first = errors->GetItem(0); first && first->QueryObject()) {
            ErrorMessage = TextMember(first->QueryObject().Get(), u"message");
            ErrorCode = tw::WideToInt(TextMember(first->QueryObject().Get(), u"code").c_str());
          }
    if (StatusCode == 401) AuthError = true;
    return false;
  } catch (const std::exception& e) {
    ErrorMessage = tw::Utf8ToUtf16(e.what());
    return false;
  }
}

// --- service 2 ---

std::u16string FacebookScopeNames(TFBAccessScopeSet scope) {
  static constexpr std::pair<TFBAccessScope, const char16_t*> kNames[] = {
      {apPublishActions, u"publish_actions"}, {apManagePages, u"manage_pages"}, {apReadStream, u"read_stream"}};
  std::u16string names;
  for (const auto& [member, name] : kNames)
    if (scope & ScopeSet(member)) names += (names.empty() ? u"" : u",") + std::u16string(name);
  return names;
}

EFacebookException::EFacebookException(const std::u16string& type, const std::u16string& message)
    : std::runtime_error(tw::Utf16ToUtf8(u"Type: " + type + u"; Message: " + message)) {}

bool ParseFacebookTokenFragment(const std::u16string& address, const std::u16string& redirect, std::u16string& token) {
  token.clear();
  const std::size_t hash = address.find(u'#');
  if (hash == std::u16string::npos || address.compare(0, hash, redirect) != 0) return false;
  std::size_t start = hash + 1;
  while (start <= address.size()) {
    std::size_t end = address.find(u'&', start);
    if (end == std::u16string::npos) end = address.size();
    const std::u16string piece = address.substr(start, end - start);
    const std::size_t equals = piece.find(u'=');
    if (piece.substr(0, equals) == u"access_token") {
      token = equals == std::u16string::npos ? u"" : piece.substr(equals + 1);
      break;
    }
    start = end + 1;
  }
  return !token.empty();
}

TFBAccessScopeSet TFacebookClientParams::CurrentAccessScope() const {
  std::lock_guard<std::mutex> guard(lock_);
  return currentAccessScope_;
}

void TFacebookClientParams::SetCurrentAccessScope(TFBAccessScopeSet scope) {
  std::lock_guard<std::mutex> guard(lock_);
  currentAccessScope_ = scope;
}

std::u16string TFacebookClientParams::CurrentAccessToken() const {
  std::lock_guard<std::mutex> guard(lock_);
  return currentAccessToken_;
}

void TFacebookClientParams::SetCurrentAccessToken(const std::u16string& token) {
  std::lock_guard<std::mutex> guard(lock_);
  currentAccessToken_ = token;
}

TFacebookClient::TFacebookClient(const TSocialSettings& settings, std::u16string initialAccessToken,
                                 TFBAccessScopeSet initialScope, HWND dialogParent, bool suppressAuthDialog,
                                 std::u16string dialogCaption)
    : webHost_(settings.service2WebHost), apiHost_(settings.service2ApiHost), dialogCaption_(std::move(dialogCaption)) {
  params_.AppId = settings.service2AppId;
  params_.AppSecret = settings.service2AppSecret;
  params_.SetCurrentAccessToken(initialAccessToken);
  params_.SetCurrentAccessScope(initialScope);
  params_.DialogParent = dialogParent;
  params_.SuppressAuthDialog = suppressAuthDialog;
}

std::u16string TFacebookClient::RedirectUrl() const { return u"https://" + webHost_ + u"/connect/login_success.html"; }

std::u16string TFacebookClient::LoginUrl(TFBAccessScopeSet scope) const {
  std::u16string url = u"https://" + webHost_ + u"/dialog/oauth?client_id=" + params_.AppId + u"&redirect_uri=" +
                       RedirectUrl() + u"&display=popup&response_type=token";
  if (const std::u16string names = FacebookScopeNames(scope); !names.empty()) url += u"&scope=" + names;
  return url;
}

std::u16string TFacebookClient::GetAccessToken(TFBAccessScopeSet scope) {
  const std::u16string current = params_.CurrentAccessToken();
  const TFBAccessScopeSet currentScope = params_.CurrentAccessScope();
  if (!current.empty() && (currentScope & ~scope) == 0) return current;
  params_.SetCurrentAccessScope(scope);
  const std::u16string signedIn = Login(scope);
  if (!signedIn.empty() && signedIn != current) {
    params_.SetCurrentAccessToken(signedIn);
    if (OnAccessTokenChanged) OnAccessTokenChanged();
  }
  return params_.CurrentAccessToken();
}

std::u16string TFacebookClient::Login(TFBAccessScopeSet scope) {
  const std::u16string address = LoginUrl(scope);
  std::u16string token;
  if (ExecuteOAuthDialog(address, true, token)) return token;
  if (!params_.SuppressAuthDialog && ExecuteOAuthDialog(address, false, token)) return token;
  return {};
}

bool TFacebookClient::ExecuteOAuthDialog(const std::u16string& address, bool silent, std::u16string& token) {
  const std::u16string redirect = RedirectUrl();
  std::u16string secret;
  return ExecuteCommonOAuthDialog(
      params_.DialogParent, kService2DialogWidth, kService2DialogHeight, dialogCaption_, address, silent, token, secret,
      [redirect](TOAuthDialogCommon&, const std::u16string& reached, std::u16string& found, std::u16string&) {
        ParseFacebookTokenFragment(reached, redirect, found);
      },
      [this](TOAuthDialogCommon&) {
        if (OnBeforeExecuteOAuthDialog) OnBeforeExecuteOAuthDialog();
      },
      [this](TOAuthDialogCommon&) {
        if (OnAfterExecuteOAuthDialog) OnAfterExecuteOAuthDialog();
      });
}

std::u16string TFacebookClient::ManualLogin() {
  ApartmentScope apartment;
  return GetAccessToken(params_.CurrentAccessScope());
}

std::u16string TFacebookClient::BuildGraphUrl(const std::u16string& edge,
                                              const std::vector<std::pair<std::u16string, std::u16string>>& parameters,
                                              TFBAccessScopeSet scope) {
  const std::u16string token = GetAccessToken(scope);
  std::u16string url = u"https://" + apiHost_ + u"/me/" + edge + u"?access_token=" + token;
  const std::map<std::u16string, std::u16string> ordered(parameters.begin(), parameters.end());
  for (const auto& [name, value] : ordered)
    url += u"&" + tw::Utf8ToUtf16(UrlEncodeUtf8(tw::Utf16ToUtf8(name))) + u"=" +
           tw::Utf8ToUtf16(UrlEncodeUtf8(tw::Utf16ToUtf8(value)));
  return url;
}

std::u16string TFacebookClient::HttpRequest(const std::u16string& address) {
  const XmlHttpReply reply = XmlHttpGet(address, {});
  if (reply.status >= 200 && reply.status <= 299) return reply.text;
  ComPtr<IJSONValue> root = ParseOrNull(reply.text);
  ComPtr<IJSONObject> error = ObjectMember(root ? root->QueryObject().Get() : nullptr, u"error");
  const std::u16string message = TextMember(error.Get(), u"message"), type = TextMember(error.Get(), u"type");
  if (type == u"OAuthException") {
    Facebook_ErrorCode = 1;
    Facebook_ErrorMess.clear();
    throw EFacebookOAuthException(type, message);
  }
  if (message.empty() && type.empty()) {
    Facebook_ErrorCode = -1;
    Facebook_ErrorMess.clear();
    throw EFacebookRequestException(tw::Utf16ToUtf8(reply.text));
  }
  Facebook_ErrorCode = 2;
  Facebook_ErrorMess = u"Type: " + type + u"; Message: " + message;
  throw EFacebookRequestException(type, message);
}

std::u16string TFacebookClient::Request(const std::u16string& edge,
                                        const std::vector<std::pair<std::u16string, std::u16string>>& parameters,
                                        TFBAccessScopeSet scope) {
  try {
    return HttpRequest(BuildGraphUrl(edge, parameters, scope));
  } catch (const EFacebookOAuthException&) {
    params_.SetCurrentAccessToken(u"");
    params_.SetCurrentAccessScope(0);
    throw;
  }
}

std::u16string TFacebookClient::GetTimeline(const std::u16string& since, int limit) {
  std::vector<std::pair<std::u16string, std::u16string>> parameters;
  if (!since.empty()) parameters.emplace_back(u"since", since);
  parameters.emplace_back(u"limit", tw::WideFormat(u"%d", limit));
  ApartmentScope apartment;
  return Request(u"home", parameters, ScopeSet(apReadStream));
}

bool FacebookFeedToEntries(const std::u16string& reply, const std::u16string& apiHost, IJSONArray* entries) {
  if (reply.empty()) return false;
  ComPtr<IJSONValue> root = ParseOrNull(reply);
  ComPtr<IJSONArray> data = ArrayMember(root ? root->QueryObject().Get() : nullptr, u"data");
  if (!data) return false;
  for (int i = 0; i < data->Count(); ++i) {
    ComPtr<IJSONValue> item = data->GetItem(i);
    ComPtr<IJSONObject> post = item ? item->QueryObject() : nullptr;
    if (!post || TextMember(post.Get(), u"type") != u"link") continue;
    ComPtr<IJSONObject> entry = TJSONObjectFactory::CreateValue();
    entry->SetString(u"url", TextMember(post.Get(), u"link"));
    entry->SetString(u"text", TextMember(post.Get(), u"message"));
    if (ComPtr<IJSONObject> from = ObjectMember(post.Get(), u"from")) {
      const std::u16string id = TextMember(from.Get(), u"id");
      entry->SetString(u"username", TextMember(from.Get(), u"name"));
      entry->SetString(u"userid", id);
      entry->SetString(u"iconimageurl", u"https://" + apiHost + u"/" + id + u"/picture?width=100&height=100");
    }
    const std::u16string date = TextMember(post.Get(), u"created_time");
    entry->SetString(u"date", date);
    SetEntryDates(entry.Get(), date);
    entries->Add(entry.Get());
  }
  return true;
}

TAuthFacebookTask::TAuthFacebookTask(TSocialSettings settings, HWND dialogParent, std::u16string dialogCaption,
                                     bool refreshToken, TInputEnabler inputEnabler)
    : RefreshToken(refreshToken),
      settings_(std::move(settings)),
      dialogParent_(dialogParent),
      dialogCaption_(std::move(dialogCaption)),
      inputEnabler_(std::move(inputEnabler)) {}

bool TAuthFacebookTask::ExecuteTask() {
  AccessToken.clear();
  if (!settings_.Service2Complete()) return false;
  TFacebookClient client(settings_, u"", ScopeSet(apReadStream), dialogParent_, RefreshToken, dialogCaption_);
  client.OnBeforeExecuteOAuthDialog = [this] {
    if (inputEnabler_) inputEnabler_(false);
  };
  client.OnAfterExecuteOAuthDialog = [this] {
    if (inputEnabler_) inputEnabler_(true);
  };
  AccessToken = client.ManualLogin();
  return !AccessToken.empty();
}

TFacebookTimelineTask::TFacebookTimelineTask(std::u16string accessToken, std::u16string since, int limit,
                                             std::u16string dialogCaption, TSocialSettings settings)
    : AccessToken(std::move(accessToken)),
      EntryList(TJSONArrayFactory::CreateValue()),
      since_(std::move(since)),
      dialogCaption_(std::move(dialogCaption)),
      limit_(limit),
      settings_(std::move(settings)) {}

bool TFacebookTimelineTask::ExecuteTask() {
  try {
    if (!settings_.Service2Complete()) throw std::runtime_error("The service is not configured.");
    TFacebookClient client(settings_, AccessToken, ScopeSet(apReadStream), nullptr, true, dialogCaption_);
    std::u16string since = since_;
    if (!since.empty() && (since.find(u':') == std::u16string::npos || ParseHttpDateTime(since) == 0)) since.clear();
    std::u16string reply;
    try {
      reply = client.GetTimeline(since, limit_);
    } catch (const EFacebookOAuthException&) {
      const std::u16string renewed = client.ManualLogin();
      if (renewed.empty()) throw;
      client.Params().SetCurrentAccessToken(renewed);
      AccessToken = renewed;
      TokenUpdated = true;
      reply = client.GetTimeline(since, limit_);
    }
    return FacebookFeedToEntries(reply, settings_.service2ApiHost, EntryList.Get());
  } catch (const EFacebookOAuthException& e) {
    AuthError = true;
    ErrorMsg = tw::Utf8ToUtf16(e.what());
    return false;
  } catch (const std::exception& e) {
    ErrorMsg = tw::Utf8ToUtf16(e.what());
    return false;
  }
}
