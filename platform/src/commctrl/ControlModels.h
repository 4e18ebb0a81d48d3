// How a common control's model takes its place in the system class table.
#pragma once

#include "platform/user.h"

namespace tw::user {

// Puts a common control's model procedure into its system class, now and after every rebuild of
// the class table. Any thread.
void InstallControlModel(const char16_t* className, WNDPROC proc);

}  // namespace tw::user
