// The kernel area: handles and waits, synchronisation and named objects, threads, processes,
// file mappings, files and paths, modules, time, environment and system settings.
#pragma once

#include "platform/kernel/memory.h"
#include "platform/kernel/object.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/process.h"
#include "platform/kernel/mapping.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/kernel/module.h"
#include "platform/kernel/time.h"
#include "platform/kernel/system.h"
#include "platform/kernel/atom.h"
#include "platform/kernel/profile.h"
