/*
 * Adds, sorts, labels and colours bookmarks on top of the BookmarkManagerV3 store, and turns tabs
 * and tab groups into bookmark items. The functions keep no bookmark data of their own: they look
 * the store and the other services up by name when they need them, and the small readers turn a
 * missing store, id or property into an empty text or 0. Items are told apart by the store's type
 * number: 1 for a bookmark, 2 for a folder, 3 for a label, 4 for a group of labels. Visit data has
 * two sources, the item's extra JSON object and the HistoryManager entry of its address, and the
 * first wins for counts. A new item is created first and gets its properties one by one
 * afterwards.
 */
#include "core_library/BookmarkFacadeV3.h"

#include <algorithm>
#include <cstdlib>

#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/YzITabModel.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

namespace BookmarkFacadeV3 {

namespace {

// Fixed ids in the store. New labels are made under kLabelRoot, and the colour count walks the
// same root; bookmarks made for a tab group's label are placed in kUnclassified, and kWorkTray is
// the label taken off them again.
constexpr char16_t kLabelRoot[] = u"{00000000-0000-0000-2000-000000000001}";
constexpr char16_t kUnclassified[] = u"{00000000-0000-0000-1000-000000000003}";
constexpr char16_t kWorkTray[] = u"{00000000-0000-0000-3000-000000000002}";

// A label's stored "color" is the index of its row, so reordering the rows would recolour existing
// labels. The number in `numbered` is the index plus one: row 3 is "04Yellow". `groupColor` is the
// tab-group colour shown for the label, from 0 to 5.
struct LabelColor {
  const char16_t* name;
  const char16_t* numbered;
  int groupColor;
};

constexpr LabelColor kLabelColors[kLabelColorCount] = {
    {u"Red", u"01Red", 3},         {u"Green", u"02Green", 4},         {u"Blue", u"03Blue", 0},
    {u"Yellow", u"04Yellow", 2},   {u"Lime", u"05Lime", 4},           {u"Purple", u"06Purple", 5},
    {u"Aqua", u"07Aqua", 0},       {u"Silver", u"08Silver", 1},       {u"Magenta", u"09Magenta", 3},
    {u"Brown", u"10Brown", 2},     {u"Olive", u"11Olive", 4},         {u"Navy", u"12Navy", 0},
    {u"Gray", u"13Gray", 1},       {u"Black", u"14Black", 1},         {u"White", u"15White", 1},
    {u"BlueGreen", u"16BlueGreen", 0}, {u"PaleGreen", u"17PaleGreen", 4}, {u"SkyBlue", u"18SkyBlue", 0},
    {u"Orange", u"19Orange", 3},   {u"Pink", u"20Pink", 3},
};

// The label colours each tab-group colour prefers, in the order tried.
constexpr int kPreferredLabelColors[6][4] = {
    {2, 17, 6, 15}, {12, 7, 13, 14}, {3, 18, 10, 9}, {0, 19, 8, 18}, {1, 4, 16, 10}, {5, 8, 19, 11},
};

// Null when the plug-in is not there. The readers below accept a null store, so callers may pass
// Store().Get() on unchecked; code that calls the store directly has to test it first.
ComPtr<YzIBookmarkManagerV3> Store() { return PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3"); }

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// A missing property, a failed read and an empty value all come back as empty text, so a caller
// cannot tell them apart.
std::u16string StringProperty(YzIBookmarkManagerV3* store, LPCWSTR id, LPCWSTR key) {
  ComPtr<YzIString> value;
  if (!store || !id || FAILED(store->GetStringProperty(id, key, value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), {});
}

// 0 stands for a missing or unreadable value too, which is why callers compare with a specific
// nonzero number.
LONGLONG IntProperty(YzIBookmarkManagerV3* store, LPCWSTR id, LPCWSTR key) {
  LONGLONG value = 0;
  if (!store || !id || FAILED(store->GetIntProperty(id, key, &value))) return 0;
  return value;
}

// Ids of the direct children in the order of the store's "_children" list; empty when the list
// cannot be read.
Ids Children(YzIBookmarkManagerV3* store, LPCWSTR id) {
  Ids ids;
  ComPtr<YzIStringArray> list;
  UINT count = 0;
  if (!store || !id || FAILED(store->GetChildren(id, u"_children", list.Put())) || !list || FAILED(list->GetCount(&count)))
    return ids;
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> text;
    list->GetAt(i, text.Put());
    ids.push_back(GetStdStringFromInterface(text.Get(), {}));
  }
  return ids;
}

std::u16string DictionaryValue(YzIStringDictionary* dictionary, LPCWSTR key) {
  ComPtr<YzIString> value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), {});
}

// The leading decimal digits of a text (no sign); 0 without any.
unsigned long long LeadingDigits(const std::u16string& text) {
  unsigned long long value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    // "305s" goes 3, 30, 305 and stops at the letter; "-5" stops at once and gives 0.
    value = value * 10 + (c - u'0');
  }
  return value;
}

