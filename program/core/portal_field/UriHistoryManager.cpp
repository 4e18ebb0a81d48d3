/*
 * Keeps the list of opened addresses in memory and answers searches over it. The constructor fills
 * the list from the property service and then subscribes; the interface methods work on the list
 * in memory. OnEvent alone asks for the write back to the settings, so an address added meanwhile
 * is kept for the next start only if that save runs.
 */
#include "UriHistoryManager.h"

#include <limits>
#include <set>

#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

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
  entries_.Add(uri);
  return S_OK;
}

STDMETHODIMP UriHistoryManager::RemoveAt(LPCWSTR index) { return index ? entries_.RemoveAt(index) : E_INVALIDARG; }

STDMETHODIMP UriHistoryManager::Clear() {
  entries_.Clear();
  return S_OK;
}

STDMETHODIMP UriHistoryManager::GetAll(YzIStringArray** uris) { return entries_.HandOut(uris); }

STDMETHODIMP UriHistoryManager::Find(LPCWSTR text, YzIArray** entries) {
  if (!text) return E_INVALIDARG;
  if (!entries) return E_POINTER;
  auto array = YziArray::Create();
  if (!array) return E_FAIL;
  const std::u16string wanted = Lower(text);
  const std::vector<std::u16string>& addresses = entries_.Texts();
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    // Both sides are lowered, so case does not matter; an empty search text lets every address
    // through.
    if (!wanted.empty() && Lower(addresses[i]).find(wanted) == std::u16string::npos) continue;
    // The id is the position in the whole list, not among the matches, so it fits RemoveAt until
    // the list changes. If only the fourth and seventh addresses match, the rows carry "3" and
    // "6".
    auto row = tab::MakeParameters({{u"id", tw::WideFormat(u"%d", int(i))}, {u"uri", addresses[i]}});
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
  // The clearing has to come before the save, so that the stored list is emptied too.
  if (ReadSettingFlag(properties.Get(), u"client.PersonalInfoSetting-AddressBar", false)) Clear();
  entries_.Save(properties.Get());
  return S_OK;
}

void UriHistoryManager::Load() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  std::set<std::u16string> pending = {u"chrome://components", u"chrome://media-internals", u"chrome://settings",
                                      u"chrome://version"};
  std::vector<std::u16string>& entries = entries_.Texts();
  entries = entries_.ReadStored(properties.Get(), std::numeric_limits<std::size_t>::max());
  for (const std::u16string& entry : entries) pending.erase(entry);
  // The cut comes before the append, so a full list cannot push the built-in pages out: 50 stored
  // entries with none of the four among them end as 54, the pages last and in the set's sorted
  // order.
  if (entries.size() > kMaxEntries) entries.resize(kMaxEntries);
  entries.insert(entries.end(), pending.begin(), pending.end());
}

}  // namespace portal_field

IUnknown* CreateUriHistoryManager() {
  return static_cast<YzIUriHistoryManager*>(portal_field::UriHistoryManager::Make().Detach());
}
