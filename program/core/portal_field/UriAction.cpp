#include "UriAction.h"

#include <algorithm>
#include <limits>

#include "TabModelSupport.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextFiles.h"
#include "core_library/TextTranslation.h"
#include "core_library/UrlHelpers.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIEventService.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

// The object each pending save timer belongs to: a thread timer's procedure has only its id.
std::map<UINT_PTR, UriAction*>& TimerOwners() {
  static std::map<UINT_PTR, UriAction*> owners;
  return owners;
}

std::u16string TextIn(YzIDictionary* object, LPCWSTR key) {
  UnknownPtr value;
  if (!object || FAILED(object->GetValue(key, value.Put())) || !value) return {};
  return tab::ValueText(value.Get());
}

std::u16string DictText(YzIStringDictionary* dictionary, LPCWSTR key) {
  StringPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put()))) return {};
  return tab::TextOf(value.Get());
}

// A decimal number of 32 bits; 0 when the text is none or out of range.
long long DecimalOrZero(const std::u16string& text) {
  bool ok = false;
  const std::u16string digits = !text.empty() && text[0] == u'-' ? text.substr(1) : text;
  const ULONGLONG value = tab::ParseUnsigned(digits, ULONGLONG(std::numeric_limits<std::int32_t>::max()), &ok);
  if (!ok) return 0;
  return text != digits ? -static_cast<long long>(value) : static_cast<long long>(value);
}

LPCWSTR TridentModeName() {
  static const bool ten = IsInternetExplorerVersionAtLeast(10, 0, 0);
  static const bool nine = IsInternetExplorerVersionAtLeast(9, 0, 0);
  if (ten) return TranslateText(u"IE10 モード", "UriAction", 1);
  return nine ? TranslateText(u"IE9 モード", "UriAction", 2) : TranslateText(u"IE8 モード", "UriAction", 3);
}

bool RecordingOn(YzIPropertyService* properties) {
  if (!properties) return false;
  return ReadSettingFlag(properties, u"client.UriAction-Enable", true) &&
         ReadSettingFlag(properties, u"client.UriAction-AutoRecord", true);
}

}  // namespace

std::vector<std::u16string> GetCompatibilityList() {
  ComPtr<YzIStringArray> results;
  std::vector<std::u16string> sites;
  if (FAILED(tab::FireNow(u"YTridentDatabase.GetCompatUri", tab::MakeParameters({}).Get(), &results)) || !results)
    return sites;
  UINT count = 0;
  results->GetCount(&count);
  if (count == 0) return sites;
  StringPtr first;
  results->GetAt(0, first.Put());
  auto list = ComPtr<YzIDictionary>::FromHolder(ParseJsonToDictionary(tab::TextOf(first.Get())));
  if (!list) return sites;
  const long long total = DecimalOrZero(TextIn(list.Get(), u"Count"));
  for (long long i = 0; i < total; ++i)
    sites.push_back(TextIn(list.Get(), tw::WideFormat(u"Item%d", int(i)).c_str()));
  return sites;
}

void SetCompatibilityList(const std::vector<std::u16string>& sites) {
  auto list = tab::MakeParameters({{u"Count", tw::WideFormat(u"%u", unsigned(sites.size()))}});
  for (std::size_t i = 0; i < sites.size(); ++i) list->SetValue(tw::WideFormat(u"Item%d", int(i)).c_str(), sites[i].c_str());
  tab::FireNow(u"YTridentDatabase.SetCompatUri", list.Get());
  tab::FireNow(u"TridentRenderingEngine.ResetIE7CompatibleBrowse", list.Get());
}

UriAction::UriAction() : subscriptions_(EventSubscriptions::Make()) {
  const std::u16string folder =
      DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"user.setting.client");
  if (!folder.empty()) path_ = tab::JoinPath(folder, {u"uri-action.json"});
  Load();
  if (!subscriptions_) return;
  for (LPCWSTR name : {u"Client.Finalize", u"Option.Open", u"Option.Closed"})
    subscriptions_->Add(name, static_cast<YzIEventListener*>(this), 0);
}