// A signed decimal number, 0 when the text is not one or is out of range.
long long SignedNumber(const std::u16string& text) {
  const std::string narrow = tw::Utf16ToUtf8(text);
  char* end = nullptr;
  // strtoll sets errno on a range error but does not reset it on success, so an old ERANGE would
  // otherwise turn a good number into 0.
  errno = 0;
  const long long value = std::strtoll(narrow.c_str(), &end, 10);
  // An end pointer still at the start means that no digits were read. Text after the digits is
  // ignored: "12px" gives 12, while "px" and "" give 0.
  return end == narrow.c_str() || errno == ERANGE ? 0 : value;
}

std::u16string Decimal(long long value) { return tw::Utf8ToUtf16(std::to_string(value)); }

// Fires an event that carries no data, with an empty dictionary as its parameters. Without the
// event service nothing happens.
void FireEmpty(const char16_t* name) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (events && parameters) events->FireEventNow(name, parameters.Get(), nullptr);
}

// History is looked up by address, not by bookmark id, so two bookmarks with the same address read
// the same visit data.
ComPtr<YzIStringDictionary> HistoryEntry(YzIBookmarkManagerV3* store, LPCWSTR id) {
  auto history = PluginByName<YzIHistoryManager>("HistoryManager");
  const std::u16string uri = StringProperty(store, id, u"uri");
  ComPtr<YzIStringDictionary> entry;
  if (!history || FAILED(history->Get(uri.c_str(), entry.Put()))) return {};
  return entry;
}

// The item's extra data as a JSON object; an empty object when it has none or it is no object.
WideJsonValue ExtraObject(YzIBookmarkManagerV3* store, LPCWSTR id, bool* present) {
  ComPtr<YzIString> json;
  *present = false;
  std::u16string text;
  if (store && SUCCEEDED(store->GetExtraValue(id, json.Put())) && json) text = GetStdStringFromInterface(json.Get(), {});
  WideJsonValue value;
  // `present` says that some text is stored, not that it is a usable object: "[1]" sets it and
  // still yields an empty object below.
  if (!text.empty()) {
    *present = true;
    std::u16string error;
    ParseWideJson(value, text.data(), text.data() + text.size(), &error);
  }
  // Callers index the result by key, so anything other than an object is replaced before it is
  // returned.
  if (!value.IsObject()) value = WideJsonValue::FromObject(WideJsonObject());
  return value;
}

// A string member is returned without its JSON quotes; a member of another kind goes through
// ToStr. Empty when the key is absent.
std::u16string MemberText(const WideJsonValue& object, const char16_t* key) {
  const auto* members = object.GetPayload<WideJsonObject>();
  auto it = members ? members->find(key) : WideJsonObject::const_iterator();
  // The null test has to come first: without members `it` is only default-constructed and must not
  // be compared or dereferenced.
  if (!members || it == members->end()) return {};
  return it->second.IsString() ? *it->second.GetPayload<std::u16string>() : it->second.ToStr();
}

