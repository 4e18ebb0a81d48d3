// The page's back and forward lists read from, and restored into, a control's travel log.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TridentTravelLog.h"
#include "platform/utf16.h"

namespace {

struct Record {
  std::optional<std::u16string> title;
  std::optional<std::u16string> address;
};
using Records = std::vector<std::shared_ptr<Record>>;

LPOLESTR TaskCopy(const std::optional<std::u16string>& text) {
  if (!text) return nullptr;
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text->size() + 1) * sizeof(OLECHAR)));
  std::copy(text->begin(), text->end(), copy);
  copy[text->size()] = 0;
  return copy;
}

class Entry final : public tw::ComObject<Entry, ITravelLogEntry> {
 public:
  explicit Entry(std::shared_ptr<Record> record) : record(std::move(record)) {}
  STDMETHODIMP GetTitle(LPOLESTR* title) override {
    *title = TaskCopy(record->title);
    return record->title ? S_OK : E_FAIL;
  }
  STDMETHODIMP GetURL(LPOLESTR* address) override {
    *address = TaskCopy(record->address);
    return S_OK;  // a null address read successfully still counts as none
  }
  std::shared_ptr<Record> record;
};

class Entries final : public tw::ComObject<Entries, IEnumTravelLogEntry> {
 public:
  explicit Entries(Records records) : records_(std::move(records)) {}
  STDMETHODIMP Next(ULONG, ITravelLogEntry** entry, ULONG* fetched) override {
    if (next_ >= records_.size()) return S_FALSE;
    *entry = Entry::Make(records_[next_++]).Detach();
    if (fetched) *fetched = 1;
    return S_OK;
  }
  STDMETHODIMP Skip(ULONG) override { return E_NOTIMPL; }
  STDMETHODIMP Reset() override { return E_NOTIMPL; }
  STDMETHODIMP Clone(IEnumTravelLogEntry**) override { return E_NOTIMPL; }

 private:
  Records records_;
  size_t next_ = 0;
};

// A control's travel log: its back and forward entries, nearest first.
class Log final : public tw::ComObject<Log, IServiceProvider, ITravelLogStg> {
 public:
  Records back, forward;

  STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** object) override {
    return service == SID_STravelLogCursor ? QueryInterface(riid, object) : E_NOINTERFACE;
  }
  STDMETHODIMP CreateEntry(LPCOLESTR address, LPCOLESTR title, ITravelLogEntry* relativeTo, BOOL prepend,
                           ITravelLogEntry** entry) override {
    Records& side = prepend ? back : forward;
    auto record = std::make_shared<Record>(Record{std::u16string(title), std::u16string(address)});
    auto at = side.begin();
    if (relativeTo) {
      auto* relative = static_cast<Entry*>(relativeTo);
      at = std::find(side.begin(), side.end(), relative->record) + 1;  // one further from the current page
    }
    side.insert(at, record);
    *entry = Entry::Make(record).Detach();
    return S_OK;
  }
  STDMETHODIMP TravelTo(ITravelLogEntry*) override { return E_NOTIMPL; }
  STDMETHODIMP EnumEntries(TLENUMF flags, IEnumTravelLogEntry** entries) override {
    *entries = Entries::Make(flags == TLEF_RELATIVE_BACK ? back : forward).Detach();
    return S_OK;
  }
  STDMETHODIMP FindEntries(TLENUMF, LPCOLESTR, IEnumTravelLogEntry**) override { return E_NOTIMPL; }
  STDMETHODIMP GetCount(TLENUMF, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveEntry(ITravelLogEntry*) override { return E_NOTIMPL; }
  STDMETHODIMP GetRelativeEntry(int, ITravelLogEntry**) override { return E_NOTIMPL; }
};

Records Titled(int count) {
  Records records;
  for (int i = 0; i < count; ++i) {
    const std::u16string n = tw::Utf8ToUtf16(std::to_string(i));
    records.push_back(std::make_shared<Record>(Record{u"Page " + n, u"http://p" + n + u".test/"}));
  }
  return records;
}

TEST(TridentTravelLogTest, EntriesAreCountedAndReadByTheirPlaceUpToTheLimit) {
  struct Case {
    const char* name;
    Records back;
    unsigned limit;
    int count;
    unsigned index;
    std::u16string title;  // of the entry read at the index, empty when none
  };
  Records noAddress = Titled(3);
  noAddress[1]->address.reset();
  Records noTitle = Titled(3);
  noTitle[0]->title.reset();
  const Case cases[] = {
      {"twenty entries and a limit of 9", Titled(20), 9, 9, 8, u"Page 8"},
      {"the index at the limit reads nothing", Titled(20), 9, 9, 9, u""},
      {"an entry without address is counted but takes no place", noAddress, 9, 3, 1, u"Page 2"},
      {"an entry without title is neither counted nor read", noTitle, 9, 2, 0, u"Page 1"},
      {"a limit of 0 still counts and reads one", Titled(3), 0, 1, 0, u"Page 0"},
      {"an empty log", Records{}, 9, 0, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto log = Log::Make();
    log->back = c.back;
    IUnknown* browser = static_cast<IServiceProvider*>(log.Get());
    EXPECT_EQ(CountTravelLogEntries(browser, true, c.limit), c.count);
    EXPECT_EQ(CountTravelLogEntries(browser, false, c.limit), 0);
    std::u16string title = u"untouched", address = u"untouched";
    ReadTravelLogEntry(browser, true, c.index, &title, &address, c.limit);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(address.empty(), c.title.empty());
  }
  // Without a travel log the out texts are left alone.
  std::u16string title = u"untouched";
  ReadTravelLogEntry(nullptr, true, 0, &title, nullptr, 9);
  EXPECT_EQ(title, u"untouched");
}

TEST(TridentTravelLogTest, RestoredEntriesEndInTheirOrderAndStopAtTheFirstIncompleteOne) {
  const WCHAR* titles[] = {u"A", u"B", u"C"};
  const WCHAR* addresses[] = {u"http://a.test/", u"http://b.test/", u"http://c.test/"};
  auto log = Log::Make();
  IUnknown* browser = static_cast<IServiceProvider*>(log.Get());
  RestoreTravelLogEntries(browser, true, 3, titles, addresses);
  RestoreTravelLogEntries(browser, false, 3, titles, addresses);
  // Going back once reaches A, twice B, three times C; forward the same.
  for (const Records* side : {&log->back, &log->forward}) {
    ASSERT_EQ(side->size(), 3u);
    EXPECT_EQ(*(*side)[0]->title, u"A");
    EXPECT_EQ(*(*side)[1]->title, u"B");
    EXPECT_EQ(*(*side)[2]->title, u"C");
  }

  const WCHAR* gap[] = {u"A", nullptr, u"C"};
  auto second = Log::Make();
  RestoreTravelLogEntries(static_cast<IServiceProvider*>(second.Get()), true, 3, gap, addresses);
  EXPECT_EQ(second->back.size(), 1u);
}

}  // namespace
