// The addresses that favicon, feed and link discovery of a Trident page works out from the
// page's link elements: icon references resolved against the page's address as ATL's URL
// cracker sees them, feed and link references against the page's site root and directory, and
// the site's default icon. Pure text work; any thread.
#pragma once

#include <string>

// Up to and including the first "/" after the scheme's "://" and the host (the whole address
// without one), or a drive's "C:\".
std::u16string AddressSiteRoot(const std::u16string& address);
// Up to and including the address's last "/" or "\".
std::u16string AddressDirectory(const std::u16string& address);
// No "scheme://" (a scheme of letters, digits, "+", "-" and "." under 32 characters), no ":\"
// and no network path.
bool IsRelativeAddress(const std::u16string& text);

// The relative path `relative` taken from the path `base`: with slash, "/" separates segments,
// else "\".
std::u16string CombineRelativePath(const std::u16string& base, bool slash, const std::u16string& relative);
// An icon's address from the page's address and the link's reference; empty when the page's
// address cannot be cracked.
std::u16string ResolveIconAddress(const std::u16string& page, const std::u16string& reference);
// A feed's or link's address from the page's site root and directory; "&amp;" and "\" are
// written as "&" and "/".
std::u16string ResolveLinkAddress(const std::u16string& siteRoot, const std::u16string& directory,
                                  const std::u16string& reference);
// The site's "/favicon.ico", without the page's port or user; empty for an address that cannot
// be cracked.
std::u16string DefaultFaviconAddress(const std::u16string& page);