// Case-sensitive. The length test comes first because the unsigned subtraction would wrap for a
// text shorter than the tail.
bool EndsWith(const std::u16string& text, const std::u16string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Does not test the store. Callers get here only with an id from CreateItem, which is empty when
// the store is null.
bool WriteProperty(YzIBookmarkManagerV3* store, const std::u16string& id, LPCWSTR key, const std::u16string& value) {
  return SUCCEEDED(store->SetProperty(id.c_str(), key, value.c_str()));
}

// Empty text means failure. A null parent is passed to the store as an empty id.
std::u16string CreateItem(YzIBookmarkManagerV3* store, LPCWSTR parentId, INT type) {
  ComPtr<YzIString> id;
  if (!store || FAILED(store->CreateItem(parentId ? parentId : u"", type, id.Put())) || !id) return {};
  return GetStdStringFromInterface(id.Get(), {});
}

ComPtr<YzITabManager> Tabs() { return PluginByName<YzITabManager>("TabManager"); }

std::u16string GroupProperty(YzITabGroup* group, LPCWSTR key) {
  ComPtr<YzIString> value;
  if (FAILED(group->GetProperty(key, value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), {});
}

// Kind 2 makes a folder with the tabs' bookmarks directly inside it. Kind 3 makes a label: the
// bookmarks go to the unclassified folder and are tied to the label afterwards, since a label
// marks items that live elsewhere.
std::u16string AddTabGroupAsItem(LPCWSTR parentId, LPCWSTR groupId, INT kind) {
  auto tabs = Tabs();
  auto store = Store();
  ComPtr<YzITabGroup> group;
  if (!tabs || !store || !groupId || FAILED(tabs->FindGroup(groupId, group.Put())) || !group) return {};
  const std::u16string made = CreateItem(store.Get(), parentId, kind);
  if (made.empty() || !WriteProperty(store.Get(), made, u"name", GroupProperty(group.Get(), u"title"))) return {};
  if (kind == 3) {
    // The group's colour is only a preference; the label gets a free colour close to it where
    // there is one.
    const LONGLONG color = LabelColorForTabGroupColor(INT(SignedNumber(GroupProperty(group.Get(), u"color-index"))));
    if (!WriteProperty(store.Get(), made, u"color", Decimal(color))) return {};
  }
  INT count = 0;
  group->GetTabCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    ComPtr<YzIString> tabId;
    // A tab that cannot be read is left out and the others are still added.
    if (FAILED(group->GetTab(i, tab.Put())) || !tab || FAILED(tab->GetId(tabId.Put())) || !tabId) continue;
    const std::u16string id = GetStdStringFromInterface(tabId.Get(), {});
    if (kind == 2) {
      AddBookmarkFromTab(made.c_str(), id.c_str());
      continue;
    }
    const std::u16string bookmark = AddBookmarkFromTab(kUnclassified, id.c_str());
    if (bookmark.empty()) continue;
    store->RemoveLabel(bookmark.c_str(), kWorkTray);
    store->AddLabel(bookmark.c_str(), made.c_str());
  }
  return made;
}

// The label's colour index, or -1 when it should not be counted. The range test matters because
// CollectUsedLabelColors uses the result as an array index.
int ValidLabelColor(YzIBookmarkManagerV3* store, LPCWSTR labelId) {
  // The ribbon and the work tray are the store's own labels, without a colour: counted as red
  // they would keep red from ever being free.
  if (IntProperty(store, labelId, u"permanent") == 1) return -1;
  const long long color = SignedNumber(StringProperty(store, labelId, u"color"));
  return color >= 0 && color < kLabelColorCount ? int(color) : -1;
}

// Finds a name that no item of the given type has. With the base name and "name 1" taken, the
// answer is "name 2"; an item of another type with the same name does not count. The numbers go on
// the translated text, and after 9999 tries the plain name is returned although it is taken.
// `line` is the caller's line, passed on to TranslateText with the file name.
std::u16string NewName(const char16_t* base, INT type, int line) {
  const std::u16string translated = TranslateText(base, __FILE__, line);
  if (FindItemByName(translated.c_str(), type).empty()) return translated;
  for (int n = 1; n <= 9999; ++n) {
    const std::u16string candidate = translated + u" " + Decimal(n);
    if (FindItemByName(candidate.c_str(), type).empty()) return candidate;
  }
  return translated;
}

}  // namespace

// --- visits ---

