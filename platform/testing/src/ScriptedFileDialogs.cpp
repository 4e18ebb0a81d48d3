/*
 * Answers file dialogs from a queue of choices and cancellations, and records the requests.
 * OnDialog takes one entry per dialog, first in first out, under the lock that also guards the
 * record.
 */
#include "platform/testing/ScriptedFileDialogs.h"

namespace tw::testing {

ScriptedFileDialogs::ScriptedFileDialogs() {
  SetFileDialogScript([this](const FileDialogRequest& request) { return OnDialog(request); });
}

ScriptedFileDialogs::~ScriptedFileDialogs() { SetFileDialogScript(nullptr); }

void ScriptedFileDialogs::Choose(std::u16string name, DWORD filterIndex) {
  std::lock_guard<std::mutex> guard(lock_);
  plan_.push_back(FileDialogChoice{std::move(name), filterIndex});
}

void ScriptedFileDialogs::Cancel() {
  std::lock_guard<std::mutex> guard(lock_);
  // An empty optional in the queue stands for a cancelled dialog.
  plan_.push_back(std::nullopt);
}

std::vector<FileDialogRequest> ScriptedFileDialogs::shown() const {
  std::lock_guard<std::mutex> guard(lock_);
  return shown_;
}

std::optional<FileDialogChoice> ScriptedFileDialogs::OnDialog(const FileDialogRequest& request) {
  std::lock_guard<std::mutex> guard(lock_);
  shown_.push_back(request);
  // With the plan used up, a dialog is cancelled too.
  if (plan_.empty()) return std::nullopt;
  std::optional<FileDialogChoice> choice = std::move(plan_.front());
  plan_.pop_front();
  return choice;
}

}  // namespace tw::testing
