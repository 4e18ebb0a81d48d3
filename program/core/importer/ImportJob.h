// One run of an import: its stages (bookmarks, history, other profile data) in that order. The
// source is read on a worker of the task service; everything that touches the stores runs on
// the UI thread, which owns them, as tasks the worker posts and waits for, a batch at a time:
// a batch of created bookmarks, then the commit and the bar move, then the history a batch of
// pages at a time (one history update each). The UI thread never waits for the worker. Between
// stages the worker looks at the cancel flag.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Importer.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzITaskService.h"
#include "HistoryImport.h"

namespace importer {

enum class StageOutcome { kNotChosen, kSucceeded, kFailed, kCancelled };

struct ImportOutcomes {
  StageOutcome bookmarks = StageOutcome::kNotChosen;
  StageOutcome history = StageOutcome::kNotChosen;
  StageOutcome other = StageOutcome::kNotChosen;
  bool restart = false;  // the import wants the browser restarted once the wizard has closed
  bool AllCompleted() const;
};

// The stores an import writes to, looked up on the UI thread when the first write comes; either
// may be missing, which fails its stages.
struct ImportStores {
  ComPtr<YzIBookmarkManagerV3> bookmarks;
  ComPtr<history::YzIHistoryImport> history;
};
// The running program's stores: the plug-ins "BookmarkManagerV3" and "HistoryManager".
ImportStores FindImportStores();

struct ImportSettings {
  DWORD choices = 0;            // kImport* flags
  bool firstRun = false;
  std::u16string chosenFile;    // the path, for an importer that needs the user's file
  unsigned stagePauseMs = 1000;  // before each stage, so that the progress window shows it
  unsigned closePauseMs = 1500;  // after the last stage, with the progress bar full
  std::size_t bookmarkBatch = 200;
  std::size_t historyBatch = 1000;
};

class ImportJob : public std::enable_shared_from_this<ImportJob> {
 public:
  struct Callbacks {
    std::function<ImportStores()> findStores = FindImportStores;
    std::function<void()> stageDone;                          // the progress window advances
    std::function<void(const ImportOutcomes&)> finished;    // after the pause, the last call
  };

  // Posts the run as the background task "CImporterDialog.ImportDoing"; null when it cannot be
  // posted. The importer must live until `finished` has run. UI thread.
  static std::shared_ptr<ImportJob> Start(YzITaskService* tasks, Importer* importer, ImportSettings settings,
                                          Callbacks callbacks);

  // The user's cancel: the stages not yet begun end "cancelled". Any thread.
  void Cancel() { cancelled_.store(true); }
  bool IsCancelled() const { return cancelled_.load(); }

  ImportJob(YzITaskService* tasks, Importer* importer, ImportSettings settings, Callbacks callbacks);

 private:
  void Run();
  StageOutcome ImportBookmarks(const std::u16string& path);
  StageOutcome ImportHistory(const std::u16string& path);
  // Runs `work` on the UI thread and waits for it; false when it could not run there (the task
  // service is gone, or dropped the task).
  bool OnUiThread(std::function<void()> work);
  // The stores, looked up on the UI thread at the first use.
  const ImportStores& Stores();

  ComPtr<YzITaskService> tasks_;
  Importer* importer_;
  ImportSettings settings_;
  Callbacks callbacks_;
  std::atomic<bool> cancelled_{false};
  bool storesLooked_ = false;
  ImportStores stores_;
};

}  // namespace importer