void UpdateLastVisitedTime(LPCWSTR id, LONGLONG time) {
  auto store = Store();
  if (!store) return;
  if (auto history = PluginByName<YzIHistoryManager>("HistoryManager")) {
    // A time of 0 stands for now. The FILETIME halves are joined into one 64-bit count of 100 ns
    // steps and converted to Unix seconds, the unit kept as "lastvisit"; the fraction is dropped.
    if (time == 0) {
      FILETIME now{};
      GetSystemTimeAsFileTime(&now);
      std::int64_t seconds = 0;
      long nanoseconds = 0;
      tw::FileTime100nsToUnix((std::int64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime, &seconds, &nanoseconds);
      time = seconds;
    }
    if (auto entry = YziStringDictionary::Create()) {
      for (const char16_t* key : {u"uri", u"name", u"favicon"}) entry->SetValue(key, StringProperty(store.Get(), id, key).c_str());
      entry->SetValue(u"lastvisit", Decimal(time).c_str());
      history->Add(entry.Get());
    }
  }
  // Also fired when the HistoryManager is missing; only a missing store ends the function before
  // this point.
  FireEmpty(u"BookmarkMangerV3.LastVisitedTimeUpdated");
}

// 0 when history has no entry for the item's address.
LONGLONG GetLastVisitedTime(LPCWSTR id) {
  auto store = Store();
  ComPtr<YzIStringDictionary> entry = HistoryEntry(store.Get(), id);
  return entry ? LONGLONG(LeadingDigits(DictionaryValue(entry.Get(), u"lastvisit"))) : 0;
}

// The item's own count wins over history: with "visited-count" 7 in the extra data and 12 in
// history the answer is 7. History is asked only when the extra data has no count.
INT GetVisitedCount(LPCWSTR id) {
  auto store = Store();
  bool present = false;
  const WideJsonValue extra = ExtraObject(store.Get(), id, &present);
  if (present)
    if (const std::u16string count = MemberText(extra, u"visited-count"); !count.empty()) return INT(LeadingDigits(count));
  ComPtr<YzIStringDictionary> entry = HistoryEntry(store.Get(), id);
  return entry ? INT(LeadingDigits(DictionaryValue(entry.Get(), u"count"))) : 0;
}

void SetVisitedCount(LPCWSTR id, INT count) {
  auto store = Store();
  bool present = false;
  WideJsonValue extra = ExtraObject(store.Get(), id, &present);
  // Only items that already have extra data keep a count of their own. The test also covers a null
  // store, for which `present` stays false, so the write below is reached only with a store.
  if (!present) return;
  extra[u"visited-count"] = WideJsonValue::FromString(Decimal(count));
  // The whole object is written back, so the other members that were parsed from it are kept.
  store->SetExtraValue(id, extra.Serialize().c_str());
}

// An item whose extra data is "{}" and whose history count is 4 gets "5" stored, and from then on
// its own count is used. An item without extra data is not changed, but the event is fired in
// either case.
void IncrementVisitedCount(LPCWSTR id) {
  if (Store()) SetVisitedCount(id, GetVisitedCount(id) + 1);
  FireEmpty(u"BookmarkMangerV3.VisitedCountIncremented");
}

// --- adding ---

std::u16string AddBookmark(LPCWSTR parentId, LPCWSTR name, LPCWSTR uri, LPCWSTR comment) {
  auto store = Store();
  const std::u16string made = CreateItem(store.Get(), parentId, 1);
  if (made.empty()) return {};
  // Null texts are stored as empty ones. A failed write here ends the call with an empty result,
  // whereas a favicon that cannot be written does not.
  if (!WriteProperty(store.Get(), made, u"name", Text(name)) || !WriteProperty(store.Get(), made, u"uri", Text(uri))) return {};
  if (comment && !WriteProperty(store.Get(), made, u"comment", comment)) return {};
  const std::u16string address = Text(uri);
  // The page's icon as the favicon store knows it now, so that the bar and the panel show it at
  // once; a page without one of its own (S_FALSE: the default icon) gets none.
  if (auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService")) {
    StringPtr icon;
    // Compared with S_OK and not tested with SUCCEEDED, because S_FALSE also counts as success.
    if (resources->GetResourcePath((u"favicon://" + address).c_str(), icon.Put(), 0) == S_OK && icon)
      WriteProperty(store.Get(), made, u"favicon", GetStdStringFromInterface(icon.Get(), {}));
  }
  // GetFeedUri answers only for items that carry this mark. The endings are matched
  // case-sensitively.
  if (EndsWith(address, u".xml") || EndsWith(address, u".rdf") || EndsWith(address, u".feed"))
    if (!WriteProperty(store.Get(), made, u"feed", u"1")) return {};
  return made;
}

std::u16string AddBookmarkFromTab(LPCWSTR parentId, LPCWSTR tabId) {
  auto tabs = Tabs();
  ComPtr<YzITab> tab;
  if (!tabs || !tabId || FAILED(tabs->FindTab(tabId, tab.Put())) || !tab) return {};
  std::u16string title, address;
  ComPtr<YzIBrowser> browser;
  // A tab with a browser gives its current title and address; a tab without one is read from the
  // properties kept on the tab itself.
  if (SUCCEEDED(tab->GetBrowser(browser.Put())) && browser) {
    auto read = [&](LPCWSTR key) {
      UnknownPtr value;
      if (FAILED(browser->GetProperty(key, value.Put())) || !value) return std::u16string();
      ComPtr<YzIString> text;
      // The browser hands its properties out as plain IUnknown, so the text interface has to be
      // asked for before the value can be read.
      value->QueryInterface(tw::kInterfaceId<YzIString>, reinterpret_cast<void**>(text.Put()));
      return GetStdStringFromInterface(text.Get(), {});
    };
    title = read(u"title");
    address = read(u"uri");
  } else {
    auto read = [&](LPCWSTR key) {
      ComPtr<YzIVariant> value;
      LPCWSTR text = nullptr;
      if (FAILED(tab->GetProperty(key, value.Put())) || !value || FAILED(value->GetString(&text)) || !text) return std::u16string();
      return std::u16string(text);
    };
    title = read(u"title");
    address = read(u"uri");
  }
  return AddBookmark(parentId, title.c_str(), address.c_str(), nullptr);
}

std::u16string AddFolder(LPCWSTR parentId, double position, LPCWSTR name) {
  if (!parentId || !name) return {};
  auto store = Store();
  const std::u16string made = CreateItem(store.Get(), parentId, 2);
  if (made.empty()) return {};
  WriteProperty(store.Get(), made, u"name", name);
  // CreateItem takes no position, so the folder is created in its parent first and then moved
  // within that same parent.
  store->MoveItem(made.c_str(), parentId, position);
  return made;
}

std::u16string AddTabGroupAsFolder(LPCWSTR parentId, LPCWSTR groupId) { return AddTabGroupAsItem(parentId, groupId, 2); }
std::u16string AddTabGroupAsLabel(LPCWSTR parentId, LPCWSTR groupId) { return AddTabGroupAsItem(parentId, groupId, 3); }

// --- feeds and positions ---

std::u16string GetFeedUri(LPCWSTR id) {
  if (!id) return {};
  auto store = Store();
  // A separate "feeduri" goes before the bookmark's own address.
  std::u16string candidate = StringProperty(store.Get(), id, u"feeduri");
  if (candidate.empty()) candidate = StringProperty(store.Get(), id, u"uri");
  if (StringProperty(store.Get(), id, u"type") != u"item" || IntProperty(store.Get(), id, u"feed") != 1) return {};
  if (EndsWith(candidate, u".xml") || EndsWith(candidate, u".rdf")) return candidate;
  // The ".feed" ending is only a marker and is cut off, five characters: "news.feed" becomes
  // "news". Addresses ending in ".xml" or ".rdf" are returned whole.
  if (EndsWith(candidate, u".feed")) return candidate.substr(0, candidate.size() - 5);
  return {};
}

double GetRelativePosition(LPCWSTR id) {
  auto store = Store();
  const LONGLONG position = IntProperty(store.Get(), id, u"_position");
  const std::u16string parent = StringProperty(store.Get(), id, u"_parent");
  const std::size_t count = parent.empty() ? 0 : Children(store.Get(), parent.c_str()).size();
  // Position 2 among 4 children gives 0.5; the casts keep this from being an integer division. An
  // item without a parent, or whose parent lists no children, gets 1.0, which also avoids dividing
  // by zero.
  return count == 0 ? 1.0 : double(position) / double(count);
}

// --- sorting ---

Ids SortItems(const Ids& ids, const std::u16string& type, bool ascending) {
  // An unset or unknown sort setting keeps the folder as it is: sorting to nothing would show
  // an empty folder.
  if (type != u"name" && type != u"uri" && type != u"visited-time" && type != u"visited-count") return ids;
  auto store = Store();
  if (!store) return {};
  struct Record {
    std::u16string id, name, uri;
    LONGLONG time = 0;
    long long count = 0;
  };
  // Folders and other items are sorted apart, and folders come first in the result whatever the
  // sort type.
  std::vector<Record> folders, items;
  for (const std::u16string& id : ids) {
    Record record{id, StringProperty(store.Get(), id.c_str(), u"name"), StringProperty(store.Get(), id.c_str(), u"uri")};
    // Visit data is collected once per item here, so the comparisons below need no store or
    // history lookups.
    record.time = GetLastVisitedTime(id.c_str());
    bool present = false;
    WideJsonValue extra = ExtraObject(store.Get(), id.c_str(), &present);
    // Sorting can write to the store: an item without its own count takes the one from history and
    // keeps it, and GetVisitedCount answers from that copy afterwards. Without a history entry the
    // "0" serves this sort only and is not stored.
    if (MemberText(extra, u"visited-count").empty()) {
      extra[u"visited-count"] = WideJsonValue::FromString(u"0");
      if (ComPtr<YzIStringDictionary> entry = HistoryEntry(store.Get(), id.c_str())) {
        extra[u"visited-count"] = WideJsonValue::FromString(DictionaryValue(entry.Get(), u"count"));
        store->SetExtraValue(id.c_str(), extra.Serialize().c_str());
      }
    }
    record.count = SignedNumber(MemberText(extra, u"visited-count"));
    (IntProperty(store.Get(), id.c_str(), u"type") == 2 ? folders : items).push_back(std::move(record));
  }
  // Items named "-" come before all others. Two of them fall through to the name comparison, which
  // finds them equal, so the order stays a valid one for std::sort.
  auto byName = [](const Record& a, const Record& b) {
    if ((a.name == u"-") != (b.name == u"-")) return a.name == u"-";
    return lstrcmpW(a.name.c_str(), b.name.c_str()) < 0;
  };
  if (type == u"name") {
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(items.begin(), items.end(), byName);
  } else if (type == u"uri") {
    std::sort(items.begin(), items.end(), [](const Record& a, const Record& b) { return lstrcmpW(a.uri.c_str(), b.uri.c_str()) < 0; });
  } else if (type == u"visited-time") {
    // Without reversal the latest visit comes first, and equal times are ordered by name. The
    // count sort below works the same way: counts 5, 9, 5 become 9, 5, 5.
    std::sort(items.begin(), items.end(), [](const Record& a, const Record& b) { return a.time != b.time ? a.time > b.time : a.name < b.name; });
  } else {
    std::sort(items.begin(), items.end(), [](const Record& a, const Record& b) { return a.count != b.count ? a.count > b.count : a.name < b.name; });
  }
  if (!ascending) {
    // Folders are reversed only for the name sort, since the other types leave them in the order
    // they came in.
    if (type == u"name") std::reverse(folders.begin(), folders.end());
    std::reverse(items.begin(), items.end());
  }
  Ids sorted;
  for (const auto* group : {&folders, &items})
    for (const Record& record : *group) sorted.push_back(record.id);
  return sorted;
}

namespace {

Ids SortBySettings(const Ids& ids, const char16_t* typeKey, const char16_t* ascendingKey) {
  // Without the settings there is no sort to apply: the list stays as it is.
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return ids;
  // Only the exact text "true" means ascending; an unset value sorts in reverse.
  return SortItems(ids, ReadSettingText(properties.Get(), typeKey), ReadSettingText(properties.Get(), ascendingKey) == u"true");
}

}  // namespace

Ids SortItemsForFolders(const Ids& ids) {
  return SortBySettings(ids, u"client.FolderBookmark-SortType", u"client.FolderBookmark-SortAscending");
}

Ids SortItemsForOmbrixFS(const Ids& ids) { return SortBySettings(ids, u"client.OmbrixFS-SortType", u"client.OmbrixFS-SortAscending"); }

// --- per-item settings ---

bool IsOmbrixFSMode() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  return properties && ReadSettingText(properties.Get(), u"client.ClientSetting-BookmarkManagementMode") == u"ombrixfs";
}

