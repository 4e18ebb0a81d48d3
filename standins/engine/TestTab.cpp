#include "TestTab.h"

#include <algorithm>

#include "engine_protocol/EnginePayloads.h"
#include "platform/utf16.h"

using namespace engine_protocol;

namespace engine_standin {
namespace {


std::u16string SecurityOf(const std::string& url) {
  return url.compare(0, 8, "https://") == 0 ? u"SSL" : u"";
}

}  // namespace

OutMessage LoadingBurst(uint32_t tab, bool loading, const std::string& url, const std::string& title) {
  LoadingStateChangedPayload state;
  state.tab_id = tab;
  state.is_loading = loading;
  state.url = Wide(url);
  state.title = Wide(title);
  state.security_status = SecurityOf(url);
  TabIdPayload did;
  did.tab_id = tab;
  NotifyPayload batch;
  const std::string stateBytes = PackEnginePayload(state);
  const std::string didBytes = PackEnginePayload(did);
  NotifyEntry first;
  first.name = "LoadingStateChanged";
  first.payload.assign(stateBytes.begin(), stateBytes.end());
  NotifyEntry second;
  second.name = loading ? "DidStartLoading" : "DidStopLoading";
  second.payload.assign(didBytes.begin(), didBytes.end());
  batch.entries = {first, second};
  return MakeMessage("Notify", batch);
}

const std::string& TestTab::CurrentUrl() const {
  static const std::string kNone;
  return index_ >= 0 && index_ < static_cast<int32_t>(entries_.size()) ? entries_[index_].url : kNone;
}

std::vector<OutMessage> TestTab::Navigate(const std::string& address, int32_t navigationType) {
  if (index_ >= 0) entries_.resize(static_cast<std::size_t>(index_) + 1);
  entries_.push_back({address, address, navigationType});
  index_ = static_cast<int32_t>(entries_.size()) - 1;
  return Load(kCommitNewEntry, navigationType);
}

std::vector<OutMessage> TestTab::GoToOffset(int32_t offset) {
  const int64_t target = static_cast<int64_t>(index_) + offset;
  if (offset == 0 || index_ < 0 || target < 0 || target >= static_cast<int64_t>(entries_.size())) return {};
  index_ = static_cast<int32_t>(target);
  return Load(kCommitExistingEntry, entries_[index_].navigationType);
}

std::vector<OutMessage> TestTab::Reload() {
  if (index_ < 0) return {};
  return Load(kCommitExistingEntry, kNavigateReload);
}

std::vector<OutMessage> TestTab::Restore(const std::vector<std::pair<std::string, std::string>>& entries, int32_t current) {
  if (entries.empty()) return {};
  entries_.clear();
  for (const auto& [url, title] : entries) entries_.push_back({url, title.empty() ? url : title, kNavigateTyped});
  index_ = std::clamp<int32_t>(current, 0, static_cast<int32_t>(entries_.size()) - 1);
  return Load(kCommitExistingEntry, kNavigateTyped);
}

std::vector<OutMessage> TestTab::SyncHistory(const std::vector<std::pair<std::string, std::string>>& entries,
                                             int32_t current, int32_t commitType) {
  std::vector<OutMessage> out;
  if (entries.empty()) return out;
  entries_.clear();
  for (const auto& [url, title] : entries) entries_.push_back({url, title.empty() ? url : title, kNavigateTyped});
  index_ = std::clamp<int32_t>(current, 0, static_cast<int32_t>(entries_.size()) - 1);
  HistoryMessages(commitType, out);
  return out;
}

std::vector<OutMessage> TestTab::ClearHistory() {
  std::vector<OutMessage> out;
  if (index_ < 0) return out;
  NavigationListPrunedPayload pruned;
  pruned.tab_id = id_;
  // The entries ahead first, so that the start of the second run still holds.
  const int32_t ahead = static_cast<int32_t>(entries_.size()) - index_ - 1;
  if (ahead > 0) {
    pruned.count = static_cast<uint32_t>(ahead);
    pruned.start_index = index_ + 1;
    out.push_back(MakeMessage("NavigationListPruned", pruned));
  }
  if (index_ > 0) {
    pruned.count = static_cast<uint32_t>(index_);
    pruned.start_index = 0;
    out.push_back(MakeMessage("NavigationListPruned", pruned));
  }
  entries_ = {entries_[index_]};
  index_ = 0;
  sent_ = entries_;
  return out;
}

std::vector<OutMessage> TestTab::ScrollTo(int32_t x, int32_t y, int32_t viewWidth, int32_t viewHeight) {
  const int32_t newX = std::clamp(x, 0, std::max(0, kTestContentWidth - viewWidth));
  const int32_t newY = std::clamp(y, 0, std::max(0, kTestContentHeight - viewHeight));
  if (newX == scrollX_ && newY == scrollY_) return {};
  scrollX_ = newX;
  scrollY_ = newY;
  ScrollOffsetChangedPayload changed;
  changed.tab_id = id_;
  changed.scroll_position = {newX, newY};
  changed.content_size = {kTestContentWidth, kTestContentHeight};
  return {MakeMessage("ScrollOffsetChanged", changed)};
}

std::vector<OutMessage> TestTab::TabInfo() const {
  GetTabInfoAckPayload info;
  info.tab_id = id_;
  info.zoom_ratio = zoom_;
  info.encoding = "UTF-8";
  return {MakeMessage("GetTabInfoAck", info)};
}

void TestTab::HistoryMessages(int32_t commitType, std::vector<OutMessage>& out) {
  // A new entry after a move back drops the entries that were ahead: the core removes them as
  // one run behind the addresses both lists share, then hears of the new one.
  std::size_t keep = std::min(sent_.size(), entries_.size());
  if (commitType == kCommitNewEntry) {
    keep = 0;
    while (keep < sent_.size() && keep < static_cast<std::size_t>(index_) && sent_[keep].url == entries_[keep].url) ++keep;
  }
  if (sent_.size() > keep) {
    NavigationListPrunedPayload pruned;
    pruned.tab_id = id_;
    pruned.count = static_cast<uint32_t>(sent_.size() - keep);
    pruned.start_index = static_cast<int32_t>(keep);
    out.push_back(MakeMessage("NavigationListPruned", pruned));
    sent_.resize(keep);
  }
  const bool newLast = index_ == static_cast<int32_t>(entries_.size()) - 1 && index_ >= static_cast<int32_t>(sent_.size());
  // Ascending, so that each entry the core lacks extends its list by one.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (static_cast<int32_t>(i) == index_ && newLast) continue;
    if (i < sent_.size() && sent_[i] == entries_[i]) continue;
    NavigationEntryChangedPayload changed;
    changed.tab_id = id_;
    changed.index = static_cast<int32_t>(i);
    changed.url = Wide(entries_[i].url);
    changed.title = Wide(entries_[i].title);
    out.push_back(MakeMessage("NavigationEntryChanged", changed));
  }
  NavigationEntryCommitedPayload committed;
  committed.tab_id = id_;
  committed.commit_type = newLast ? kCommitNewEntry : commitType;
  committed.index = index_;
  committed.url = Wide(entries_[index_].url);
  committed.title = Wide(entries_[index_].title);
  out.push_back(MakeMessage("NavigationEntryCommited", committed));
  sent_ = entries_;
}

