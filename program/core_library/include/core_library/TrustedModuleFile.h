// Whether a module file in a folder that the user can write may be loaded: plug-in modules and
// run-time packages in the user's plug-in folder are code that every start runs, so a file that
// someone else could have put or changed there is refused. No state; any thread.
#pragma once

#include "platform/base.h"

// True for a regular file (not a link) owned by the user or by root and writable by neither its
// group nor others, in a folder that others cannot write.
bool IsTrustedModuleFile(LPCWSTR path);