// The item's own setting wins, then that of the nearest ancestor that has one. In the "ombrixfs"
// mode nothing is inherited.
std::u16string GetIndividualSettings(LPCWSTR id) {
  auto store = Store();
  if (const std::u16string own = StringProperty(store.Get(), id, u"individual"); !own.empty()) return own;
  if (IsOmbrixFSMode()) return {};
  std::u16string parent = StringProperty(store.Get(), id, u"_parent");
  // The depth limit ends the walk even if the parent links form a loop.
  for (int depth = 0; !parent.empty() && depth < 10000; ++depth) {
    if (const std::u16string text = StringProperty(store.Get(), parent.c_str(), u"individual"); !text.empty()) return text;
    parent = StringProperty(store.Get(), parent.c_str(), u"_parent");
  }
  return {};
}

// --- labels ---

std::u16string FindItemByName(LPCWSTR name, INT type) {
  // Returns the first match in the store's order; type -1 accepts an item of any type.
  auto store = Store();
  ComPtr<YzIStringArray> found;
  UINT count = 0;
  if (!store || !name || FAILED(store->FindItemsByProperty(u"name", name, found.Put())) || !found || FAILED(found->GetCount(&count)))
    return {};
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> id;
    found->GetAt(i, id.Put());
    const std::u16string text = GetStdStringFromInterface(id.Get(), {});
    if (type == -1 || IntProperty(store.Get(), text.c_str(), u"type") == type) return text;
  }
  return {};
}

