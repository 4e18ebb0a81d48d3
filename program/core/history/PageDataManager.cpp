#include "PageDataManager.h"

#include <optional>
#include <sstream>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITabModel.h"
#include "platform/utf16.h"

namespace history {
namespace {

using boost::posix_time::ptime;
using Tree = boost::property_tree::ptree;

// Older than any stamp this store writes: a record must be strictly newer to be chosen.
constexpr char kOldestStamp[] = "19901109T142607.804962000";

std::optional<ptime> ParseStamp(const std::u16string& stamp) {
  try {
    return boost::posix_time::from_iso_string(tw::Utf16ToUtf8(stamp));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

HRESULT HandOutDictionary(const std::vector<std::pair<std::u16string, std::u16string>>& entries,
                          YzIStringDictionary** out) {
  auto made = YziStringDictionary::Create();
  if (!made) return E_FAIL;
  for (const auto& [key, value] : entries) made->SetValue(key.c_str(), value.c_str());
  *out = ComPtr<YzIStringDictionary>(std::move(made)).Detach();
  return S_OK;
}

// Whether the id names a tab, a browser or a bookmark item.
bool IsKnownPage(const std::u16string& pageId) {
  if (auto tabs = PluginByName<YzITabManager>("TabManager")) {
    ComPtr<YzITab> tab;
    if (SUCCEEDED(tabs->FindTab(pageId.c_str(), tab.Put())) && tab) return true;
  }
  if (auto browsers = PluginByName<YzIBrowserManager>("BrowserManager")) {
    ComPtr<YzIBrowser> browser;
    if (SUCCEEDED(browsers->FindBrowser(pageId.c_str(), browser.Put())) && browser) return true;
  }
  if (auto bookmarks = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3")) {
    StringPtr id;
    if (SUCCEEDED(bookmarks->GetStringProperty(pageId.c_str(), u"id", id.Put())) && id) return true;
  }
  return false;
}

// The tab model must be there to tell what an id names.
bool TabModelPresent() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  return tabs && SUCCEEDED(tabs->GetTabController(controller.Put())) && controller;
}

}  // namespace

std::u16string PageDataStampNow() {
  std::string stamp = boost::posix_time::to_iso_string(boost::posix_time::microsec_clock::local_time());
  // The clock gives microseconds; the stamp carries nanoseconds.
  if (stamp.find('.') != std::string::npos) stamp += "000";
  return tw::Utf8ToUtf16(stamp);
}

STDMETHODIMP PageDataManager::GetValue(LPCWSTR pageId, LPCWSTR key, YzIString** value) {
  if (!pageId || !key) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = nullptr;
  auto page = pages_.find(pageId);
  if (page == pages_.end()) return E_FAIL;
  auto entry = page->second.find(key);
  if (entry == page->second.end()) return E_FAIL;
  return HandOutText(value, entry->second.value.c_str());
}

STDMETHODIMP PageDataManager::SetValue(LPCWSTR pageId, LPCWSTR key, LPCWSTR value) {
  if (!pageId || !key || !value) return E_INVALIDARG;
  return GuardHResult([&] {
    pages_[pageId][key] = Entry{value, PageDataStampNow()};
    return S_OK;
  });
}

STDMETHODIMP PageDataManager::RemoveValue(LPCWSTR pageId, LPCWSTR key) {
  if (!pageId || !key) return E_INVALIDARG;
  auto page = pages_.find(pageId);
  if (page == pages_.end() || !page->second.erase(key)) return S_FALSE;
  return S_OK;
}

STDMETHODIMP PageDataManager::GetValues(LPCWSTR pageId, YzIStringDictionary** values) {
  if (!pageId) return E_INVALIDARG;
  if (!values) return E_POINTER;
  *values = nullptr;
  auto page = pages_.find(pageId);
  if (page == pages_.end() || page->second.empty()) return E_FAIL;
  return GuardHResult([&] {
    std::vector<std::pair<std::u16string, std::u16string>> entries;
    for (const auto& [key, entry] : page->second) entries.emplace_back(key, entry.value);
    return HandOutDictionary(entries, values);
  });
}

STDMETHODIMP PageDataManager::SetValues(LPCWSTR pageId, YzIStringDictionary* values) {
  if (!pageId || !values) return E_INVALIDARG;
  return GuardHResult([&] {
    HRESULT result = S_OK;
    ForEachStringDictionaryEntry(values, [&](const CStringW& key, const CStringW& value) {
      if (FAILED(SetValue(pageId, key.GetString(), value.GetString()))) result = E_FAIL;
    });
    return result;
  });
}

STDMETHODIMP PageDataManager::GetPageValue(LPCWSTR pageId, LPCWSTR key, YzIString** value) {
  if (!pageId || !key) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = nullptr;
  return GuardHResult([&]() -> HRESULT {
    const std::u16string id(pageId);
    if (!IsKnownPage(id)) return E_FAIL;
    const Entry* best = nullptr;
    ptime bestStamp = *ParseStamp(tw::Utf8ToUtf16(kOldestStamp));
    if (const Record* record = BoundRecord(id)) {
      if (auto entry = record->find(key); entry != record->end()) {
        auto stamp = ParseStamp(entry->second.lastUpdate);
        if (stamp && *stamp > bestStamp) {
          bestStamp = *stamp;
          best = &entry->second;
        }
      }
    }
    if (best) return HandOutText(value, best->value.c_str());
    const std::u16string text = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), key);
    if (text.empty()) return E_FAIL;
    return HandOutText(value, text.c_str());
  });
}

