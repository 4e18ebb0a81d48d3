// Internal functions that the library's own tests call are exported, so that the tests reach the
// one copy the process loads, with its process-wide state, instead of compiling a second one.
#pragma once

#define OMBRIXLIB_INTERNAL_API __attribute__((visibility("default")))