// An existing label of that name is returned as it is, and `color` is then ignored. For a new
// label, -1 asks for a free colour.
std::u16string GetOrCreateLabel(LPCWSTR name, LONGLONG color) {
  if (!name) return {};
  if (std::u16string existing = FindItemByName(name, 3); !existing.empty()) return existing;
  auto store = Store();
  const std::u16string made = CreateItem(store.Get(), kLabelRoot, 3);
  if (made.empty()) return {};
  WriteProperty(store.Get(), made, u"name", name);
  if (color == -1) color = PickFreeLabelColor();
  WriteProperty(store.Get(), made, u"color", Decimal(color));
  return made;
}

// Creates the label when no label has that name yet. E_FAIL stands for a null argument or a
// missing store.
HRESULT AddLabelToItem(LPCWSTR id, LPCWSTR labelName) {
  auto store = Store();
  if (!id || !labelName || !store) return E_FAIL;
  std::u16string label = FindItemByName(labelName, 3);
  if (label.empty()) label = GetOrCreateLabel(labelName, -1);
  store->AddLabel(id, label.c_str());
  return S_OK;
}

// Looks at direct children only; an item deeper inside the folder is not found.
bool IsChildOf(LPCWSTR id, LPCWSTR folderId) {
  if (!id || !folderId) return false;
  const Ids children = Children(Store().Get(), folderId);
  return std::find(children.begin(), children.end(), std::u16string(id)) != children.end();
}

