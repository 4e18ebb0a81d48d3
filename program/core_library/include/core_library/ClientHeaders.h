// How the core identifies itself to the maker's web services: the "x-client-" and "x-os-"
// request headers built from the process values, the product token of the user agent, and one
// synchronous HTTP request through HttpNetworkService that carries both. Called on the UI
// thread (PropertyService and TranslatorService are UI-thread services); the request blocks the
// caller until the answer has been read.
#pragma once

#include "core_library/RefHolder.h"
#include "core_library/YzIValueObjects.h"

// The held YzIString's text (none reads as empty text) as a signed 32-bit number in the base,
// as the C run-time's wide conversion reads it; the default only when it is out of range.
// Consumes the holder.
INT ParseIntOrDefault(RefHolder* holder, INT defaultValue, int base);

// A new dictionary of the client headers. E_POINTER for a null out, E_FAIL without
// PropertyService or TranslatorService.
HRESULT BuildClientInfoHeaders(YzIStringDictionary** headers);

// The prefix, `app.product.name` and "/major.minor.revision"; empty without PropertyService.
CStringW BuildUserAgentProduct(LPCWSTR prefix);

// Makes the request on a session of its own with the product token (after the prefix, which may
// be null) as user agent and the client headers, the extra headers (may be null) merged over
// them. S_OK with the body (followed by one zero byte) for a 2xx answer with a body; a failure
// otherwise, leaving *body untouched.
HRESULT HttpRequestWithClientHeaders(LPCWSTR method, LPCWSTR url, YzIMemory** body, LPCWSTR prefix,
                                     YzIStringDictionary* extraHeaders);
