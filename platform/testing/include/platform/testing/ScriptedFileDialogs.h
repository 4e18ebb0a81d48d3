// Scripted answers to the open and save file dialogs for tests: records every request (owner,
// filter, filter index, default extension, flags, initial name) and answers each with the next
// planned choice; a dialog beyond the plan is cancelled. Lives on the test's thread; dialogs
// run on any thread.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/commdlg.h"

namespace tw::testing {

class ScriptedFileDialogs {
 public:
  ScriptedFileDialogs();
  ~ScriptedFileDialogs();
  ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
  ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

  // The user types `name` (and leaves filter `filterIndex` selected, 0 for unchanged) and OKs.
  void Choose(std::u16string name, DWORD filterIndex = 0);
  void Cancel();

  std::vector<FileDialogRequest> shown() const;

 private:
  std::optional<FileDialogChoice> OnDialog(const FileDialogRequest& request);

  mutable std::mutex lock_;
  std::deque<std::optional<FileDialogChoice>> plan_;
  std::vector<FileDialogRequest> shown_;
};

}  // namespace tw::testing