UriAction::~UriAction() {
  StopSaveTimer();
  if (subscriptions_) subscriptions_->RemoveAll();
}

std::u16string UriAction::SiteKey(const std::u16string& uri) {
  if (uri.empty()) return {};
  std::u16string key;
  GetUrlDomain(uri, key);
  return key;
}

STDMETHODIMP UriAction::ReservedOperation(IUnknown*) { return E_NOTIMPL; }

STDMETHODIMP UriAction::GetReservedValue(LONG* value) {
  if (!value) return E_POINTER;
  *value = 0;
  return S_OK;
}

STDMETHODIMP UriAction::RemoveRuleForUri(LPCWSTR uri) {
  if (!uri) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return rules_.erase(SiteKey(uri)) ? S_OK : S_FALSE;
}

STDMETHODIMP UriAction::GetRuleForUri(LPCWSTR uri, YzIStringDictionary** rule) {
  if (!uri) return E_INVALIDARG;
  if (!rule) return E_POINTER;
  return S_FALSE;
}

STDMETHODIMP UriAction::RecordRule(LPCWSTR uri, LPCWSTR browserGuid) {
  if (!uri || !browserGuid) return E_INVALIDARG;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (loaded_ && !RecordingOn(properties.Get())) return E_ABORT;
  const std::u16string address(uri), guid(browserGuid);
  if (address == u"about:blank" || address == u"http://" || address.compare(0, 7, u"file://") == 0) return S_FALSE;
  const std::u16string key = SiteKey(address);
  if (key.empty() || guid.empty()) return E_INVALIDARG;
  if (!properties) return E_FAIL;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (guid == ReadSettingText(properties.Get(), u"client.ClientSetting-DefaultBrowserGuid"))
      rules_.erase(key);
    else
      rules_[key] = guid;
  }
  if (loaded_) StartSaveTimer();
  return S_OK;
}

STDMETHODIMP UriAction::GetGUID(YzIString** guid) { return HandOutText(guid, u"{75449201-EFB4-4BBD-8963-802986051E31}"); }

STDMETHODIMP UriAction::OnEvent(LPCWSTR eventId, YzIEvent*) {
  const std::u16string name = eventId ? eventId : u"";
  if (name == u"Client.Finalize") SaveRules(false);
  if (name == u"Option.Open") WriteListing();
  if (name == u"Option.Closed") TakeListingBack();
  return S_OK;
}

std::map<std::u16string, std::u16string> UriAction::Rules() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return {rules_.begin(), rules_.end()};
}

void UriAction::Load() {
  if (!path_.empty() && GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES) {
    auto root = ComPtr<YzIDictionary>::FromHolder(ParseJsonToDictionary(ReadUtf8TextFile(path_.c_str())));
    UnknownPtr list;
    if (root && SUCCEEDED(root->GetValue(u"UriAction", list.Put())) && list)
      VisitArray(list.As<YzIArray>().Get(), [&](IUnknown* item) {
        auto rule = UnknownPtr(item).As<YzIDictionary>();
        if (rule) RecordRule(TextIn(rule.Get(), u"uri").c_str(), TextIn(rule.Get(), u"browser-guid").c_str());
      });
  }
  loaded_ = true;
}

void UriAction::StartSaveTimer() {
  if (timer_ != 0) return;
  timer_ = SetTimer(nullptr, 0, kSaveTick, &UriAction::SaveTimerProc);
  if (timer_ != 0) TimerOwners()[timer_] = this;
}

void UriAction::StopSaveTimer() {
  if (timer_ == 0) return;
  KillTimer(nullptr, timer_);
  TimerOwners().erase(timer_);
  timer_ = 0;
}

void UriAction::SaveTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  if (auto owner = TimerOwners().find(id); owner != TimerOwners().end()) owner->second->SaveRules(true);
}

