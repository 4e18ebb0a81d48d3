/*
 * Runs each requested load on its own thread and passes it back through a locked queue. Request
 * notes the file as its list's current one and starts Run, which builds the model, queues the load
 * and calls the callback. ConsumeOne then joins that thread and keeps the result if its file is
 * still current. FThreadList owns the loads; the queue merely points at them.
 */
#include "recovery/BackupLoads.h"

#include <exception>

#include "model/SalvageHelpers.h"

TBackupLoads::TBackupLoads(ComPtr<ITabItemLang> tabLang, ComPtr<IBookmarkItemLang> bookmarkLang,
                           std::function<void()> finished)
    : FTabItemLang(std::move(tabLang)), FBookmarkItemLang(std::move(bookmarkLang)), FFinished(std::move(finished)) {}

TBackupLoads::~TBackupLoads() {
  {
    std::lock_guard hold(FLock);
    FFinishing = true;
  }
  // The lock is released before joining, because a thread that is ending needs it to read
  // FFinishing; holding it here would deadlock.
  for (auto& load : FThreadList)
    if (load->thread.joinable()) load->thread.join();
}

bool TBackupLoads::Request(TBackupList list, const std::u16string& fileName) {
  if (fileName.empty() || SameTextIgnoringCase(fileName, FCurrentFile[int(list)])) return false;
  FCurrentFile[int(list)] = fileName;
  auto load = std::make_unique<Load>();
  load->result.list = list;
  load->result.fileName = fileName;
  Load* started = load.get();
  FThreadList.push_back(std::move(load));
  started->thread = std::thread([this, started] { Run(started); });
  return true;
}

void TBackupLoads::Run(Load* load) {
  TBackupLoadResult& result = load->result;
  try {
    ComPtr<IJSONValue> value = TJSONParser::LoadJSONFromFile(result.fileName);
    if (value && result.list == TBackupList::Tab) {
      result.tabManager = TTabItemFactory::CreateTabManager(value.Get(), FTabItemLang.Get(), 0);
      result.success = bool(result.tabManager);
    } else if (value) {
      result.bookmarkData = TBookmarkItemFactory::CreateBookmarkData(value.Get(), FBookmarkItemLang.Get());
      result.success = bool(result.bookmarkData);
    }
  } catch (const std::exception&) {
    result.success = false;
    result.tabManager = nullptr;
    result.bookmarkData = nullptr;
  }
  bool tell = false;
  {
    std::lock_guard hold(FLock);
    if (!FFinishing) {
      FFinishedThreadList.push_back(load);
      tell = true;
    }
  }
  if (tell && FFinished) FFinished();
}

std::optional<TBackupLoadResult> TBackupLoads::ConsumeOne(bool* more) {
  Load* load = nullptr;
  {
    std::lock_guard hold(FLock);
    if (!FFinishedThreadList.empty()) {
      load = FFinishedThreadList.front();
      FFinishedThreadList.pop_front();
    }
    if (more) *more = !FFinishedThreadList.empty();
  }
  if (!load) return std::nullopt;
  // Run queues the load before it returns, so the thread may still be in the callback. It must be
  // joined before the Load is erased, as destroying a joinable std::thread ends the process.
  load->thread.join();
  std::optional<TBackupLoadResult> result;
  if (SameTextIgnoringCase(load->result.fileName, FCurrentFile[int(load->result.list)])) result = std::move(load->result);
  FThreadList.remove_if([&](const std::unique_ptr<Load>& each) { return each.get() == load; });
  return result;
}
