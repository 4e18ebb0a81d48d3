// Second names of a file made durably for several targets at once, and the file layer's count of
// flushes to disk. Any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base.h"
#include "platform/kernel/file.h"

namespace tw {

// ReplaceFileWithLink for several targets with fewer flushes: the source is flushed once before
// the links (not at all when `sourceFlushed`: the caller's own durable replacement put it on
// disk and nothing has written it since), and each targets' folder once after all the renames.
// Until then a target names its old contents or the new ones, both on disk. Per target, whether
// it now names the source; a failed one is as it was, and the last error tells of the last
// failure.
TW_PLATFORM_API std::vector<bool> ReplaceFilesWithLinks(LPCWSTR source, const std::vector<LPCWSTR>& targets,
                                                        bool sourceFlushed);

// How many flushes to disk (of files and folders) the file layer has made in this process: for
// tests of what a durable write costs.
TW_PLATFORM_API std::uint64_t FileFlushCount();

}  // namespace tw
