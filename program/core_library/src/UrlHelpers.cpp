#include "core_library/UrlHelpers.h"

#include <algorithm>
#include <array>
#include <string>

#include "core_library/PublicSuffixList.h"
#include "platform/utf16.h"

namespace {

// Limits of the component buffers of the URL cracker; a URL with a longer part is refused.
constexpr std::size_t kMaxScheme = 32;
constexpr std::size_t kMaxUserName = 128;
constexpr std::size_t kMaxPassword = 128;
constexpr std::size_t kMaxHostName = 256;
constexpr std::size_t kMaxUrlPath = 2048;
constexpr std::size_t kMaxExtraInfo = 2048;

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && tw::WideIsSpace(text.back())) text.remove_suffix(1);
  while (!text.empty() && tw::WideIsSpace(text.front())) text.remove_prefix(1);
  return text;
}

// A generic cracker: scheme ":" rest, the rest split into user name, password, host, path
// and extra part (query and fragment) within the limits above. Answers false when the text
// does not have that form.
bool CrackScheme(std::u16string_view text, std::u16string_view& scheme) {
  const std::size_t colon = text.find(u':');
  if (colon == std::u16string_view::npos || colon == 0 || colon > kMaxScheme) return false;
  const std::u16string_view candidate = text.substr(0, colon);
  if (candidate.find_first_of(u"/?") != std::u16string_view::npos) return false;

  std::u16string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) == u"//") {
    rest.remove_prefix(2);
    const std::size_t authorityEnd = std::min(rest.find_first_of(u"/?#"), rest.size());
    std::u16string_view authority = rest.substr(0, authorityEnd);
    rest.remove_prefix(authorityEnd);
    const std::size_t at = authority.rfind(u'@');
    if (at != std::u16string_view::npos) {
      const std::u16string_view userInfo = authority.substr(0, at);
      const std::size_t separator = std::min(userInfo.find(u':'), userInfo.size());
      if (separator > kMaxUserName) return false;
      if (separator < userInfo.size() && userInfo.size() - separator - 1 > kMaxPassword) return false;
      authority.remove_prefix(at + 1);
    }
    std::size_t hostEnd = 0;
    if (!authority.empty() && authority.front() == u'[') {
      hostEnd = std::min(authority.find(u']'), authority.size() - 1) + 1;
    } else {
      hostEnd = std::min(authority.find(u':'), authority.size());
    }
    if (hostEnd > kMaxHostName) return false;
  }
  const std::size_t pathEnd = std::min(rest.find_first_of(u"?#"), rest.size());
  if (pathEnd > kMaxUrlPath || rest.size() - pathEnd > kMaxExtraInfo) return false;
  scheme = candidate;
  return true;
}

}  // namespace

bool HasKnownSchemeOrPath(std::u16string_view text) {
  if (text.substr(0, 2) == u"\\\\") return true;
  std::u16string_view cracked;
  if (!CrackScheme(text, cracked)) return false;
  const std::u16string scheme = tw::WideLower(cracked);
  if (scheme.size() == 1 && scheme[0] >= u'a' && scheme[0] <= u'z') return true;
  static constexpr std::array<std::u16string_view, 8> kSchemes{u"ftp",    u"https",      u"http", u"file",
                                                               u"chrome", u"javascript", u"ttp",  u"tp"};
  for (std::u16string_view known : kSchemes) {
    if (scheme == known) return true;
  }
  return false;
}

bool LooksLikeUrl(std::u16string_view typed) {
  std::u16string_view trimmed = Trim(typed);
  if (trimmed.size() < 2) return false;
  const std::u16string lowered = tw::WideLower(trimmed);
  const std::u16string_view text = Trim(lowered);

  if (text == u"about:blank" || text == u"localhost") return true;
  if (text.size() > 9 && text.substr(0, 9) == u"localhost" && (text[9] == u':' || text[9] == u'/')) return true;
  if (HasKnownSchemeOrPath(text)) return true;
  if (text.empty() || text.front() == u'.') return false;

  const PublicSuffixList& list = PublicSuffixList::Default();
  const std::size_t slash = text.find(u'/');
  if (slash != std::u16string_view::npos && list.Lookup(text.substr(0, slash))) return true;
  return list.Lookup(text);
}
