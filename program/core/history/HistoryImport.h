// What another browser's history brings into this one. The importers read a source on their
// worker into visits; the UI thread hands them to the history a batch at a time, through the
// history manager's import face, so that a batch is one change with one "HistoryManager.Update".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base.h"
#include "platform/com/unknown.h"

namespace history {

struct ImportedVisit {
  std::u16string uri;
  std::u16string name;
  std::u16string favicon;      // may be empty
  std::int64_t lastvisit = 0;  // seconds since 1970, UTC
  std::int64_t count = 0;      // the source's own count of visits
};

// The history manager's second face: the merge of imported visits.
class YzIHistoryImport : public IUnknown {
 public:
  // Merges the visits by address: a new address takes the visit's count, time, name and icon;
  // a known one keeps its name, icon and id and takes the larger count and the later visit, so
  // that importing the same source again changes nothing. Visits without an address are
  // skipped. S_OK when the history changed (one "HistoryManager.Update" before and after the
  // batch, the file written soon after), S_FALSE when nothing changed (no event).
  STDMETHOD(MergeImported)(const ImportedVisit* visits, std::size_t count) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIHistoryImport, "240299FD-6351-4333-B3E4-986307345E8B")

}  // namespace history
