#include "account/BookmarkAccount.h"

#include "account/AccountSettingKeys.h"
#include "account/AccountSyncMenu.h"

#include <cstdlib>

#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/StringEncoding.h"
#include "core_library/SystemInfo.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITranslatorService.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace bookmark {

namespace {

constexpr char16_t kUseConnect[] = u"client.OmbrixPass-UseOmbrixConnect";
constexpr char16_t kMergingKey[] = u"Bookmark.Marging";
constexpr char16_t kStatusPlaceholder[] = u"-";

ComPtr<YzIPropertyService> Properties() { return ServiceByName<YzIPropertyService>("PropertyService"); }

std::u16string Read(YzIPropertyService* properties, const char16_t* key) {
  return properties ? ReadSettingText(properties, key) : std::u16string();
}

void Write(YzIPropertyService* properties, const char16_t* key, const std::u16string& value) {
  if (properties) properties->SetValue(key, value.c_str());
}

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

HRESULT HandOut(YzIString** out, const std::u16string& text) {
  if (!out) return E_POINTER;
  *out = YziString::FromStdString(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

std::u16string WithoutSlashes(std::u16string text) {
  for (char16_t& c : text)
    if (c == u'/') c = u'_';
  return text;
}

// The password in protected form: in the settings, or, when the user chose not to keep it, only
// in the process value, so that nothing of it reaches the settings file.
void KeepPassword(YzIPropertyService* properties, const std::u16string& password) {
  if (!properties) return;
  const std::u16string kept = ProtectTextToBase64(password);
  if (ReadSettingText(properties, kNoSavePassword) == u"true") {
    properties->RemoveValue(kPassword);
    properties->SetValue(kSessionPassword, kept.c_str());
  } else {
    properties->RemoveValue(kSessionPassword);
    properties->SetValue(kPassword, kept.c_str());
  }
}

}  // namespace

std::u16string StoredAccountPassword(YzIPropertyService* properties) {
  if (!properties) return {};
  std::u16string kept = ReadSettingText(properties, kPassword);
  if (kept.empty()) kept = ReadSettingText(properties, kSessionPassword);
  return kept.empty() ? std::u16string() : UnprotectBase64Text(kept);
}

BookmarkAccount::BookmarkAccount(BookmarkAccountHost host) : host_(std::move(host)) { RegisterAccountSyncMenu(); }
BookmarkAccount::~BookmarkAccount() = default;

const std::u16string& BookmarkAccount::GetUserAgent() {
  if (userAgent_.empty()) {
    auto properties = Properties();
    const CStringW os = GetOsDisplayNameForHeader();
    userAgent_ = u"OmbrixPassFor" + WithoutSlashes(Read(properties.Get(), u"app.product.name")) + u"/" +
                 WithoutSlashes(Read(properties.Get(), u"app.product.version")) + u"/" +
                 WithoutSlashes(std::u16string(os.GetString(), std::size_t(os.GetLength())));
  }
  return userAgent_;
}

const std::u16string& BookmarkAccount::GetAcceptLanguage() {
  if (acceptLanguage_.empty()) {
    long language = GetSystemDefaultLangID();
    if (auto translator = ServiceByName<YzITranslatorService>("TranslatorService")) {
      ComPtr<YzIString> current;
      if (SUCCEEDED(translator->GetCurrentLanguage(current.Put())))
        language = std::strtol(tw::Utf16ToUtf8(GetStdStringFromInterface(current.Get(), u"")).c_str(), nullptr, 10);
    }
    acceptLanguage_ = language == 1041 ? u"ja-jp" : u"en-us";
  }
  return acceptLanguage_;
}

std::unique_ptr<QuorwynApiClient> BookmarkAccount::NewClient() {
  auto client = std::make_unique<QuorwynApiClient>();
  client->SetUserAgent(GetUserAgent());
  client->SetLanguage(GetAcceptLanguage());
  return client;
}

HRESULT BookmarkAccount::Outcome(const std::u16string& reply) {
  if (reply == u"true") return S_OK;
  lastError_ = reply;
  return E_FAIL;
}

HRESULT BookmarkAccount::SignUp(LPCWSTR user, LPCWSTR password, LPCWSTR mail) {
  if (!user || !password || !mail) return E_INVALIDARG;
  return GuardHResult([&] { return Outcome(NewClient()->SignUp(user, password, mail)); });
}

HRESULT BookmarkAccount::RemoveAccount(LPCWSTR user, LPCWSTR password) {
  if (!user || !password) return E_INVALIDARG;
  return GuardHResult([&] {
    const HRESULT result = Outcome(NewClient()->RemoveAccount(user, password));
    if (result == S_OK) Logout();
    return result;
  });
}

HRESULT BookmarkAccount::ChangeAccount(LPCWSTR user, LPCWSTR password, LPCWSTR newMail, LPCWSTR newPassword) {
  if (!user || !password || !newMail || !newPassword) return E_INVALIDARG;
  return GuardHResult([&] {
    auto properties = Properties();
    if (!properties) return E_FAIL;
    const HRESULT result = Outcome(NewClient()->ChangeAccount(user, password, newMail, newPassword));
    if (result == S_OK && *newPassword) KeepPassword(properties.Get(), newPassword);
    return result;
  });
}

HRESULT BookmarkAccount::RequestPassword(LPCWSTR user) {
  if (!user) return E_INVALIDARG;
  return GuardHResult([&] { return Outcome(NewClient()->RequestPassword(user)); });
}

HRESULT BookmarkAccount::GetTerms(YzIString** text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  return GuardHResult([&] {
    const std::u16string terms = NewClient()->GetTerms();
    return terms.empty() ? E_FAIL : HandOut(text, terms);
  });
}

HRESULT BookmarkAccount::Login(LPCWSTR user, LPCWSTR password) {
  if (!user || !password) return E_INVALIDARG;
  return GuardHResult([&] {
    std::u16string hash;
    const std::u16string reply = NewClient()->Check(user, password, hash);
    if (reply != u"true") {
      lastError_ = reply;
      // Only the service's refusal ends the account here: a service that could not be reached
      // or answered nonsense says nothing about the stored credentials.
      if (reply != kConnectionErrorText && reply != kInvalidResponseText) Logout();
      return E_FAIL;
    }
    auto properties = Properties();
    const std::u16string previous = Read(properties.Get(), kUserName);
    Write(properties.Get(), kUserName, user);
    Write(properties.Get(), kAccountChanged, !previous.empty() && previous != user ? u"true" : u"false");
    KeepPassword(properties.Get(), password);
    return S_OK;
  });
}

HRESULT BookmarkAccount::Logout() {
  auto properties = Properties();
  for (const char16_t* key : {kUserName, kSyncHash, kPassword, kSyncTime}) Write(properties.Get(), key, u"");
  if (properties) properties->RemoveValue(kSessionPassword);
  Write(properties.Get(), kAccountChanged, u"false");
  return S_OK;
}

std::u16string BookmarkAccount::GetStatusText(const std::u16string& key) const {
  auto properties = Properties();
  const bool user = !Read(properties.Get(), kUserName).empty();
  const bool bookmark = properties && ReadSettingFlag(properties.Get(), kUseBookmark, false) && user;
  const bool connect = properties && ReadSettingFlag(properties.Get(), kUseConnect, false) && user;
  auto state = [](bool on) { return std::u16string(on ? u"connected" : u"disconnected"); };
  auto short_ = [](bool on) { return std::u16string(on ? u"OK" : u"NC"); };
  if (key == u"status") return state(user);
  if (key == u"bookmark.status") return state(bookmark);
  if (key == u"prism.status") return state(connect);
  if (key == u"statuslist") return u"Pass:" + short_(user) + u", Bookmark:" + short_(bookmark) + u", Connect:" + short_(connect);
  if (key == u"statusmsg" || key == u"lastupdate") return kStatusPlaceholder;
  if (key == u"lasterror") return lastError_;
  return {};
}

HRESULT BookmarkAccount::GetStatus(LPCWSTR key, YzIString** text) {
  if (!text) return E_POINTER;
  return GuardHResult([&] { return HandOut(text, GetStatusText(Text(key))); });
}

bool BookmarkAccount::HasUnsyncedChanges() const {
  auto properties = Properties();
  std::u16string revision;
  if (!properties || FAILED(host_.tree->GetRevision(revision))) return true;
  return revision != Read(properties.Get(), kSyncedRevision);
}

void BookmarkAccount::SetMerging(bool merging) {
  merging_ = merging;
  if (auto properties = Properties()) {
    if (merging) properties->SetValue(kMergingKey, u"true");
    else properties->RemoveValue(kMergingKey);
  }
  if (HWND window = GetWidgetHwnd(u"MainWindow")) PostMessageW(window, WM_SETCURSOR, 0, 0);
}

void BookmarkAccount::FirePassSync(HRESULT result) const {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"event", u"BookmarkManagerV3.PassSync");
  parameters->SetValue(u"result", tw::Utf8ToUtf16(std::to_string(static_cast<int>(result))).c_str());
  events->FireEvent(u"BookmarkManagerV3.PassSync", u"", parameters.Get(), false, false, nullptr);
}

}  // namespace bookmark
