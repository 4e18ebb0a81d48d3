// The shortcuts of the program that the shell keeps: the task-bar pins, marked with the
// process's AppUserModelID, and the launcher's start-up shortcut, named after the major
// version. UI thread.
#pragma once

#include <string>

#include "platform/base.h"

namespace client {

// The target of a shortcut file, resolved without a window and in its long form; empty when
// the file is no shortcut.
std::u16string ShortcutTarget(const std::u16string& path);
// The first task-bar pin whose target is the program (case-insensitive); empty when none is.
std::u16string FindPinnedShortcut(const std::u16string& program);
// Writes the AppUserModelID into every pin of the program that carries another one.
HRESULT FixPinnedShortcutIds(const std::u16string& id);
// Moves the launcher's start-up shortcut of an earlier major version (5 or later) to the name of
// the new one, when it points at the launcher beside the program.
void MigrateLauncherShortcut(unsigned newMajor);

}  // namespace client
