// A window class of a plug-in's windows, registered by its first window; later ones find it.
// UI thread.
#pragma once

#include "platform/user.h"

enum class TWindowClassRegistration { Failed, Existing, Registered };

TWindowClassRegistration RegisterWindowClassOnce(LPCWSTR name, WNDPROC procedure, HCURSOR cursor = nullptr);
