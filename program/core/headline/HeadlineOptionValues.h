// The feed reader sheet's conversions between the stored settings and what its controls show:
// numbers clamped into their range, the proxy credentials protected for the user (and read in
// their older form too), the exclude list's lines and the system's proxy setting. Pure
// functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base.h"

namespace headline {

// A stored number: its leading decimal digits (0 for none), clamped into [low, high].
UINT LoadNumber(const std::u16string& stored, UINT low, UINT high);
// What a number box holds, read as a signed integer (0 for an empty box): compared unsigned and
// clamped into [low, high], as unsigned decimal.
std::u16string SaveNumber(INT typed, UINT low, UINT high);

struct Credentials {
  std::u16string user;
  std::u16string password;
};
// The stored text of the user name and password: empty when both are empty, else "user TAB
// password" protected for the current user as Base64.
std::u16string SaveCredentials(const Credentials& credentials);
// Both read back from the protected form, or else from the older stored form (hexadecimal pairs
// of complemented UTF-8 bytes); split at the first TAB, both empty without one.
Credentials LoadCredentials(const std::u16string& stored);

// The exclude list's box text as its entries: CR turned into LF, each pair of LF made one, then
// split at LF without the empty parts.
std::vector<std::u16string> ExcludeEntries(const std::u16string& boxText);

struct ProxyAddress {
  std::u16string server;
  std::u16string port;
};
// The server and port of the system's "ProxyServer" text: the "http=" entry's, the first entry
// of a list, split at its first ":".
ProxyAddress ParseProxyServer(std::u16string text);

}  // namespace headline
