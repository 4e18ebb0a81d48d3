#include "ImportJob.h"

#include <future>
#include <thread>

#include "BookmarkDocumentMerge.h"
#include "BookmarkTreeWriter.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIHistoryManager.h"
#include "platform/com/unknown.h"

namespace importer {
namespace {

constexpr const char16_t* kTaskName = u"CImporterDialog.ImportDoing";
constexpr const char16_t* kUiTaskName = u"CImporterDialog.ImportDoing.Write";

void Pause(unsigned millis) {
  if (millis) std::this_thread::sleep_for(std::chrono::milliseconds(millis));
}

history::ImportedVisit VisitOf(const HistoryRow& row) {
  // A page without a title shows its address in the history lists.
  return {row.address, row.title.empty() ? row.address : row.title, row.favicon, row.lastVisit, row.visitCount};
}

}  // namespace

bool ImportOutcomes::AllCompleted() const {
  auto ok = [](StageOutcome outcome) { return outcome == StageOutcome::kNotChosen || outcome == StageOutcome::kSucceeded; };
  return ok(bookmarks) && ok(history) && ok(other);
}

ImportStores FindImportStores() {
  ImportStores stores;
  stores.bookmarks = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  if (auto manager = PluginByName<YzIHistoryManager>("HistoryManager"))
    manager->QueryInterface(__uuidof(history::YzIHistoryImport), reinterpret_cast<void**>(stores.history.Put()));
  return stores;
}

ImportJob::ImportJob(YzITaskService* tasks, Importer* importer, ImportSettings settings, Callbacks callbacks)
    : tasks_(tasks), importer_(importer), settings_(std::move(settings)), callbacks_(std::move(callbacks)) {}

std::shared_ptr<ImportJob> ImportJob::Start(YzITaskService* tasks, Importer* importer, ImportSettings settings,
                                            Callbacks callbacks) {
  if (!tasks || !importer) return nullptr;
  auto job = std::make_shared<ImportJob>(tasks, importer, std::move(settings), std::move(callbacks));
  auto task = ComPtr<YzITask>::Adopt(MakeTask([job] { job->Run(); }));
  if (!task || FAILED(tasks->PostTask(task.Get(), kTaskName, kYzTaskBackground))) return nullptr;
  return job;
}

bool ImportJob::OnUiThread(std::function<void()> work) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ran = done->get_future();
  {
    auto task = ComPtr<YzITask>::Adopt(MakeTask([work = std::move(work), done] {
      work();
      done->set_value();
    }));
    if (!task || FAILED(tasks_->PostTask(task.Get(), kUiTaskName, kYzTaskUiThread))) return false;
  }
  // A task the service drops unrun destroys its promise, which ends this wait as well.
  try {
    ran.get();
    return true;
  } catch (const std::future_error&) {
    return false;
  }
}

const ImportStores& ImportJob::Stores() {
  if (!storesLooked_) {
    storesLooked_ = true;
    OnUiThread([&] {
      if (callbacks_.findStores) stores_ = callbacks_.findStores();
    });
  }
  return stores_;
}

void ImportJob::Run() {
  // The readers may use COM objects of their own (shell links, XML documents).
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  importer_->SetUiRunner([this](const std::function<void()>& work) { return OnUiThread(work); });
  std::u16string path = importer_->GetSourcePath();
  if (importer_->NeedsSourceFile()) path = settings_.chosenFile;
  ImportOutcomes outcomes;
  auto advance = [&] {
    if (callbacks_.stageDone) OnUiThread(callbacks_.stageDone);
  };
  if (settings_.choices & kImportBookmarks) {
    Pause(settings_.stagePauseMs);
    outcomes.bookmarks = ImportBookmarks(path);
    advance();
  }
  // A cancel takes effect between stages: a stage under way runs to its end.
  auto later = [&](DWORD chosen, StageOutcome& outcome, const std::function<StageOutcome()>& stage) {
    if (!(settings_.choices & chosen)) return;
    if (IsCancelled()) {
      outcome = StageOutcome::kCancelled;
    } else {
      Pause(settings_.stagePauseMs);
      outcome = stage();
    }
    advance();
  };
  later(kImportHistory, outcomes.history, [&] { return ImportHistory(path); });
  later(kImportProfileDataMask, outcomes.other, [&] {
    const HRESULT result = importer_->ImportProfileData(settings_.firstRun, settings_.choices & kImportProfileDataMask, path);
    if (FAILED(result)) return StageOutcome::kFailed;
    return result == S_FALSE ? StageOutcome::kCancelled : StageOutcome::kSucceeded;
  });
  importer_->FinishImport(settings_.firstRun, path);
  outcomes.restart = importer_->RestartWanted();
  importer_->SetUiRunner(nullptr);
  Pause(settings_.closePauseMs);
  if (SUCCEEDED(com)) CoUninitialize();
  // Last: the wizard may destroy the importer once it has heard the end. The stores belong to
  // the UI thread and are let go there before it hears it: the worker's last hold of this job
  // ends later, when whatever the end let go of may be gone.
  OnUiThread([&] {
    stores_ = {};
    if (callbacks_.finished) callbacks_.finished(outcomes);
  });
}

StageOutcome ImportJob::ImportBookmarks(const std::u16string& path) {
  if (importer_->MergesBookmarkDocument()) {
    std::u16string document;
    if (FAILED(importer_->ReadBookmarkDocument(path, document))) return StageOutcome::kFailed;
    YzIBookmarkManagerV3* store = Stores().bookmarks.Get();
    HRESULT merged = E_FAIL;
    if (!store || !OnUiThread([&] { merged = MergeBookmarkDocument(store, document); }) || FAILED(merged))
      return StageOutcome::kFailed;
    return StageOutcome::kSucceeded;
  }
  const BookmarkImport import = importer_->ReadBookmarks(path);
  // A source that cannot be read whole stores nothing of it.
  if (FAILED(import.result)) return StageOutcome::kFailed;
  YzIBookmarkManagerV3* store = Stores().bookmarks.Get();
  if (!store) return StageOutcome::kFailed;
  BookmarkTreeWriter writer(store, kFolderRootId, import);
  bool written = false;
  while (!written)
    if (!OnUiThread([&] { written = writer.WriteSome(settings_.bookmarkBatch); })) return StageOutcome::kFailed;
  if (!OnUiThread([&] { writer.Finish(); })) return StageOutcome::kFailed;
  return StageOutcome::kSucceeded;
}

StageOutcome ImportJob::ImportHistory(const std::u16string& path) {
  std::vector<HistoryRow> rows;
  if (FAILED(importer_->ReadHistory(path, rows))) return StageOutcome::kFailed;
  history::YzIHistoryImport* store = Stores().history.Get();
  if (!store) return StageOutcome::kFailed;
  std::vector<history::ImportedVisit> batch;
  for (std::size_t first = 0; first < rows.size(); first += settings_.historyBatch) {
    const std::size_t end = std::min(rows.size(), first + settings_.historyBatch);
    batch.clear();
    for (std::size_t i = first; i < end; ++i) batch.push_back(VisitOf(rows[i]));
    HRESULT merged = E_FAIL;
    if (!OnUiThread([&] { merged = store->MergeImported(batch.data(), batch.size()); }) || FAILED(merged))
      return StageOutcome::kFailed;
  }
  return StageOutcome::kSucceeded;
}

}  // namespace importer
