// Names kept out of the public DNS for documentation and testing (the top-level names "example",
// "invalid", "test" and "localhost", and every name below them), and what they mean for the
// build's own web site: a build whose contract domain is such a name has no site a user could
// reach, so its addresses (the first-run pages, a home page on it, Help's site) are never opened.
// Plain functions of their arguments and of the build's domain; any thread.
#pragma once

#include <string>
#include <string_view>

// Whether the host (any case, a trailing dot allowed) is a reserved name or lies below one.
bool IsReservedHostName(std::u16string_view host);

// Whether the build's own site, on its contract domain, can be reached at all.
bool IsVendorSiteReachable();

// Whether the address points at the build's own site (its contract domain or a name below it)
// while that site cannot be reached. Other addresses on reserved names (a page a user or a test
// serves on "localhost") are the user's own and are not in question.
bool IsUnreachableVendorAddress(const std::u16string& address);
