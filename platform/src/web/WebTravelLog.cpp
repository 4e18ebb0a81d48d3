// The control's travel log as ITravelLogStg: its entries are the pages of the control's history,
// read as they are when asked (title and address copied into each entry), named by the id of
// their history entry so that an entry stays the same while others are added around it. Used
// on the control's thread.
#include <algorithm>
#include <vector>

#include "web/WebBrowserControl.h"

namespace tw::web {
namespace {

// COM's rule is that the caller frees such a text with CoTaskMemFree, so it has to come from the
// matching allocator. Null when there is no memory.
LPOLESTR TaskCopy(const std::string& utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (!copy) return nullptr;
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = 0;
  return copy;
}

// The private id by which the log knows its own entries.
constexpr IID kTravelEntryId = GuidFromText("2F0B6E8A-94C3-4D1E-A7B5-6C3D9E0F1A28");

// An entry can outlive its place in the history: the texts are fixed when it is made and only the
// id is looked up again on use, so TravelTo answers E_INVALIDARG once no history entry has that
// id.
class TravelEntry final : public ComObject<TravelEntry, AlsoAnswers<ITravelLogEntry, kTravelEntryId>> {
 public:
  TravelEntry(unsigned id, std::string url, std::string title)
      : id_(id), url_(std::move(url)), title_(std::move(title)) {}
  unsigned id() const { return id_; }

  STDMETHODIMP GetTitle(LPOLESTR* title) override { return Copy(title_, title); }
  STDMETHODIMP GetURL(LPOLESTR* address) override { return Copy(url_, address); }

 private:
  static HRESULT Copy(const std::string& text, LPOLESTR* out) {
    if (!out) return E_POINTER;
    *out = TaskCopy(text);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  unsigned id_;
  std::string url_;
  std::string title_;
};

// Walks a list fixed when the enumerator was made; pages added later do not appear in it.
class TravelEntries final : public ComObject<TravelEntries, IEnumTravelLogEntry> {
 public:
  explicit TravelEntries(std::vector<ComRef<TravelEntry>> entries) : entries_(std::move(entries)) {}

  STDMETHODIMP Next(ULONG count, ITravelLogEntry** entries, ULONG* fetched) override {
    if (!entries) return E_POINTER;
    ULONG given = 0;
    for (; given < count && next_ < entries_.size(); ++given, ++next_) {
      entries[given] = entries_[next_].Get();
      // The caller gets a reference of its own for each entry and releases it.
      entries[given]->AddRef();
    }
    if (fetched) *fetched = given;
    // With three entries, Next(2) gives two and S_OK, and a second Next(2) gives one and S_FALSE.
    return given == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    // Capped at the end, so a long skip leaves Next with nothing to give.
    next_ = std::min<size_t>(entries_.size(), next_ + count);
    return next_ < entries_.size() ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    next_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumTravelLogEntry** copy) override {
    if (!copy) return E_POINTER;
    std::vector<ComRef<TravelEntry>> same;
    for (auto& e : entries_) {
      // Adopt takes over a reference without adding one, so it is added first; otherwise the two
      // lists would release the same one. The clone shares the entries and has only its position
      // to itself.
      e->AddRef();
      same.push_back(ComRef<TravelEntry>::Adopt(e.Get()));
    }
    auto clone = TravelEntries::Make(std::move(same));
    if (!clone) return E_OUTOFMEMORY;
    clone->next_ = next_;
    *copy = clone.Detach();
    return S_OK;
  }

 private:
  std::vector<ComRef<TravelEntry>> entries_;
  size_t next_ = 0;
};

// Only entries this log handed out are named by an id; others name nothing.
unsigned EntryId(ITravelLogEntry* entry) {
  void* mine = nullptr;
  // The private id proves the object to be a TravelEntry, which makes the cast below valid. Zero
  // stands for no entry.
  if (!entry || FAILED(entry->QueryInterface(kTravelEntryId, &mine)) || !mine) return 0;
  auto* own = static_cast<TravelEntry*>(static_cast<ITravelLogEntry*>(mine));
  const unsigned id = own->id();
  // Gives back the reference QueryInterface added, after the id has been read.
  own->Release();
  return id;
}

// Holds a reference on the control, so the control lives at least as long as the log a caller
// keeps.
class TravelLog final : public ComObject<TravelLog, ITravelLogStg> {
 public:
  explicit TravelLog(WebBrowserControl* control) : control_(control) { control_->AddRef(); }
  ~TravelLog() override { control_->Release(); }