std::vector<OutMessage> TestTab::Load(int32_t commitType, int32_t navigationType) {
  Entry& entry = entries_[index_];
  const PageInfo page = pages_ ? pages_(entry.url) : PageInfo{entry.url, {}, {}, {}};
  entry.title = page.title.empty() ? entry.url : page.title;
  scrollX_ = scrollY_ = 0;

  std::vector<OutMessage> out;
  out.push_back(LoadingBurst(id_, true, entry.url, ""));
  URLChangedPayload url;
  url.tab_id = id_;
  url.url = Wide(entry.url);
  url.security_status = SecurityOf(entry.url);
  out.push_back(MakeMessage("URLChanged", url));
  HistoryMessages(commitType, out);
  DidNavigatePayload navigated;
  navigated.tab_id = id_;
  navigated.navigation_type = navigationType;
  out.push_back(MakeMessage("DidNavigate", navigated));
  TitleChangedPayload title;
  title.tab_id = id_;
  title.title = Wide(entry.title);
  out.push_back(MakeMessage("TitleChanged", title));
  if (!page.icon.empty()) {
    FaviconChangedPayload icon;
    icon.tab_id = id_;
    icon.favicon_uri = Wide(page.icon);
    out.push_back(MakeMessage("FaviconChanged", icon));
  }
  if (!page.feeds.empty()) {
    RSSFeedFoundPayload feeds;
    feeds.tab_id = id_;
    for (const auto& [address, name] : page.feeds) feeds.feeds.emplace_back(Wide(address), Wide(name));
    out.push_back(MakeMessage("RSSFeedFound", feeds));
  }
  for (const auto& [name, address] : page.searches) {
    AddOpenSearchPayload search;
    search.tab_id = id_;
    search.name = Wide(name);
    search.uri = address;
    out.push_back(MakeMessage("AddOpenSearch", search));
  }
  out.push_back(LoadingBurst(id_, false, entry.url, entry.title));
  TabIdPayload completed;
  completed.tab_id = id_;
  out.push_back(MakeMessage("LoadCompletedMainFrame", completed));
  for (OutMessage& info : TabInfo()) out.push_back(std::move(info));
  return out;
}

}  // namespace engine_standin
