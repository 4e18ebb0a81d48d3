// The browsing history in memory: one entry per visited address, ordered by the time of the last
// visit (oldest first, equal times in the order they came), with its reading from and writing to
// the profile's "lastvisited.json". Owns its entries; used by one thread (the UI thread), no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "HistoryImport.h"
#include "platform/base.h"

namespace history {

struct HistoryEntry {
  std::u16string id;  // a GUID text of this run, never written to the file
  std::u16string uri;
  std::u16string name;
  std::u16string favicon;
  std::int64_t lastvisit = 0;  // seconds since 1970, UTC
  std::int32_t count = 0;
};

class HistoryStore {
 public:
  using Entries = std::multimap<std::int64_t, HistoryEntry>;

  // What reading the file found.
  enum class LoadOutcome {
    kLoaded,   // a history array, now merged into the entries
    kNothing,  // no file, or an empty one
    kDamaged,  // a file that exists and cannot be read, or whose text is no history
  };

  // Reads the file and adds its entries to those already in memory; sets loaded on success.
  LoadOutcome Load(const std::u16string& path);
  // The entries as the file's JSON text: an array of objects in entry order, tab-indented.
  std::u16string Serialize() const;
  // Adds the entries of the text; false (nothing added) when it is not a JSON array.
  bool ParseInto(const std::u16string& text);

  // Records a visit: a known address keeps its id and counts one more visit, taking the new
  // name, favicon and time as they are; the entry becomes the newest of its time.
  void AddVisit(HistoryEntry entry);
  // Merges imported visits by address (see YzIHistoryImport::MergeImported) through an index
  // of the entries built once for the batch; `beforeFirstChange` runs once, before the first
  // change. The number of visits that changed the history.
  std::size_t MergeImported(std::span<const ImportedVisit> visits, const std::function<void()>& beforeFirstChange);
  // Drops every entry last visited before `oldestKept`.
  void PruneOlderThan(std::int64_t oldestKept);
  void Clear();
  // Removes the first entry with the id; false when none has it.
  bool RemoveById(const std::u16string& id);

  const HistoryEntry* FindByUri(const std::u16string& uri) const;
  const HistoryEntry* FindById(const std::u16string& id) const;
  // The ten most visited, highest count first, the older visit first among equal counts.
  std::vector<const HistoryEntry*> MostVisited() const;
  // At most ten entries whose lower-cased address or title contains the lower-cased text,
  // newest first; an empty text matches every entry.
  std::vector<const HistoryEntry*> Query(const std::u16string& text) const;
  std::vector<const HistoryEntry*> InRange(std::int64_t from, std::int64_t to) const;

  // The walk over from <= lastvisit < to; any change to the entries ends it.
  bool FindFirst(std::int64_t from, std::int64_t to);
  const HistoryEntry* FindNext();

  const Entries& AllEntries() const { return entries_; }
  bool loaded() const { return loaded_; }
  void MarkLoaded() { loaded_ = true; }

 private:
  void Insert(HistoryEntry entry);
  void Changed() { cursor_ = entries_.end(); }
  void SkipToMatch();

  bool loaded_ = false;
  Entries entries_;
  std::int64_t from_ = 0, to_ = 0;
  Entries::const_iterator cursor_ = entries_.end();
};

// The current time in seconds since 1970, UTC, from the platform's system time.
std::int64_t HistoryNow();

}  // namespace history
