#include "UriHistoryManager.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string_view>

#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

constexpr char16_t kCountKey[] = u"client.AddresBarHistory-URLCount";

std::u16string EntryKey(std::size_t position) {
  return tw::WideFormat(u"client.AddresBarHistory-SD%d", int(position));
}

// The stored count; 0 when it is missing or no number.
std::size_t StoredCount(YzIPropertyService* properties) {
  const long long count = ReadSettingNumber(properties, kCountKey, 0, SettingLayer::User);
  return count > 0 ? std::size_t(count) : 0;
}

// A decimal position with an optional sign; nothing for a text that is no number or does not
// fit in 32 bits.
std::optional<long long> ParsePosition(std::u16string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) {
    negative = text[0] == u'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return negative ? -value : value;
}

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text) c = tw::WideToLower(c);
  return text;
}

}  // namespace

UriHistoryManager::UriHistoryManager() : subscriptions_(EventSubscriptions::Make()) {
  Load();
  if (!subscriptions_) return;
  subscriptions_->Add(u"Client.Finalize", static_cast<YzIEventListener*>(this), 0);
  subscriptions_->Add(u"AddressBar.ClearHistory", static_cast<YzIEventListener*>(this), 0);
}

UriHistoryManager::~UriHistoryManager() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

STDMETHODIMP UriHistoryManager::Add(LPCWSTR uri) {
  if (!uri) return E_INVALIDARG;
  const std::u16string address(uri);
  if (auto it = std::find(entries_.begin(), entries_.end(), address); it != entries_.end()) entries_.erase(it);
  entries_.insert(entries_.begin(), address);
  if (entries_.size() > kMaxEntries) entries_.resize(kMaxEntries);
  return S_OK;
}

STDMETHODIMP UriHistoryManager::RemoveAt(LPCWSTR index) {
  if (!index) return E_INVALIDARG;
  // A text that is no position must not remove the newest entry in its place.
  const std::optional<long long> position = ParsePosition(index);
  if (!position) return E_INVALIDARG;
  if (*position < 0 || std::size_t(*position) >= entries_.size()) return E_OUTOFMEMORY;
  entries_.erase(entries_.begin() + std::ptrdiff_t(*position));
  return S_OK;
}

STDMETHODIMP UriHistoryManager::Clear() {
  entries_.clear();
  return S_OK;
}

STDMETHODIMP UriHistoryManager::GetAll(YzIStringArray** uris) {
  if (!uris) return E_POINTER;
  auto array = YziStringArray::Create();
  if (!array) return E_OUTOFMEMORY;
  for (const auto& entry : entries_) array->Add(entry.c_str());
  *uris = ComPtr<YzIStringArray>(std::move(array)).Detach();
  return S_OK;
}

STDMETHODIMP UriHistoryManager::Find(LPCWSTR text, YzIArray** entries) {
  if (!text) return E_INVALIDARG;
  if (!entries) return E_POINTER;
  auto array = YziArray::Create();
  if (!array) return E_FAIL;
  const std::u16string wanted = Lower(text);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!wanted.empty() && Lower(entries_[i]).find(wanted) == std::u16string::npos) continue;
    auto row = tab::MakeParameters({{u"id", tw::WideFormat(u"%d", int(i))}, {u"uri", entries_[i]}});
    if (!row || FAILED(array->Add(static_cast<YzIStringDictionary*>(row.Get())))) return E_FAIL;
  }
  *entries = ComPtr<YzIArray>(std::move(array)).Detach();
  return S_OK;
}

STDMETHODIMP UriHistoryManager::GetGUID(YzIString** guid) {
  return HandOutText(guid, u"{258868B2-CE28-43CB-9AA5-0466EE2CF8E5}");
}

STDMETHODIMP UriHistoryManager::OnEvent(LPCWSTR eventId, YzIEvent* event) {
  const std::u16string name = eventId ? eventId : u"";
  if (name == u"AddressBar.ClearHistory") return Clear();
  if (name != u"Client.Finalize" || tab::EventParameter(event, u"timing") != u"before") return S_OK;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return S_OK;
  if (ReadSettingFlag(properties.Get(), u"client.PersonalInfoSetting-AddressBar", false)) Clear();
  Save();
  return S_OK;
}

void UriHistoryManager::Load() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  std::set<std::u16string> pending = {u"chrome://components", u"chrome://media-internals", u"chrome://settings",
                                      u"chrome://version"};
  const std::size_t count = StoredCount(properties.Get());
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string value = ReadSettingText(properties.Get(), EntryKey(i).c_str(), u"", SettingLayer::User);
    pending.erase(value);
    entries_.push_back(std::move(value));
  }
  if (entries_.size() > kMaxEntries) entries_.resize(kMaxEntries);
  entries_.insert(entries_.end(), pending.begin(), pending.end());
}

void UriHistoryManager::Save() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  const std::size_t old = StoredCount(properties.Get());
  properties->SetValue(kCountKey, tw::WideFormat(u"%d", int(entries_.size())).c_str());
  for (std::size_t i = 0; i < entries_.size(); ++i) properties->SetValue(EntryKey(i).c_str(), entries_[i].c_str());
  for (std::size_t i = entries_.size(); i < old; ++i) properties->RemoveValue(EntryKey(i).c_str());
}

}  // namespace portal_field

IUnknown* CreateUriHistoryManager() {
  return static_cast<YzIUriHistoryManager*>(portal_field::UriHistoryManager::Make().Detach());
}
