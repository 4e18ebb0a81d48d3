#include "SearchHistoryManager.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/YzIGraphicResourceService.h"
#include "platform/utf16.h"

namespace search {
namespace {

constexpr char16_t kCountKey[] = u"client.SearchBarHistory-SearchCount";

std::u16string WordKey(std::size_t position) {
  return tw::WideFormat(u"client.SearchBarHistory-SD%d", int(position));
}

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

// Only A to Z, as the string class lowers in the default locale.
std::u16string LowerAscii(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return text;
}

std::u16string SuggestionIcon() {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  StringPtr path;
  if (!resources || FAILED(resources->GetResourcePath(u"skin://widget/module/Suggest/search.png", path.Put(), 0)))
    return {};
  return GetStdStringFromInterface(path.Get(), u"");
}

}  // namespace

SearchHistoryManager::SearchHistoryManager() : subscriptions_(EventSubscriptions::Make()) {
  Load();
  if (!subscriptions_) return;
  subscriptions_->Add(u"Client.Finalize", static_cast<YzIEventListener*>(this), 0);
  subscriptions_->Add(u"SearchBar.ClearHistory", static_cast<YzIEventListener*>(this), 0);
}

SearchHistoryManager::~SearchHistoryManager() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

STDMETHODIMP SearchHistoryManager::AddWord(LPCWSTR word) {
  if (!word) return E_INVALIDARG;
  const std::u16string text(word);
  if (auto it = std::find(words_.begin(), words_.end(), text); it != words_.end()) words_.erase(it);
  words_.insert(words_.begin(), text);
  if (words_.size() > kMostWords) words_.resize(kMostWords);
  return S_OK;
}

STDMETHODIMP SearchHistoryManager::RemoveAt(LPCWSTR index) {
  if (!index) return E_INVALIDARG;
  // A text that is no position must not remove the newest word in its place.
  const std::optional<long long> position = ParsePosition(index);
  if (!position) return E_INVALIDARG;
  if (*position < 0 || std::size_t(*position) >= words_.size()) return E_OUTOFMEMORY;
  words_.erase(words_.begin() + std::ptrdiff_t(*position));
  return S_OK;
}

STDMETHODIMP SearchHistoryManager::Clear() {
  words_.clear();
  return S_OK;
}

STDMETHODIMP SearchHistoryManager::GetWords(YzIStringArray** words) {
  if (!words) return E_POINTER;
  auto array = YziStringArray::Create();
  if (!array) return E_OUTOFMEMORY;
  for (const auto& word : words_) array->Add(word.c_str());
  *words = ComPtr<YzIStringArray>(std::move(array)).Detach();
  return S_OK;
}

STDMETHODIMP SearchHistoryManager::GetSuggestions(LPCWSTR text, YzIArray** suggestions) {
  if (!text) return E_INVALIDARG;
  if (!suggestions) return E_POINTER;
  auto array = YziArray::Create();
  if (!array) return E_OUTOFMEMORY;
  const std::u16string wanted = LowerAscii(text);
  const std::u16string icon = SuggestionIcon();
  for (std::size_t i = 0; i < words_.size(); ++i) {
    if (!wanted.empty() && LowerAscii(words_[i]).find(wanted) == std::u16string::npos) continue;
    auto row = tab::MakeParameters({{u"id", tw::WideFormat(u"%d", int(i))}, {u"uri", words_[i]}, {u"icon", icon}});
    if (!row || FAILED(array->Add(static_cast<YzIStringDictionary*>(row.Get())))) return E_OUTOFMEMORY;
  }
  *suggestions = ComPtr<YzIArray>(std::move(array)).Detach();
  return S_OK;
}

STDMETHODIMP SearchHistoryManager::GetGUID(YzIString** guid) {
  return HandOutText(guid, u"{CAD37AA2-9CD4-41DF-850E-40EC514250B4}");
}

STDMETHODIMP SearchHistoryManager::OnEvent(LPCWSTR eventId, YzIEvent* event) {
  const std::u16string name = eventId ? eventId : u"";
  if (name == u"SearchBar.ClearHistory") return Clear();
  if (name != u"Client.Finalize" || tab::EventParameter(event, u"timing") != u"before") return S_OK;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return S_OK;
  if (ReadSettingFlag(properties.Get(), u"client.PersonalInfoSetting-SearchBar", false)) Clear();
  Save();
  return S_OK;
}

void SearchHistoryManager::Load() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  const std::size_t count = StoredCount(properties.Get());
  for (std::size_t i = 0; i < count && words_.size() < kMostWords; ++i)
    words_.push_back(ReadSettingText(properties.Get(), WordKey(i).c_str(), u"", SettingLayer::User));
}

void SearchHistoryManager::Save() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  const std::size_t old = StoredCount(properties.Get());
  properties->SetValue(kCountKey, tw::WideFormat(u"%d", int(words_.size())).c_str());
  for (std::size_t i = 0; i < words_.size(); ++i) properties->SetValue(WordKey(i).c_str(), words_[i].c_str());
  for (std::size_t i = words_.size(); i < old; ++i) properties->RemoveValue(WordKey(i).c_str());
}

}  // namespace search

IUnknown* CreateSearchHistoryManager() {
  return static_cast<YzISearchHistoryManager*>(search::SearchHistoryManager::Make().Detach());
}