void UriAction::SaveRules(bool fromTimer) {
  if (saving_) return;
  const bool pending = timer_ != 0;
  // A tick within five seconds of the last timed save waits for a later tick; the shut-down
  // save writes a pending change at once, or it would be lost with the timer.
  if (fromTimer && pending && DWORD(GetTickCount() - lastTimedSave_) <= kSaveSpacing) return;
  StopSaveTimer();
  saving_ = true;
  auto list = YziArray::Create();
  auto root = YziDictionary::Create();
  if (list && root && !path_.empty()) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (const auto& [key, guid] : rules_) {
      auto rule = tab::MakeParameters({{u"uri", key}, {u"browser-guid", guid}});
      list->Add(static_cast<YzIStringDictionary*>(rule.Get()));
    }
    root->SetValue(u"UriAction", list.Get());
    SaveValueAsJsonFile(path_.c_str(), root.Get());
  }
  if (pending) lastTimedSave_ = GetTickCount();
  saving_ = false;
}

void UriAction::WriteListing() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties || !ServiceByName<YzIEventService>("EventService")) return;
  const std::vector<std::u16string> compatible = GetCompatibilityList();
  std::map<std::u16string, std::u16string> rows = Rules();
  for (const auto& site : compatible) rows.emplace(site, kTridentGuid);
  properties->SetValue(u"client.UriAction-Count", tw::WideFormat(u"%d", int(rows.size())).c_str());
  int n = 0;
  for (const auto& [key, guid] : rows) {
    const bool trident = guid == kTridentGuid;
    const bool listed = std::find(compatible.begin(), compatible.end(), key) != compatible.end();
    LPCWSTR mode = trident ? (listed ? u"101" : u"102") : u"104";
    LPCWSTR engineName = trident ? (listed ? TranslateText(u"IE7 互換", "UriAction", 4) : TridentModeName()) : u"Blink";
    auto row = tab::MakeParameters({{u"order", tw::WideFormat(u"%d", n + 1)},
                                    {u"uri", key},
                                    {u"browser-guid", guid},
                                    {u"browser-name", engineName},
                                    {u"browser-mode", mode}});
    properties->SetValue(tw::WideFormat(u"client.UriAction-Item%d", n).c_str(), ValueToPtreeJsonText(row.Get()).c_str());
    ++n;
  }
}

void UriAction::TakeListingBack() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  // Without a listing of ours the dialog edited nothing here: the stored rules stay.
  const auto countText = FindSettingText(properties.Get(), u"client.UriAction-Count");
  if (!countText) return;
  const long long count = DecimalOrZero(*countText);
  properties->RemoveValue(u"client.UriAction-Count");
  std::vector<std::u16string> compatible;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    rules_.clear();
    for (long long i = 0; i < count; ++i) {
      const std::u16string key = tw::WideFormat(u"client.UriAction-Item%d", int(i));
      const std::u16string text = ReadSettingText(properties.Get(), key.c_str());
      properties->RemoveValue(key.c_str());
      ComPtr<YzIStringDictionary> row;
      try {
        row = ComPtr<YzIStringDictionary>::FromHolder(PtreeJsonTextToValue(text));
      } catch (const std::exception&) {
        row.Reset();  // a row the dialog left unreadable counts as empty
      }
      const std::u16string uri = DictText(row.Get(), u"uri");
      const long long mode = DecimalOrZero(DictText(row.Get(), u"browser-mode"));
      if (mode == 101) compatible.push_back(uri);
      rules_.emplace(uri, mode == 104 ? kChromiumGuid : kTridentGuid);
    }
  }
  const std::u16string defaultName = ReadSettingText(properties.Get(), u"client.ClientSetting-DefaultBrowserName");
  if (!defaultName.empty()) {
    properties->SetValue(u"client.ClientSetting-DefaultBrowserGuid", defaultName == u"Blink" ? kChromiumGuid : kTridentGuid);
    properties->RemoveValue(u"client.ClientSetting-DefaultBrowserName");
  }
  SetCompatibilityList(compatible);
  if (loaded_) StartSaveTimer();
}

}  // namespace portal_field

IUnknown* CreateUriAction() { return static_cast<YzIUriAction*>(portal_field::UriAction::Make().Detach()); }
