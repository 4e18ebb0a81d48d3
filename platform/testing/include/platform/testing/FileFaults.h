// Makes the file layer fail on purpose for the rest of a scope: the next N writes (WriteFile,
// the writes of CopyFileW and of a FileReplacement) or renames (MoveFileW, MoveFileExW, the
// rename of a replacement's commit) fail with the chosen error and change nothing, or the next
// N replacements find no unnamed temporary files (UnnamedFile).
//   tw::testing::ScopedFileFault fault(tw::FileFaultKind::Rename, 1, ERROR_ACCESS_DENIED);
#pragma once

#include "platform/kernel/file.h"

namespace tw::testing {

class ScopedFileFault {
 public:
  ScopedFileFault(FileFaultKind kind, DWORD count, DWORD error) : kind_(kind) { SetFileFault(kind, count, error); }
  ~ScopedFileFault() { SetFileFault(kind_, 0, 0); }
  ScopedFileFault(const ScopedFileFault&) = delete;
  ScopedFileFault& operator=(const ScopedFileFault&) = delete;

 private:
  FileFaultKind kind_;
};

}  // namespace tw::testing
