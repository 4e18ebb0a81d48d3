// The body of each account-service request: the endpoint of its type, its fields in their
// order, URL-encoded or, with an attachment or per-service credentials, multipart; and the
// attachment fetched first, within its size bound. Runs on the request's send thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "api/VaultLinkApiData.h"
#include "framework/DownloadData.h"

// The largest attachment a service takes.
inline constexpr long long kMaxAttachmentBytes = 0x500000;
// How long an attachment the Chromium engine downloads is waited for, and how often it is looked at.
inline constexpr unsigned kChromiumDownloadWaitMillis = 180000;
inline constexpr unsigned kChromiumDownloadPollMillis = 200;

enum TLocalError : int { leNone = 0, leGetFile = 1, leSizeOver = 2, leUnknown = 3 };

struct TRequestBody {
  std::optional<std::string> Body;  // nothing: no request goes out
  std::string Boundary;             // empty for a URL-encoded body
  TLocalError LocalError = leNone;
};

// "https://<host>/connect/" with the path for the account API, "https://<push host>/" for the
// phone's; TARNWICK_TEST_VAULTLINK_SERVICE (a loopback "host:port") replaces both hosts.
std::u16string RequestUrl(TVaultLinkServiceType serviceType);

// `terminated` tells when the request's thread is asked to end, for the long waits; `cancel`
// ends the attachment's download then.
TRequestBody BuildRequestBody(TOmbrixPassAPIDataImpl& data, const std::function<bool()>& terminated, TDownloadCancel* cancel,
                              const std::u16string& userName, const std::u16string& protectedPassword);

// A form value as the URL-encoded body carries it.
std::string EncodeFormValue(const std::u16string& value);
