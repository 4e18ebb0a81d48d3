// The recovery dialog's loads of the chosen backups: each choice is read and built into its
// model (the tab-file model or the bookmark document) on a thread of its own, and handed to the
// UI thread one finished load at a time. A list shows only the backup it asked for last: a
// result that a later choice has overtaken is dropped without a word. Request, ConsumeOne and
// the destructor run on the UI thread; the finished callback runs on the load thread.
#pragma once

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "model/BookmarkDataUnit.h"
#include "model/TabGroupDataUnit.h"

enum class TBackupList { Bookmark = 0, Tab = 1 };

struct TBackupLoadResult {
  TBackupList list = TBackupList::Bookmark;
  std::u16string fileName;
  bool success = false;  // false: the backup could not be read, is no JSON or gives no model
  ComPtr<ITabManager> tabManager;
  ComPtr<IBookmarkData> bookmarkData;
};

class TBackupLoads {
 public:
  // `finished` tells the owner, from the load thread, that a load has ended and waits to be
  // consumed (the dialog arms its timer with it).
  TBackupLoads(ComPtr<ITabItemLang> tabLang, ComPtr<IBookmarkItemLang> bookmarkLang, std::function<void()> finished);
  // Waits for every load still running; their results are dropped.
  ~TBackupLoads();
  TBackupLoads(const TBackupLoads&) = delete;
  TBackupLoads& operator=(const TBackupLoads&) = delete;

  // Starts loading the file for the list, unless it is what the list asked for last (compared
  // ignoring case); true when a load started.
  bool Request(TBackupList list, const std::u16string& fileName);
  // The list's last request; empty before the first.
  std::u16string CurrentFile(TBackupList list) const { return FCurrentFile[int(list)]; }
  // Takes the oldest finished load: its result when it is still its list's last request, else
  // nothing. `more` tells whether further finished loads wait.
  std::optional<TBackupLoadResult> ConsumeOne(bool* more = nullptr);

 private:
  struct Load {
    TBackupLoadResult result;
    std::thread thread;
  };
  void Run(Load* load);

  ComPtr<ITabItemLang> FTabItemLang;
  ComPtr<IBookmarkItemLang> FBookmarkItemLang;
  std::function<void()> FFinished;
  std::u16string FCurrentFile[2];
  std::list<std::unique_ptr<Load>> FThreadList;  // UI thread only
  std::mutex FLock;                               // guards the two below
  std::deque<Load*> FFinishedThreadList;
  bool FFinishing = false;
};
