// Reference resolution of URLs (RFC 3986, section 5).
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

// The views point into the string given to Split, which must outlive the parts. A missing
// component is nullopt and differs from an empty one: "a?" has an empty query, "a" has none, and
// Resolve writes the ? back for the first only.
struct UrlParts {
  std::optional<std::u16string_view> scheme, authority, query, fragment;
  std::u16string_view path;
};

bool IsSchemeChar(char16_t c, bool first) {
  bool alpha = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  if (first) return alpha;
  return alpha || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// The generic split of RFC 3986 appendix B.
UrlParts Split(std::u16string_view url) {
  UrlParts p;
  std::size_t colon = url.find(u':');
  std::size_t stop = url.find_first_of(u"/?#");
  // A colon ends a scheme only when it comes before any /, ? or #, so "a/b:c" is all path.
  if (colon != std::u16string_view::npos && colon > 0 && (stop == std::u16string_view::npos || colon < stop)) {
    bool valid = true;
    for (std::size_t i = 0; i < colon && valid; ++i) valid = IsSchemeChar(url[i], i == 0);
    if (valid) {
      p.scheme = url.substr(0, colon);
      url.remove_prefix(colon + 1);
    }
  }
  // The fragment is cut off before the query, because a ? after # belongs to the fragment. Both go
  // before the authority is read, so the search for its closing / cannot run into them.
  if (std::size_t hash = url.find(u'#'); hash != std::u16string_view::npos) {
    p.fragment = url.substr(hash + 1);
    url = url.substr(0, hash);
  }
  if (std::size_t question = url.find(u'?'); question != std::u16string_view::npos) {
    p.query = url.substr(question + 1);
    url = url.substr(0, question);
  }
  if (url.substr(0, 2) == u"//") {
    std::size_t end = url.find(u'/', 2);
    if (end == std::u16string_view::npos) end = url.size();
    p.authority = url.substr(2, end - 2);
    url.remove_prefix(end);
  }
  p.path = url;
  return p;
}

// Moves one segment at a time from in to out; ".." drops the last segment of out and has no effect
// at the root. "/a/b/../c" builds "/a", then "/a/b", goes back to "/a" and ends as "/a/c".
std::u16string RemoveDotSegments(std::u16string_view in) {
  std::u16string out;
  while (!in.empty()) {
    if (in.substr(0, 3) == u"../") {
      in.remove_prefix(3);
    } else if (in.substr(0, 2) == u"./") {
      in.remove_prefix(2);
    } else if (in.substr(0, 3) == u"/./") {
      in.remove_prefix(2);
    } else if (in == u"/.") {
      in = u"/";
    } else if (in.substr(0, 4) == u"/../" || in == u"/..") {
      in = in.size() == 3 ? std::u16string_view(u"/") : in.substr(3);
      std::size_t last = out.rfind(u'/');
      out.resize(last == std::u16string::npos ? 0 : last);
    } else if (in == u"." || in == u"..") {
      in = {};
    } else {
      // The search starts after a leading slash, so a segment takes its slash along and the loop
      // advances.
      std::size_t next = in.find(u'/', in[0] == u'/' ? 1 : 0);
      if (next == std::u16string_view::npos) next = in.size();
      out.append(in.substr(0, next));
      in.remove_prefix(next);
    }
  }
  return out;
}

// Replaces what follows the base's last slash: "/a/b" with "c" gives "/a/c".
std::u16string Merge(const UrlParts& base, std::u16string_view relativePath) {
  if (base.authority && base.path.empty()) return u"/" + std::u16string(relativePath);
  std::size_t last = base.path.rfind(u'/');
  if (last == std::u16string_view::npos) return std::u16string(relativePath);
  return std::u16string(base.path.substr(0, last + 1)) + std::u16string(relativePath);
}

// At least one side must have a scheme, since the base's is read without a test here; UrlCombineW
// checks that. The fragment comes from the reference alone.
std::u16string Resolve(const UrlParts& b, const UrlParts& r, bool simplify) {
  auto dots = [&](std::u16string_view path) { return simplify ? RemoveDotSegments(path) : std::u16string(path); };
  std::u16string path;
  std::optional<std::u16string_view> query;
  std::optional<std::u16string_view> authority;
  std::u16string_view scheme;
  if (r.scheme) {
    scheme = *r.scheme;
    authority = r.authority;
    path = dots(r.path);
    query = r.query;
  } else {
    scheme = *b.scheme;
    if (r.authority) {
      authority = r.authority;
      path = dots(r.path);
      query = r.query;
    } else {
      authority = b.authority;
      if (r.path.empty()) {
        path = std::u16string(b.path);
        // Presence decides, not length: the reference "?" has an empty query and so replaces the
        // base's.
        query = r.query ? r.query : b.query;
      } else {
        path = r.path[0] == u'/' ? dots(r.path) : dots(Merge(b, r.path));
        query = r.query;
      }
    }
  }
  std::u16string out(scheme);
  out += u':';
  if (authority) {
    out += u"//";
    out += *authority;
  }
  out += path;
  if (query) {
    out += u'?';
    out += *query;
  }
  if (r.fragment) {
    out += u'#';
    out += *r.fragment;
  }
  return out;
}

}  // namespace

HRESULT UrlCombineW(LPCWSTR base, LPCWSTR relative, LPWSTR combined, LPDWORD size, DWORD flags) {
  if (!base || !relative || !size) return E_INVALIDARG;
  UrlParts b = Split(base), r = Split(relative);
  if (!b.scheme && !r.scheme) return E_INVALIDARG;
  const std::u16string result = Resolve(b, r, !(flags & URL_DONT_SIMPLIFY));
  // A null or short buffer still learns the size it needs, terminator included; on success size is
  // the length without it.
  if (!combined || *size < result.size() + 1) {
    *size = DWORD(result.size() + 1);
    return E_POINTER;
  }
  std::memcpy(combined, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
  *size = DWORD(result.size());
  return S_OK;
}
