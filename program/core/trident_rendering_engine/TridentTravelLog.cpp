// The view's travel-log operations: the back and forward entries of the control's travel log
// (its IServiceProvider's SID_STravelLogCursor), read nearest first, and stored lists put back.
// Every failure ends the operation quietly; titles and addresses are freed on every path.
#include <cwchar>
#include <string>

#include "TridentTravelLog.h"

#include "TridentBrowserView.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

namespace {

constexpr unsigned kLeastHistoryCount = 9;

// A text the travel log allocated, freed with it.
class TaskText {
 public:
  TaskText() = default;
  TaskText(const TaskText&) = delete;
  TaskText& operator=(const TaskText&) = delete;
  ~TaskText() { CoTaskMemFree(text_); }
  LPOLESTR* Put() { return &text_; }
  bool Read() const { return text_ != nullptr; }
  std::u16string Text() const { return text_ ? std::u16string(text_) : std::u16string(); }

 private:
  LPOLESTR text_ = nullptr;
};

ComPtr<ITravelLogStg> OpenStorage(IUnknown* browser) {
  ComPtr<IServiceProvider> services;
  ComPtr<ITravelLogStg> storage;
  if (!browser || FAILED(browser->QueryInterface(__uuidof(IServiceProvider), services.PutVoid())) || !services ||
      FAILED(services->QueryService(SID_STravelLogCursor, __uuidof(ITravelLogStg), storage.PutVoid())))
    return nullptr;
  return storage;
}

ComPtr<IEnumTravelLogEntry> OpenEntries(ITravelLogStg* storage, bool back) {
  ComPtr<IEnumTravelLogEntry> entries;
  if (!storage || FAILED(storage->EnumEntries(back ? TLEF_RELATIVE_BACK : TLEF_RELATIVE_FORE, entries.Put())))
    return nullptr;
  return entries;
}

// The next entry, null at the end or on any answer but S_OK.
ComPtr<ITravelLogEntry> NextEntry(IEnumTravelLogEntry* entries) {
  ITravelLogEntry* entry = nullptr;
  ULONG fetched = 0;
  if (entries->Next(1, &entry, &fetched) != S_OK || !entry) {
    if (entry) entry->Release();
    return nullptr;
  }
  return ComPtr<ITravelLogEntry>::Adopt(entry);
}

}  // namespace

int CountTravelLogEntries(IUnknown* browser, bool back, unsigned limit) {
  auto entries = OpenEntries(OpenStorage(browser).Get(), back);
  if (!entries) return 0;
  unsigned count = 0;
  do {
    auto entry = NextEntry(entries.Get());
    if (!entry) break;
    TaskText title;
    if (SUCCEEDED(entry->GetTitle(title.Put())) && title.Read()) ++count;
  } while (count < limit);
  return int(count);
}

void ReadTravelLogEntry(IUnknown* browser, bool back, unsigned index, std::u16string* title, std::u16string* address,
                        unsigned limit) {
  auto entries = OpenEntries(OpenStorage(browser).Get(), back);
  if (!entries) return;
  std::u16string foundTitle, foundAddress;
  unsigned position = 0;
  do {
    auto entry = NextEntry(entries.Get());
    if (!entry) break;
    TaskText entryTitle, entryAddress;
    if (FAILED(entry->GetTitle(entryTitle.Put())) || !entryTitle.Read() || FAILED(entry->GetURL(entryAddress.Put())) ||
        !entryAddress.Read())
      continue;  // an entry without both takes no position
    if (position == index) {
      foundTitle = entryTitle.Text();
      foundAddress = entryAddress.Text();
      break;
    }
    ++position;
  } while (position < limit);
  if (title) *title = foundTitle;
  if (address) *address = foundAddress;
}

void RestoreTravelLogEntries(IUnknown* browser, bool back, unsigned count, const WCHAR* const* titles,
                             const WCHAR* const* addresses) {
  auto storage = OpenStorage(browser);
  if (!OpenEntries(storage.Get(), back)) return;
  ComPtr<ITravelLogEntry> relative;
  for (unsigned i = 0; i < count; ++i) {
    if (!titles[i] || !addresses[i]) break;
    ComPtr<ITravelLogEntry> created;
    if (FAILED(storage->CreateEntry(addresses[i], titles[i], relative.Get(), back ? TRUE : FALSE, created.Put())) ||
        !created)
      break;
    relative = std::move(created);
  }
}

bool TravelLogTravelBy(IUnknown* browser, int offset) {
  auto storage = OpenStorage(browser);
  ComPtr<ITravelLogEntry> entry;
  return storage && SUCCEEDED(storage->GetRelativeEntry(offset, entry.Put())) && entry &&
         SUCCEEDED(storage->TravelTo(entry.Get()));
}

unsigned ReadRestoreHistoryCountMax() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  StringPtr value;
  if (!properties || FAILED(properties->GetValue(u"client.StdActions-RestoreBrowserHistoryItemCountMax", value.Put())) ||
      !value)
    return kLeastHistoryCount;
  const std::u16string text = GetStdStringFromInterface(value.Get(), u"");
  unsigned long long number = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return kLeastHistoryCount;
    number = number * 10 + unsigned(c - u'0');
    if (number > 0xFFFFFFFFull) return kLeastHistoryCount;
  }
  return text.empty() || number < kLeastHistoryCount ? kLeastHistoryCount : unsigned(number);
}

int BrowserView::GetBackCount(unsigned limit) {
  ComPtr<IWebBrowser2> browser;
  if (FAILED(GetWebBrowser(browser.Put()))) return 0;
  return CountTravelLogEntries(browser.Get(), true, limit);
}

int BrowserView::GetForwardCount(unsigned limit) {
  ComPtr<IWebBrowser2> browser;
  if (FAILED(GetWebBrowser(browser.Put()))) return 0;
  return CountTravelLogEntries(browser.Get(), false, limit);
}

void BrowserView::GetBackEntry(IWebBrowser2* browser, unsigned index, std::u16string* title, std::u16string* address,
                               unsigned limit) {
  ReadTravelLogEntry(browser, true, index, title, address, limit);
}

void BrowserView::GetForwardEntry(IWebBrowser2* browser, unsigned index, std::u16string* title,
                                  std::u16string* address, unsigned limit) {
  ReadTravelLogEntry(browser, false, index, title, address, limit);
}

void BrowserView::RestoreTravelLog(IWebBrowser2* browser, bool back, unsigned count, const WCHAR* const* titles,
                                   const WCHAR* const* addresses) {
  if (!browser || !titles || !addresses) return;
  BSTR location = nullptr;
  const bool showsPage = SUCCEEDED(browser->get_LocationURL(&location)) && SysStringLen(location) > 0;
  SysFreeString(location);
  if (!showsPage) return;  // the page object restores once a document is complete
  RestoreTravelLogEntries(browser, back, count, titles, addresses);
}
