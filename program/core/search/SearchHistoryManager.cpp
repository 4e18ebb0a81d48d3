#include "SearchHistoryManager.h"

#include <algorithm>

#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/YzIGraphicResourceService.h"
#include "platform/utf16.h"

namespace search {
namespace {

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
  words_.Texts() = words_.ReadStored(ServiceByName<YzIPropertyService>("PropertyService").Get(), kMostWords);
  if (!subscriptions_) return;
  subscriptions_->Add(u"Client.Finalize", static_cast<YzIEventListener*>(this), 0);
  subscriptions_->Add(u"SearchBar.ClearHistory", static_cast<YzIEventListener*>(this), 0);
}

SearchHistoryManager::~SearchHistoryManager() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

STDMETHODIMP SearchHistoryManager::AddWord(LPCWSTR word) {
  if (!word) return E_INVALIDARG;
  words_.Add(word);
  return S_OK;
}

STDMETHODIMP SearchHistoryManager::RemoveAt(LPCWSTR index) {
  return index ? words_.RemoveAt(index) : E_INVALIDARG;
}

STDMETHODIMP SearchHistoryManager::Clear() {
  words_.Clear();
  return S_OK;
}

STDMETHODIMP SearchHistoryManager::GetWords(YzIStringArray** words) { return words_.HandOut(words); }

STDMETHODIMP SearchHistoryManager::GetSuggestions(LPCWSTR text, YzIArray** suggestions) {
  if (!text) return E_INVALIDARG;
  if (!suggestions) return E_POINTER;
  auto array = YziArray::Create();
  if (!array) return E_OUTOFMEMORY;
  const std::u16string wanted = LowerAscii(text);
  const std::u16string icon = SuggestionIcon();
  const std::vector<std::u16string>& words = words_.Texts();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!wanted.empty() && LowerAscii(words[i]).find(wanted) == std::u16string::npos) continue;
    auto row = tab::MakeParameters({{u"id", tw::WideFormat(u"%d", int(i))}, {u"uri", words[i]}, {u"icon", icon}});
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
  words_.Save(properties.Get());
  return S_OK;
}

}  // namespace search

IUnknown* CreateSearchHistoryManager() {
  return static_cast<YzISearchHistoryManager*>(search::SearchHistoryManager::Make().Detach());
}
