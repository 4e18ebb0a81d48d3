// A window class of a plug-in's windows, registered by its first window; later ones find it, and a
// class of that name that an earlier load of the module left is registered again.
// UI thread.
#pragma once

#include "platform/user.h"

enum class TWindowClassRegistration { Failed, Existing, Registered };

TWindowClassRegistration RegisterWindowClassOnce(LPCWSTR name, WNDPROC procedure, HCURSOR cursor = nullptr);
