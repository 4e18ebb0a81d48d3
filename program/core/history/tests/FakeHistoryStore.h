// A history store for the legacy panel's tests: entries by last visit in the order added, walked
// and listed as HistoryManager does. Lives on the test's stack; test thread only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core_library/ValueObjects.h"
#include "core_library/YzIHistoryManager.h"
#include "platform/com/object.h"

namespace history_testing {

// The history store as the category walks it: entries by last visit, in the order added.
class FakeHistory final : public tw::UncountedComObject<YzIHistoryManager> {
 public:
  // The time of lastVisit is compared directly with the bounds given to FindFirst and
  // GetUrisInRange, so a test must use one unit for both.
  struct Entry {
    std::u16string id, uri, name;
    long long lastVisit;
  };
  std::vector<Entry> entries;
  // Tells a call of Clear apart from a list that was empty already or was emptied entry by entry.
  bool cleared = false;

  STDMETHODIMP Add(YzIStringDictionary*) override { return E_NOTIMPL; }
  // Removes every entry with this id and answers S_OK even when there was none.
  STDMETHODIMP RemoveEntry(LPCWSTR id) override {
    std::erase_if(entries, [&](const Entry& e) { return e.id == id; });
    return S_OK;
  }
  // The first entry added wins when an address occurs twice. Without a match the answer is
  // S_FALSE, a success code, and the output is left untouched.
  STDMETHODIMP Get(LPCWSTR uri, YzIStringDictionary** entry) override {
    for (const Entry& e : entries)
      if (e.uri == uri) return *entry = Dictionary(e).Detach(), S_OK;
    return S_FALSE;
  }
  // Starts a new walk and drops what was left of the last one. The range includes from but not to:
  // 10 to 20 takes a visit at 10 and leaves one at 20. The walk holds copies, so removing entries
  // during it does not disturb it.
  STDMETHODIMP FindFirst(LONGLONG from, LONGLONG to) override {
    walk_.clear();
    for (const Entry& e : entries)
      if (e.lastVisit >= from && e.lastVisit < to) walk_.push_back(e);
    return walk_.empty() ? S_FALSE : S_OK;
  }
  STDMETHODIMP FindNext(YzIStringDictionary** entry) override {
    // S_FALSE ends the walk, and the output is not written then.
    if (walk_.empty()) return S_FALSE;
    *entry = Dictionary(walk_.front()).Detach();
    walk_.erase(walk_.begin());
    return S_OK;
  }
  STDMETHODIMP Clear() override { return entries.clear(), cleared = true, S_OK; }
  STDMETHODIMP GetAll(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetUrisInRange(LONGLONG from, LONGLONG to, YzIStringArray** uris) override {
    auto list = YziStringArray::Create();
    std::vector<Entry> in;
    for (const Entry& e : entries)
      if (e.lastVisit >= from && e.lastVisit < to) in.push_back(e);
    // Oldest first. The stable sort keeps entries with the same time in the order they were added,
    // so the result is predictable.
    std::stable_sort(in.begin(), in.end(), [](const Entry& a, const Entry& b) { return a.lastVisit < b.lastVisit; });
    for (const Entry& e : in) list->Add(e.uri.c_str());
    *uris = list.Detach();
    return S_OK;
  }
  STDMETHODIMP Query(LPCWSTR, YzIArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetEntries(YzIArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetById(LPCWSTR, YzIStringDictionary**) override { return E_NOTIMPL; }

 private:
  // An entry without a name gets no "name" key at all, which lets tests cover pages that have no
  // title.
  static ComPtr<YziStringDictionary> Dictionary(const Entry& e) {
    auto d = YziStringDictionary::Create();
    d->SetValue(u"id", e.id.c_str());
    d->SetValue(u"uri", e.uri.c_str());
    if (!e.name.empty()) d->SetValue(u"name", e.name.c_str());
    return d;
  }
  // The entries FindNext has still to hand out, the next one in front.
  std::vector<Entry> walk_;
};

}  // namespace history_testing
