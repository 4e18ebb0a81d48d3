// The account service's build settings, shared by the core's sync client and the service's
// stand-in: the host of the sync and terms addresses and the lock key that lock/ and post/
// carry. A build may set either with a compile definition of the same name.
#pragma once

#ifndef TARNWICK_ACCOUNT_SERVICE_HOST
#define TARNWICK_ACCOUNT_SERVICE_HOST "pass.ombrix.example"
#endif

#ifndef TARNWICK_ACCOUNT_LOCK_KEY
#define TARNWICK_ACCOUNT_LOCK_KEY "qwsk"
#endif

inline constexpr char kAccountServiceHost[] = TARNWICK_ACCOUNT_SERVICE_HOST;
inline constexpr char kAccountLockKey[] = TARNWICK_ACCOUNT_LOCK_KEY;