// Counts how many labels use each colour index, both labels directly under the root and those one
// level down inside label groups.
std::array<int, kLabelColorCount> CollectUsedLabelColors() {
  std::array<int, kLabelColorCount> used{};
  auto store = Store();
  for (const std::u16string& child : Children(store.Get(), kLabelRoot)) {
    const LONGLONG type = IntProperty(store.Get(), child.c_str(), u"type");
    if (type == 3) {
      if (int color = ValidLabelColor(store.Get(), child.c_str()); color >= 0) ++used[color];
    } else if (type == 4) {
      for (const std::u16string& label : Children(store.Get(), child.c_str()))
        if (IntProperty(store.Get(), label.c_str(), u"type") == 3)
          if (int color = ValidLabelColor(store.Get(), label.c_str()); color >= 0) ++used[color];
    }
  }
  return used;
}

// The lowest index that no label uses. When all colours are in use, a random one is shared.
LONGLONG PickFreeLabelColor() {
  const auto used = CollectUsedLabelColors();
  for (int i = 0; i < kLabelColorCount; ++i)
    if (used[i] == 0) return i;
  return std::rand() % kLabelColorCount;
}

// Tries the group's preferred colours in order. For group colour 3 these are 0, 19, 8 and 18: with
// 0 in use and 19 free the answer is 19, Pink. An unknown group colour, or four taken preferences,
// falls back to any free colour.
LONGLONG LabelColorForTabGroupColor(INT groupColor) {
  if (groupColor < 0 || groupColor > 5) return PickFreeLabelColor();
  const auto used = CollectUsedLabelColors();
  for (int color : kPreferredLabelColors[groupColor])
    if (used[color] == 0) return color;
  return PickFreeLabelColor();
}

// Not an exact inverse of the function above: group colour 2 may get label colour 18, Orange,
// which maps back to 3. The parameter is unsigned, so a negative colour turns into a large number
// and gives 0.
INT TabGroupColorForLabelColor(UINT labelColor) { return labelColor < kLabelColorCount ? kLabelColors[labelColor].groupColor : 0; }

