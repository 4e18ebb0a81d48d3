// One engine tab of the test mode: its navigation list, its scroll offset and the messages that
// a load sends, in the order chromium mode sends them:
//   Notify [LoadingStateChanged (loading), DidStartLoading]
//   URLChanged, NavigationListPruned (entries dropped), NavigationEntryChanged (entries that
//   differ from the list sent last), NavigationEntryCommited (the current one), DidNavigate,
//   TitleChanged, FaviconChanged, RSSFeedFound (feeds found), AddOpenSearch (one a description),
//   Notify [LoadingStateChanged (stopped), DidStopLoading], LoadCompletedMainFrame,
//   GetTabInfoAck.
// The caller then fills the block "ThumbnailCreated" and sends that message. Plain values; one
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TestPage.h"
#include "engine_protocol/EnginePayloads.h"
#include "platform/utf16.h"

namespace engine_standin {

struct OutMessage {
  std::string name;
  std::string bytes;
};

template <class Payload>
OutMessage MakeMessage(const char* name, const Payload& payload) {
  return {name, engine_protocol::PackEnginePayload(payload)};
}

inline std::u16string Wide(const std::string& text) { return tw::Utf8ToUtf16(text); }

// Commit types and navigation types as the core reads them.
constexpr int32_t kCommitNewEntry = 1;
constexpr int32_t kCommitExistingEntry = 2;
constexpr int32_t kNavigateLink = 0;
constexpr int32_t kNavigateTyped = 1;
constexpr int32_t kNavigateReload = 8;

// The loading state and its DidStartLoading or DidStopLoading in one Notify, as they reach the
// core together.
OutMessage LoadingBurst(uint32_t tab, bool loading, const std::string& url, const std::string& title);

// The fixed content size of every test page.
constexpr int32_t kTestContentWidth = 1280;
constexpr int32_t kTestContentHeight = 5000;

class TestTab {
 public:
  using PageSource = std::function<PageInfo(const std::string& address)>;
  TestTab(uint32_t id, PageSource pages) : id_(id), pages_(std::move(pages)) {}

  uint32_t id() const { return id_; }
  const std::string& CurrentUrl() const;
  int32_t index() const { return index_; }
  std::size_t size() const { return entries_.size(); }

  // A new entry after the current one; the entries ahead of it are dropped.
  std::vector<OutMessage> Navigate(const std::string& address, int32_t navigationType = kNavigateTyped);
  // A move in the list by `offset`; nothing when it leads outside the list.
  std::vector<OutMessage> GoToOffset(int32_t offset);
  std::vector<OutMessage> Reload();
  // The restored entries become the list and the current one loads.
  std::vector<OutMessage> Restore(const std::vector<std::pair<std::string, std::string>>& entries, int32_t current);
  // Chromium's own list after a main-frame navigation: the differences from the list sent last,
  // then the current entry's commit.
  std::vector<OutMessage> SyncHistory(const std::vector<std::pair<std::string, std::string>>& entries, int32_t current,
                                      int32_t commitType);
  // Keeps only the current entry.
  std::vector<OutMessage> ClearHistory();
  // The offset clamped to the page; ScrollOffsetChanged when it moved.
  std::vector<OutMessage> ScrollTo(int32_t x, int32_t y, int32_t viewWidth, int32_t viewHeight);
  std::pair<int32_t, int32_t> scroll() const { return {scrollX_, scrollY_}; }

  void set_zoom(int32_t percent) { zoom_ = percent; }
  int32_t zoom() const { return zoom_; }
  std::vector<OutMessage> TabInfo() const;

 private:
  struct Entry {
    std::string url;
    std::string title;
    int32_t navigationType = kNavigateTyped;
    bool operator==(const Entry& other) const { return url == other.url && title == other.title; }
  };
  std::vector<OutMessage> Load(int32_t commitType, int32_t navigationType);
  void HistoryMessages(int32_t commitType, std::vector<OutMessage>& out);

  uint32_t id_;
  PageSource pages_;
  std::vector<Entry> entries_;
  std::vector<Entry> sent_;  // the list as the core last heard it
  int32_t index_ = -1;
  int32_t scrollX_ = 0;
  int32_t scrollY_ = 0;
  int32_t zoom_ = 100;
};

}  // namespace engine_standin
