// The older favicon service's address rules: which "favicon://" texts name a page, and how a
// page's favicon reference ("/icon.png", "../x.ico", "//cdn/x.ico", or none) becomes the favicon
// address. No state; any thread.
#pragma once

#include <string>

#include "platform/base.h"

namespace history {

// A URL taken apart (the scheme's default port where it names none), and put back together.
struct CrackedUrl {
  std::u16string scheme;  // without ":"
  std::u16string user;
  std::u16string password;
  std::u16string host;
  WORD port = 80;
  std::u16string path;   // from its "/"
  std::u16string extra;  // query and fragment, from their "?" or "#"

  // False for text that is no URL of a scheme with its host.
  bool Crack(const std::u16string& url);
  // The port is left out where it is the scheme's own; a path gets its leading "/".
  std::u16string Build() const;
  bool Secure() const;
};

// True for "favicon://" followed by a URL that is no "about:" page.
bool IsFaviconPageUri(const std::u16string& uri);
// The favicon address of a "favicon://" page for its reference (null for none); empty when the
// text is no page address or the reference cannot be resolved.
std::u16string ChooseFaviconUri(const std::u16string& uri, const char16_t* href);
std::u16string ResolveFaviconUri(const std::u16string& page, const char16_t* href);
// A relative path against the base's folder; "../" past the root gives an empty path.
std::u16string ResolveRelativePath(const std::u16string& base, const std::u16string& rel);

}  // namespace history
