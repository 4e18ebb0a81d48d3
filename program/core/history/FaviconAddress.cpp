#include "FaviconAddress.h"

#include "core_library/UrlHelpers.h"
#include "platform/net/wininet.h"
#include "platform/utf16.h"

namespace history {
namespace {

constexpr char16_t kFaviconPrefix[] = u"favicon://";

std::u16string Part(LPCWSTR text, DWORD length) { return text ? std::u16string(text, length) : std::u16string(); }

// A scheme other than https and ftp gets the HTTP port.
WORD DefaultPort(const std::u16string& scheme) {
  if (tw::WideCompareNoCase(scheme, u"https") == 0) return INTERNET_DEFAULT_HTTPS_PORT;
  if (tw::WideCompareNoCase(scheme, u"ftp") == 0) return 21;
  return INTERNET_DEFAULT_HTTP_PORT;
}

}  // namespace

bool CrackedUrl::Crack(const std::u16string& url) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  // A null pointer with a nonzero length asks InternetCrackUrlW for a pointer into url itself.
  // With a length of 0 that part would not be returned.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength = 1;
  parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
  if (url.empty() || !InternetCrackUrlW(url.c_str(), DWORD(url.size()), 0, &parts)) return false;
  scheme = Part(parts.lpszScheme, parts.dwSchemeLength);
  host = Part(parts.lpszHostName, parts.dwHostNameLength);
  // scheme and host are already overwritten here, so the fields are of use only after a true
  // result.
  if (scheme.empty() || host.empty()) return false;
  user = Part(parts.lpszUserName, parts.dwUserNameLength);
  password = Part(parts.lpszPassword, parts.dwPasswordLength);
  path = Part(parts.lpszUrlPath, parts.dwUrlPathLength);
  extra = Part(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  port = parts.nPort ? parts.nPort : DefaultPort(scheme);
  return true;
}

std::u16string CrackedUrl::Build() const {
  std::u16string url = scheme + u"://";
  if (!user.empty()) url += user + (password.empty() ? u"" : u":" + password) + u"@";
  url += host;
  if (port != DefaultPort(scheme)) url += tw::WideFormat(u":%u", unsigned(port));
  // ResolveFaviconUri counts on this when it sets the path to "favicon.ico" without a slash.
  if (!path.empty() && path[0] != u'/') url += u'/';
  return url + path + extra;
}

bool CrackedUrl::Secure() const { return tw::WideCompareNoCase(scheme, u"https") == 0; }

bool IsFaviconPageUri(const std::u16string& uri) {
  // Less 1 for the terminating null: 10 characters, the same 10 that ChooseFaviconUri cuts off.
  constexpr std::size_t prefix = sizeof(kFaviconPrefix) / sizeof(char16_t) - 1;
  if (uri.size() <= prefix || uri.compare(0, prefix, kFaviconPrefix) != 0) return false;
  const std::u16string rest = uri.substr(prefix);
  if (rest.compare(0, 6, u"about:") == 0 || rest == u"http://" || rest == u"http:///") return false;
  std::u16string scheme, host, path;
  return SUCCEEDED(SplitUrlIgnoringPort(rest, scheme, host, path));
}

std::u16string ChooseFaviconUri(const std::u16string& uri, const char16_t* href) {
  if (!IsFaviconPageUri(uri)) return {};
  return ResolveFaviconUri(uri.substr(10), href);
}

std::u16string ResolveFaviconUri(const std::u16string& page, const char16_t* href) {
  CrackedUrl site;
  // Null and empty differ: null gives the site's own favicon.ico, while "" is resolved as a
  // relative path and gives the page's folder.
  if (!href) {
    if (!site.Crack(page)) return {};
    site.path = u"favicon.ico";
    site.extra.clear();
    return site.Build();
  }
  const std::u16string reference = href;
  if (reference.size() > 1 && reference.compare(0, 2, u"//") == 0) {
    if (!site.Crack(page)) return {};
    return site.scheme + u":" + reference;
  }
  if (CrackedUrl absolute; absolute.Crack(reference)) return reference;
  if (!site.Crack(page)) return {};
  site.extra.clear();
  // For the page path "/a/b.html", "../x.ico" starts from "/a/", steps up to "/" and gives
  // "/x.ico".
  site.path = !reference.empty() && reference[0] == u'/' ? reference : ResolveRelativePath(site.path, reference);
  return site.Build();
}

std::u16string ResolveRelativePath(const std::u16string& base, const std::u16string& rel) {
  // A bare fragment keeps the file name and replaces its old fragment: "/a/b#c" with "#d" gives
  // "/a/b#d".
  if (!rel.empty() && rel[0] == u'#') {
    const std::size_t slash = base.rfind(u'/');
    const std::u16string folder = slash == std::u16string::npos ? std::u16string() : base.substr(0, slash + 1);
    std::u16string last = slash == std::u16string::npos ? base : base.substr(slash + 1);
    if (const std::size_t hash = last.rfind(u'#'); hash != std::u16string::npos) last.resize(hash);
    return folder + last + rel;
  }
  auto cutAfterLastSlash = [](const std::u16string& text) {
    const std::size_t slash = text.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : text.substr(0, slash + 1);
  };
  std::u16string result = base.empty() || base.back() == u'/' ? base : cutAfterLastSlash(base);
  std::size_t start = 0;
  for (std::size_t slash = rel.find(u'/'); slash != std::u16string::npos; slash = rel.find(u'/', start)) {
    const std::u16string segment = rel.substr(start, slash + 1 - start);
    start = slash + 1;
    if (segment == u"./") continue;
    if (segment == u"../") {
      // From "/" one "../" leaves the result empty; a second one ends here.
      if (result.empty()) return {};
      result = cutAfterLastSlash(result.substr(0, result.size() - 1));
      continue;
    }
    result += segment;
  }
  return result + rel.substr(start);
}

}  // namespace history