STDMETHODIMP PageDataManager::GetPageValues(LPCWSTR pageId, YzIStringDictionary** values) {
  if (!pageId) return E_INVALIDARG;
  if (!values) return E_POINTER;
  *values = nullptr;
  return GuardHResult([&] {
    const std::u16string id(pageId);
    std::vector<std::pair<std::u16string, std::u16string>> entries;
    if (IsKnownPage(id))
      if (const Record* record = BoundRecord(id))
        for (const auto& [key, entry] : *record) entries.emplace_back(key, entry.value);
    return HandOutDictionary(entries, values);
  });
}

// A tab binds its own record and a browser its own, which is also the record of the browser
// of the tab that holds it: tabs and browsers keep their values under their own ids, and a
// tab's value is not found through its browser's id.
const PageDataManager::Record* PageDataManager::BoundRecord(const std::u16string& pageId) const {
  if (!TabModelPresent()) return nullptr;
  auto page = pages_.find(pageId);
  return page == pages_.end() || page->second.empty() ? nullptr : &page->second;
}

STDMETHODIMP PageDataManager::ExportJson(LPCWSTR text, YzIString** json) {
  if (!text) return E_INVALIDARG;
  if (!json) return E_POINTER;
  *json = nullptr;
  return GuardHResult([&] {
    Tree root;
    for (const auto& [pageId, record] : pages_) {
      Tree page;
      for (const auto& [key, entry] : record) {
        Tree stored;
        // Appended by name, not put by path: ids and keys hold points of their own.
        stored.push_back({"value", Tree(tw::Utf16ToUtf8(entry.value))});
        stored.push_back({"lastupdate", Tree(tw::Utf16ToUtf8(entry.lastUpdate))});
        page.push_back({tw::Utf16ToUtf8(key), stored});
      }
      root.push_back({tw::Utf16ToUtf8(pageId), page});
    }
    std::ostringstream out;
    boost::property_tree::write_json(out, root, true);
    return HandOutText(json, tw::Utf8ToUtf16(out.str()).c_str());
  });
}

STDMETHODIMP PageDataManager::ImportJson(LPCWSTR text, LPCWSTR json) {
  if (!text || !json) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    Tree root;
    try {
      std::istringstream in(tw::Utf16ToUtf8(json));
      boost::property_tree::read_json(in, root);
    } catch (const boost::property_tree::json_parser_error&) {
      return E_FAIL;
    }
    // The whole text is checked before anything is stored, so a damaged one changes nothing.
    struct Imported {
      std::u16string page, key;
      Entry entry;
    };
    std::vector<Imported> imported;
    for (const auto& [pageId, page] : root) {
      if (pageId.empty() || !page.data().empty()) return E_FAIL;
      for (const auto& [key, stored] : page) {
        auto value = stored.get_child_optional("value");
        auto lastUpdate = stored.get_child_optional("lastupdate");
        if (key.empty() || !value || !lastUpdate || !value->empty() || !lastUpdate->empty()) return E_FAIL;
        imported.push_back({tw::Utf8ToUtf16(pageId), tw::Utf8ToUtf16(key),
                            Entry{tw::Utf8ToUtf16(value->data()), tw::Utf8ToUtf16(lastUpdate->data())}});
      }
    }
    for (auto& each : imported) pages_[each.page][each.key] = std::move(each.entry);
    return S_OK;
  });
}

STDMETHODIMP PageDataManager::GetGUID(YzIString** guid) { return HandOutText(guid, u"{1796a1ec-e8b3-11df-8097-001ec20a914a}"); }

}  // namespace history

IUnknown* CreatePageDataManager() {
  return static_cast<YzIPageDataManager*>(history::PageDataManager::Make().Detach());
}