namespace {

// Builds the icon's address from the prefix, the colour name and ".png": colour 3 ends in
// "04Yellow.png" when numbered and in "Yellow.png" otherwise. A colour outside the table gives
// empty text.
std::u16string LabelIcon(LPCWSTR labelId, const char16_t* prefix, bool numbered) {
  const long long color = SignedNumber(StringProperty(Store().Get(), labelId, u"color"));
  if (color < 0 || color >= kLabelColorCount) return {};
  return prefix + std::u16string(numbered ? kLabelColors[color].numbered : kLabelColors[color].name) + u".png";
}

}  // namespace

std::u16string GetLabelIconUri(LPCWSTR labelId) { return LabelIcon(labelId, u"skin://widget/Panel/Bookmark/FaviconLabel_", true); }
std::u16string GetLabelModuleIconUri(LPCWSTR labelId) {
  return LabelIcon(labelId, u"skin://widget/module/LabelBookmark/Leftlabel_", false);
}
std::u16string GetBookmarkBarLabelIconUri(LPCWSTR labelId) {
  return LabelIcon(labelId, u"skin://widget/toolbar/BookmarkBar/Bookmarkbarlabel_", true);
}

std::u16string MakeNewLabelName() { return NewName(u"新規ラベル", 3, __LINE__); }
std::u16string MakeNewLabelGroupName() { return NewName(u"新規ラベルグループ", 4, __LINE__); }

// --- account messages ---

std::u16string ExtractErrorCode(const std::u16string& text) {
  const std::size_t open = text.find(u" - (");
  if (open == std::u16string::npos) return text;
  // Skips the four characters of the opening mark. In "Login failed - (5501)" the mark is at 12,
  // so the code starts at 16 and ends before the bracket at 20, giving "5501".
  const std::size_t start = open + 4;
  const std::size_t close = text.find(u')', start);
  if (close == std::u16string::npos) return text;
  return text.substr(start, close - start);
}

std::u16string GetAccountErrorMessage(const std::u16string& text) {
  struct Message {
    std::initializer_list<const char16_t*> codes;
    const char16_t* message;
  };
  static const Message kMessages[] = {
      {{u"5501", u"5403", u"5502", u"5503", u"4401", u"4403", u"4402", u"7001", u"7403", u"702", u"8001", u"8403",
        u"L002", u"9001", u"9403", u"UL002", u"3001", u"3403", u"302", u"303", u"6001", u"6403", u"602", u"603"},
       u"ユーザー名とパスワードが一致しません。"},
      {{u"7007"}, u"ブックマークが多すぎます。"},
      {{u"101"}, u"ユーザー名は英数字とアンダースコアからなる 4-32 文字を設定してください。"},
      {{u"105", u"1403", u"1003"}, u"そのユーザー名は取得できません。"},
      {{u"102", u"604", u"606"}, u"メールアドレスの形式が正しくありません。"},
      {{u"104", u"605", u"607"}, u"パスワードは 4-32 文字を設定してください。"},
      {{u"2001", u"2403"}, u"ユーザー名が有効ではありません。"},
  };
  // A text without the bracketed form comes back whole, so a bare code such as "7007" is matched
  // as well.
  const std::u16string code = ExtractErrorCode(text);
  for (const Message& row : kMessages)
    for (const char16_t* each : row.codes)
      if (code == each) return TranslateText(row.message, __FILE__, __LINE__);
  // An unknown code shows the caller's full text, not just the code taken from it.
  return text;
}

}  // namespace BookmarkFacadeV3

// Reads "key:value" pairs separated by commas, with blanks trimmed around both halves. "a:1, b :
// 2,c" gives a=1 and b=2. A repeated key keeps its last value.
std::map<std::u16string, std::u16string> ParseKeyValueList(const std::u16string& text) {
  std::map<std::u16string, std::u16string> entries;
  auto trim = [](std::u16string s) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!s.empty() && blank(s.front())) s.erase(s.begin());
    while (!s.empty() && blank(s.back())) s.pop_back();
    return s;
  };
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(u',', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string piece = text.substr(start, end - start);
    const std::size_t colon = piece.find(u':');
    // A piece must hold exactly one colon. Pieces with none or with several, such as "t:10:30",
    // are skipped, so a value cannot contain a colon.
    if (colon != std::u16string::npos && piece.find(u':', colon + 1) == std::u16string::npos)
      entries[trim(piece.substr(0, colon))] = trim(piece.substr(colon + 1));
    // After the last piece `end` is the text's size, so this step moves `start` past it and ends
    // the loop.
    start = end + 1;
  }
  return entries;
}