  STDMETHODIMP CreateEntry(LPCOLESTR address, LPCOLESTR title, ITravelLogEntry* relativeTo, BOOL prepend,
                           ITravelLogEntry** entry) override {
    if (entry) *entry = nullptr;
    if (!address) return E_INVALIDARG;
    const unsigned relative = relativeTo ? EntryId(relativeTo) : 0;
    // An entry from elsewhere is refused: its zero would otherwise pass for no entry given and
    // insert beside the current page.
    if (relativeTo && !relative) return E_INVALIDARG;
    const std::string url = Utf16ToUtf8(address);
    // Without a title the address stands in for it.
    const std::string name = title ? Utf16ToUtf8(title) : url;
    const unsigned id = control_->InsertHistoryEntry(url, name, relative, prepend != FALSE);
    if (!id) return E_FAIL;
    if (entry) *entry = TravelEntry::Make(id, url, name).Detach();
    return S_OK;
  }
  STDMETHODIMP TravelTo(ITravelLogEntry* entry) override {
    const unsigned id = EntryId(entry);
    return id ? control_->TravelToHistoryEntry(id) : E_INVALIDARG;
  }
  STDMETHODIMP EnumEntries(TLENUMF flags, IEnumTravelLogEntry** entries) override {
    if (!entries) return E_POINTER;
    *entries = TravelEntries::Make(Select(flags)).Detach();
    return *entries ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP FindEntries(TLENUMF, LPCOLESTR, IEnumTravelLogEntry** entries) override {
    if (entries) *entries = nullptr;
    return E_NOTIMPL;
  }
  // Counts what Select gives, so the number agrees with EnumEntries for the same flags and
  // history.
  STDMETHODIMP GetCount(TLENUMF flags, DWORD* count) override {
    if (!count) return E_POINTER;
    *count = DWORD(Select(flags).size());
    return S_OK;
  }
  STDMETHODIMP RemoveEntry(ITravelLogEntry*) override { return E_NOTIMPL; }
  STDMETHODIMP GetRelativeEntry(int offset, ITravelLogEntry** entry) override {
    if (!entry) return E_POINTER;
    *entry = nullptr;
    const auto& history = control_->History();
    // Widened before adding, so that an extreme offset cannot overflow an int. Offset -1 is the
    // page before the current one: from index 3 it gives 2.
    const long long index = static_cast<long long>(control_->HistoryIndex()) + offset;
    if (control_->HistoryIndex() < 0 || index < 0 || index >= static_cast<long long>(history.size())) return E_FAIL;
    const auto& h = history[size_t(index)];
    *entry = TravelEntry::Make(h.id, h.url, h.title).Detach();
    return *entry ? S_OK : E_OUTOFMEMORY;
  }

 private:
  // The entries `flags` asks for: all, oldest first, for TLEF_ABSOLUTE; else the current one
  // when asked, then the back entries and the forward entries, each nearest first.
  std::vector<ComRef<TravelEntry>> Select(TLENUMF flags) const {
    const auto& history = control_->History();
    const int current = control_->HistoryIndex();
    std::vector<int> indexes;
    // The absolute flag is made of several bits that the relative flags use too, so all of them
    // must be set; a test for any one bit would take a relative request for an absolute one. With
    // five pages and the third current, back and forward together give the indexes 1, 0, 3, 4.
    if ((flags & TLEF_ABSOLUTE) == TLEF_ABSOLUTE) {
      for (int i = 0; i < int(history.size()); ++i) indexes.push_back(i);
    } else if (current >= 0) {
      if (flags & TLEF_RELATIVE_INCLUDE_CURRENT) indexes.push_back(current);
      if (flags & TLEF_RELATIVE_BACK)
        for (int i = current - 1; i >= 0; --i) indexes.push_back(i);
      if (flags & TLEF_RELATIVE_FORE)
        for (int i = current + 1; i < int(history.size()); ++i) indexes.push_back(i);
    }
    std::vector<ComRef<TravelEntry>> entries;
    for (int i : indexes) entries.push_back(TravelEntry::Make(history[i].id, history[i].url, history[i].title));
    return entries;
  }

  WebBrowserControl* control_;
};

}  // namespace

// Adds a page to the history without going to it. Returns the new id, or 0 when `relativeId` is
// unknown or there is no current page to go by.
unsigned WebBrowserControl::InsertHistoryEntry(std::string url, std::string title, unsigned relativeId, bool before) {
  int at = historyIndex_;
  if (relativeId) {
    auto it = std::find_if(history_.begin(), history_.end(), [&](const HistoryEntry& h) { return h.id == relativeId; });
    if (it == history_.end()) return 0;
    at = int(it - history_.begin());
  }
  if (at < 0) return 0;  // a control that shows no page has no entry to add next to
  const int inserted = before ? at : at + 1;
  const unsigned id = nextHistoryId_++;
  history_.insert(history_.begin() + inserted, HistoryEntry{id, std::move(url), std::move(title)});
  // The index has to follow the page it names. With page 2 current, inserting before it puts the
  // new entry at 2 and the current page at 3; inserting after it uses 3 and leaves the index at 2.
  if (inserted <= historyIndex_) ++historyIndex_;
  // The target of a travel under way shifts likewise. A negative value never does, as `inserted`
  // is at least 0.
  if (pendingTravel_ >= inserted) ++pendingTravel_;
  // Comes after both indexes are right, so whoever reacts to it finds list and indexes in
  // agreement.
  FireCommandStates();
  return id;
}

HRESULT WebBrowserControl::TravelToHistoryEntry(unsigned id) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, TravelToHistoryEntry(id));
  // The id is turned into an index only now, since insertions shift indexes but leave ids alone.
  auto it = std::find_if(history_.begin(), history_.end(), [&](const HistoryEntry& h) { return h.id == id; });
  if (it == history_.end()) return E_INVALIDARG;
  const int index = int(it - history_.begin());
  return NavigateTo(it->url, index);
}

STDMETHODIMP WebBrowserControl::QueryService(REFGUID service, REFIID riid, void** object) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, QueryService(service, riid, object));
  if (!object) return E_POINTER;
  *object = nullptr;
  if (service != SID_STravelLogCursor) return E_NOINTERFACE;
  auto log = TravelLog::Make(this);
  // QueryInterface adds the caller's reference and the local one goes on return, so the caller
  // alone keeps the log alive; an interface it lacks ends the log here.
  return log ? log->QueryInterface(riid, object) : E_OUTOFMEMORY;
}

}  // namespace tw::web
