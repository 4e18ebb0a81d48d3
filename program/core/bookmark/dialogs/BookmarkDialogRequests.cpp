/*
 * Translates between event parameters and the data the bookmark dialogs work with. In one
 * direction a request's dictionary becomes a BookmarkRequest, which FindExistingBookmark then
 * overwrites with the stored values if the address is already bookmarked. In the other direction
 * RunAddToBookmark collects data from the active tab and fires an event with it. Missing values
 * are not errors here: they turn into empty text or 0, and lookups that fail leave the request as
 * it was.
 */
#include "BookmarkDialogRequests.h"

#include "BookmarkDialog.h"
#include "ValueHelpers.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITabModel.h"

namespace bookmark_dialogs {

namespace {

// A browser property as text: the page answers with strings and variants alike.
std::u16string BrowserText(YzIBrowser* browser, const char16_t* key) {
  UnknownPtr value;
  if (!browser || FAILED(browser->GetProperty(key, value.Put())) || !value) return {};
  // Two attempts: the value is asked for its string interface first and converted from a variant
  // only if it has none. A value with neither gives empty text.
  ComPtr<YzIString> text;
  if (SUCCEEDED(value->QueryInterface(tw::kInterfaceId<YzIString>, reinterpret_cast<void**>(text.Put()))) && text)
    return GetStdStringFromInterface(text.Get(), u"");
  ComPtr<YzIVariant> variant;
  if (FAILED(value->QueryInterface(tw::kInterfaceId<YzIVariant>, reinterpret_cast<void**>(variant.Put()))) || !variant) return {};
  return CStringToStdString(VariantToStringOrDefault(variant.Get(), CStringW()));
}

std::u16string TabId(YzITab* tab) {
  ComPtr<YzIString> id;
  tab->GetId(id.Put());
  return GetStdStringFromInterface(id.Get(), u"");
}

// The tab's browser, made when the tab has none yet.
ComPtr<YzIBrowser> BrowserOf(YzITabManager* tabs, YzITab* tab) {
  // May still return null when creation fails; BrowserText accepts that and answers with empty
  // text.
  ComPtr<YzIBrowser> browser;
  if (SUCCEEDED(tab->GetBrowser(browser.Put())) && browser) return browser;
  ComPtr<YzITabController> controller;
  if (SUCCEEDED(tabs->GetTabController(controller.Put())) && controller) controller->EnsureBrowserExists(tab);
  // The outcome of EnsureBrowserExists is not checked; the second GetBrowser decides. The pointer
  // is cleared first so that Put starts from an empty one.
  browser = nullptr;
  tab->GetBrowser(browser.Put());
  return browser;
}

// Null when the dictionary cannot be created, so callers pass the result on without dereferencing
// it.
ComPtr<YziStringDictionary> Dictionary(std::initializer_list<std::pair<const char16_t*, std::u16string>> pairs) {
  ComPtr<YziStringDictionary> made(YziStringDictionary::Create());
  if (made)
    for (const auto& [key, value] : pairs) made->SetValue(key, value.c_str());
  return made;
}

}  // namespace

std::u16string ParameterText(YzIStringDictionary* parameters, const char16_t* key) {
  ComPtr<YzIString> value;
  if (!parameters || FAILED(parameters->GetValue(key, value.Put()))) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

BookmarkRequest ReadBookmarkRequest(YzIStringDictionary* parameters) {
  BookmarkRequest request;
  request.title = ParameterText(parameters, u"title");
  request.uri = ParameterText(parameters, u"uri");
  request.comment = ParameterText(parameters, u"comment");
  // Positions come as decimal text: "120" gives 120, while a missing or unreadable value gives 0.
  request.x = WStringToIntOrDefault(ParameterText(parameters, u"position-x"), 0, 10);
  request.y = WStringToIntOrDefault(ParameterText(parameters, u"position-y"), 0, 10);
  request.align = ParameterText(parameters, u"position-align");
  return request;
}

// Needs request.uri to be filled in already, so ReadBookmarkRequest has to run first. Without a
// match the request is unchanged, and the empty itemId marks the address as new.
void FindExistingBookmark(YzIBookmarkManagerV3* store, BookmarkRequest& request) {
  ComPtr<YzIStringArray> ids;
  if (FAILED(store->FindItemsByProperty(u"uri", request.uri.c_str(), ids.Put())) || !ids) return;
  UINT count = 0;
  ids->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> id;
    // An entry that cannot be read is skipped rather than ending the search, so a later one can
    // still match.
    if (FAILED(ids->GetAt(i, id.Put()))) continue;
    const std::u16string found = GetStdStringFromInterface(id.Get(), u"");
    LONGLONG type = 0;
    if (FAILED(store->GetIntProperty(found.c_str(), u"type", &type)) || type != 1) continue;
    // Reads one text of the matched entry. A property that the entry lacks reads as empty and
    // still replaces the request's value, so the stored bookmark wins even where it is blank.
    auto read = [&](const char16_t* key) {
      ComPtr<YzIString> value;
      store->GetStringProperty(found.c_str(), key, value.Put());
      return GetStdStringFromInterface(value.Get(), u"");
    };
    request.title = read(u"name");
    request.comment = read(u"comment");
    request.itemId = found;
    // Further bookmarks of the same address are ignored; the first one in the store's order is
    // taken.
    return;
  }
}

void RunAddToBookmark() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  if (!tabs) return;
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> tab;
  // The manager may answer the current group with a warning result; the group itself counts.
  tabs->GetCurrentGroup(group.Put());
  // Without a current group or an active tab the action ends silently and no event is fired.
  if (!group || FAILED(group->GetActiveTab(tab.Put())) || !tab) return;
  // The temporary pointer returned by BrowserOf lives until the end of this statement, which keeps
  // the browser referenced while its property is read.
  const std::u16string description = BrowserText(BrowserOf(tabs.Get(), tab.Get()).Get(), u"description");
  // Only the tab's id and the page description are sent; title and address are not among the
  // parameters.
  auto parameters = Dictionary({{u"tab-id", TabId(tab.Get())}, {u"comment", description}});
  if (auto events = ServiceByName<YzIEventService>("EventService"))
    events->FireEventNow(u"BookmarkStatusItem.OpenBookmarkDialog", parameters.Get(), nullptr);
}

}  // namespace bookmark_dialogs
