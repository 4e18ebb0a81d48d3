// The kernel area: handles and waits, synchronisation and named objects, threads, processes,
// file mappings, files and paths, modules, time, environment and system settings.
#pragma once

#include "platform/kernel/memory.h"
#include "platform/kernel/object.h"
#if __has_include("platform/kernel/sync.h")
#include "platform/kernel/sync.h"
#endif
#if __has_include("platform/kernel/thread.h")
#include "platform/kernel/thread.h"
#endif
#if __has_include("platform/kernel/process.h")
#include "platform/kernel/process.h"
#endif
#if __has_include("platform/kernel/mapping.h")
#include "platform/kernel/mapping.h"
#endif
#if __has_include("platform/kernel/file.h")
#include "platform/kernel/file.h"
#endif
#if __has_include("platform/kernel/path.h")
#include "platform/kernel/path.h"
#endif
#if __has_include("platform/kernel/module.h")
#include "platform/kernel/module.h"
#endif
#if __has_include("platform/kernel/time.h")
#include "platform/kernel/time.h"
#endif
#if __has_include("platform/kernel/system.h")
#include "platform/kernel/system.h"
#endif
