#include "FaviconAddress.h"

#include "platform/atl/url.h"

namespace {

bool StartsWith(const std::u16string& text, const std::u16string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::u16string Built(const CUrl& url) {
  DWORD length = url.GetUrlLength() + 1;
  std::u16string text(length, u'\0');
  if (!url.CreateUrl(text.data(), &length)) return {};
  text.resize(length);
  return text;
}

void ReplaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to) {
  for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The base without its last segment, for a leading "../" of a link reference.
std::u16string ParentOf(const std::u16string& base) {
  if (base.empty()) return base;
  const bool file = StartsWith(base, u"file://");
  const std::u16string trimmed = base.substr(0, base.size() - 1);
  const std::size_t at = trimmed.rfind(file ? u'\\' : u'/');
  if (at == std::u16string::npos || (file && at < 3)) return base;
  return base.substr(0, at + 1);
}

}  // namespace

std::u16string AddressSiteRoot(const std::u16string& address) {
  if (address.size() >= 3 && address[1] == u':' && address[2] == u'\\') return address.substr(0, 3);
  const std::size_t scheme = address.find(u"://");
  if (scheme == std::u16string::npos) return address;
  const std::size_t slash = address.find(u'/', scheme + 3);
  return slash == std::u16string::npos ? address : address.substr(0, slash + 1);
}

std::u16string AddressDirectory(const std::u16string& address) {
  const std::size_t at = address.find_last_of(u"/\\");
  return at == std::u16string::npos ? std::u16string() : address.substr(0, at + 1);
}

bool IsRelativeAddress(const std::u16string& text) {
  const std::size_t scheme = text.find(u"://");
  if (scheme != std::u16string::npos && scheme > 0 && scheme < 32) {
    bool named = true;
    for (std::size_t i = 0; i < scheme && named; ++i) {
      const char16_t c = text[i];
      named = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
              c == u'-' || c == u'.';
    }
    if (named) return false;
  }
  if (text.find(u":\\") != std::u16string::npos) return false;
  return !StartsWith(text, u"\\\\");
}

std::u16string CombineRelativePath(const std::u16string& base, bool slash, const std::u16string& relative) {
  const char16_t s = slash ? u'/' : u'\\';
  const std::u16string same = slash ? u"./" : u".\\";
  const std::u16string up = slash ? u"../" : u"..\\";
  std::u16string path = base;
  if (!relative.empty() && relative[0] == u'#') {
    const std::size_t last = path.rfind(s);
    const std::u16string directory = last == std::u16string::npos ? u"" : path.substr(0, last + 1);
    std::u16string segment = last == std::u16string::npos ? path : path.substr(last + 1);
    const std::size_t hash = segment.rfind(u'#');
    if (hash != std::u16string::npos) segment.resize(hash);
    return directory + segment + relative;
  }
  if (path.empty() || path.back() != s) {
    const std::size_t last = path.rfind(s);
    path = last == std::u16string::npos ? u"" : path.substr(0, last + 1);
  }
  const std::size_t scheme = path.find(u"://");
  if (slash && !relative.empty() && relative[0] == u'/' && scheme != std::u16string::npos) {
    const std::size_t hostEnd = path.find(u'/', scheme + 3);
    return (hostEnd == std::u16string::npos ? path : path.substr(0, hostEnd)) + relative;
  }
  std::size_t i = 0;
  while (i < relative.size()) {
    const std::size_t end = relative.find(s, i);
    if (end == std::u16string::npos) {
      path += relative.substr(i);
      break;
    }
    const std::u16string segment = relative.substr(i, end - i + 1);
    i = end + 1;
    if (segment == same) continue;
    if (segment == up) {
      if (path.empty()) return {};
      path.pop_back();
      const std::size_t last = path.rfind(s);
      path = last == std::u16string::npos ? u"" : path.substr(0, last + 1);
      continue;
    }
    path += segment;
  }
  return path;
}

std::u16string ResolveIconAddress(const std::u16string& page, const std::u16string& reference) {
  std::u16string icon = reference;
  CUrl url;
  if (icon.size() > 1 && StartsWith(icon, u"//")) {
    if (!url.CrackUrl(page.c_str())) return {};
    icon = std::u16string(url.GetSchemeName()) + u":" + icon;
  }
  CUrl complete;
  if (complete.CrackUrl(icon.c_str())) return icon;
  if (!url.CrackUrl(page.c_str())) return {};
  url.SetExtraInfo(u"");
  const std::u16string path = !icon.empty() && icon[0] == u'/' ? icon : CombineRelativePath(url.GetUrlPath(), true, icon);
  if (!url.SetUrlPath(path.c_str())) return {};
  return Built(url);
}

std::u16string ResolveLinkAddress(const std::u16string& siteRoot, const std::u16string& directory,
                                  const std::u16string& reference) {
  std::u16string link = reference;
  if (IsRelativeAddress(link)) {
    std::u16string base = directory;
    if (!link.empty() && link[0] == u'/') {
      link.erase(0, 1);
      base = siteRoot;
    }
    while (true) {
      if (StartsWith(link, u"./")) {
        link.erase(0, 2);
      } else if (StartsWith(link, u"../")) {
        link.erase(0, 3);
        base = ParentOf(base);
      } else {
        break;
      }
    }
    link = base + link;
  }
  ReplaceAll(link, u"&amp;", u"&");
  ReplaceAll(link, u"\\", u"/");
  return link;
}

std::u16string DefaultFaviconAddress(const std::u16string& page) {
  CUrl url;
  if (!url.CrackUrl(page.c_str())) return {};
  return std::u16string(url.GetSchemeName()) + u"://" + url.GetHostName() + u"/favicon.ico";
}
