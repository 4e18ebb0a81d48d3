#include "TestPage.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/net.h"
#include "platform/utf16.h"

namespace engine_standin {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string EntitiesDecoded(const std::string& text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, character] : kEntities) {
        const std::string name = entity;
        if (text.compare(i, name.size(), name) == 0) {
          out += character;
          i += name.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// Blanks of the markup collapsed to one space and trimmed, as a title bar shows them.
std::string Collapsed(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// "scheme://host[:port]" of an address, empty for one without an authority.
std::string OriginOf(const std::string& address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string::npos) return {};
  const std::size_t path = address.find_first_of("/?#", scheme + 3);
  return address.substr(0, path);
}

// The host of an http address, without port, user or brackets.
std::string HostOf(const std::string& address) {
  std::string origin = OriginOf(address);
  origin.erase(0, origin.find("://") + 3);
  if (const std::size_t at = origin.rfind('@'); at != std::string::npos) origin.erase(0, at + 1);
  if (const std::size_t colon = origin.rfind(':'); colon != std::string::npos) origin.erase(colon);
  return Lower(origin);
}

std::map<std::string, std::string> Attributes(const std::string& tag) {
  std::map<std::string, std::string> attributes;
  std::size_t i = 0;
  while (i < tag.size()) {
    while (i < tag.size() && (std::isspace(static_cast<unsigned char>(tag[i])) || tag[i] == '/')) ++i;
    const std::size_t nameStart = i;
    while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i])) && tag[i] != '=' && tag[i] != '/') ++i;
    const std::string name = Lower(tag.substr(nameStart, i - nameStart));
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    std::string value;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char quote = tag[i++];
        const std::size_t end = tag.find(quote, i);
        value = tag.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? tag.size() : end + 1;
      } else {
        const std::size_t valueStart = i;
        while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        value = tag.substr(valueStart, i - valueStart);
      }
    }
    if (!name.empty()) attributes.emplace(name, EntitiesDecoded(value));
    else if (i == nameStart) ++i;
  }
  return attributes;
}

bool HasWord(const std::string& list, const std::string& word) {
  std::istringstream words(Lower(list));
  for (std::string w; words >> w;) {
    if (w == word) return true;
  }
  return false;
}

}  // namespace

uint32_t AddressColour(const std::string& address) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : address) {
    hash ^= c;
    hash *= 16777619u;
  }
  return 0xFF000000u | (hash & 0x00FFFFFFu);
}

bool IsReadableAddress(const std::string& address) {
  const std::string lower = Lower(address);
  if (StartsWith(lower, "file:")) return true;
  if (!StartsWith(lower, "http://")) return false;
  const std::string host = HostOf(address);
  if (host == "localhost") return true;
  if (!StartsWith(host, "127.")) return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.') ++dots;
    else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return dots == 3;
}

std::string FetchPage(const std::string& address) {
  if (!IsReadableAddress(address)) return {};
  if (StartsWith(Lower(address), "file:")) {
    std::string path = address.substr(5);
    if (StartsWith(path, "//")) path.erase(0, path.find('/', 2));  // "file://host/path" and "file:///path"
    path = PercentDecoded(path.substr(0, path.find_first_of("?#")));
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  HINTERNET internet = InternetOpenW(u"TarnwickEngineStandIn", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  if (!internet) return {};
  DWORD timeout = 2000;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    InternetSetOptionW(internet, option, &timeout, sizeof timeout);
  }
  std::string body;
  const std::u16string url = tw::Utf8ToUtf16(address);
  if (HINTERNET request = InternetOpenUrlW(internet, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0)) {
    char buffer[16384];
    DWORD read = 0;
    while (InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0) body.append(buffer, read);
    InternetCloseHandle(request);
  }
  InternetCloseHandle(internet);
  return body;
}

std::string ResolveLink(const std::string& base, const std::string& link) {
  if (link.empty()) return base;
  const std::size_t colon = link.find(':');
  if (colon != std::string::npos && link.find_first_of("/?#") > colon) return link;  // has a scheme
  if (StartsWith(link, "//")) return base.substr(0, base.find(':') + 1) + link;
  const std::string origin = OriginOf(base);
  if (link[0] == '/') return origin + link;
  std::string directory = base.substr(0, base.find_first_of("?#"));
  const std::size_t slash = directory.rfind('/');
  if (slash != std::string::npos && slash >= origin.size()) directory.erase(slash + 1);
  else directory = origin + "/";
  return directory + link;
}

PageInfo ParsePage(const std::string& html, const std::string& address) {
  PageInfo page;
  const std::string lower = Lower(html);
  if (const std::size_t open = lower.find("<title"); open != std::string::npos) {
    const std::size_t start = lower.find('>', open);
    const std::size_t end = start == std::string::npos ? std::string::npos : lower.find("</title", start);
    if (end != std::string::npos) page.title = Collapsed(EntitiesDecoded(html.substr(start + 1, end - start - 1)));
  }
  for (std::size_t at = lower.find("<link"); at != std::string::npos; at = lower.find("<link", at + 5)) {
    const std::size_t end = lower.find('>', at);
    if (end == std::string::npos) break;
    auto attributes = Attributes(html.substr(at + 5, end - at - 5));
    const std::string rel = attributes["rel"];
    const std::string type = Lower(attributes["type"]);
    const std::string href = ResolveLink(address, attributes["href"]);
    if (attributes["href"].empty()) continue;
    if (page.icon.empty() && HasWord(rel, "icon")) page.icon = href;
    else if (HasWord(rel, "alternate") && (type == "application/rss+xml" || type == "application/atom+xml")) {
      page.feeds.emplace_back(href, attributes["title"]);
    } else if (HasWord(rel, "search") && type == "application/opensearchdescription+xml") {
      page.searches.emplace_back(attributes["title"], href);
    }
  }
  if (page.title.empty()) page.title = address;
  const std::string origin = OriginOf(address);
  if (page.icon.empty() && !origin.empty() && !StartsWith(Lower(address), "file:")) page.icon = origin + "/favicon.ico";
  return page;
}

}  // namespace engine_standin
