// The account service's build settings, shared by the core's sync client, the account plug-in
// and the services' stand-ins: the host of the sync and terms addresses, the lock key that lock/
// and post/ carry, and the hosts of the web services' API and of the push endpoint for phones.
// A build may set each with a compile definition of the same name.
#pragma once

#ifndef TARNWICK_ACCOUNT_SERVICE_HOST
#define TARNWICK_ACCOUNT_SERVICE_HOST "pass.ombrix.example"
#endif

#ifndef TARNWICK_ACCOUNT_LOCK_KEY
#define TARNWICK_ACCOUNT_LOCK_KEY "qwsk"
#endif

#ifndef TARNWICK_VAULTLINK_API_HOST
#define TARNWICK_VAULTLINK_API_HOST "link.ombrix.example"
#endif

#ifndef TARNWICK_VAULTLINK_PUSH_HOST
#define TARNWICK_VAULTLINK_PUSH_HOST "push.ombrix.example"
#endif

inline constexpr char kAccountServiceHost[] = TARNWICK_ACCOUNT_SERVICE_HOST;
inline constexpr char kAccountLockKey[] = TARNWICK_ACCOUNT_LOCK_KEY;
inline constexpr char kVaultLinkApiHost[] = TARNWICK_VAULTLINK_API_HOST;
inline constexpr char kVaultLinkPushHost[] = TARNWICK_VAULTLINK_PUSH_HOST;
