/*
 * Splits, decodes and joins URLs, reads file names from header values, and finds MIME types and
 * their extensions. The URL getters go through PartOf or Crack, which parse the whole URL again on
 * each call; one that can't be parsed gives empty text or port 0. MakeAbsoluteUrl is built on
 * these getters. The functions share no state, so they can be called in any order.
 */
#include "framework/WebUtilities.h"

#include <cstdio>

#include "framework/StreamAdapter.h"
#include "platform/codepage.h"
#include "platform/com/unknown.h"
#include "platform/net.h"
#include "platform/registry.h"
#include "platform/utf16.h"

namespace {

constexpr std::size_t kMaxUrlPath = 2083;

enum class Part { Scheme, UserName, Password, HostName, Path };

bool Crack(const std::u16string& url, URL_COMPONENTSW& parts) {
  parts = URL_COMPONENTSW{};
  parts.dwStructSize = sizeof parts;
  // A nonzero length with a null pointer asks InternetCrackUrlW to point into the given text
  // instead of copying. The parts are therefore valid only while url lives, and they aren't
  // null-terminated.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength = 1;
  parts.dwUrlPathLength = 1;
  return !url.empty() && InternetCrackUrlW(url.c_str(), DWORD(url.size()), 0, &parts);
}

// Strips control characters such as tabs and line breaks as well as spaces; a text of nothing else
// becomes empty.
std::u16string Trim(const std::u16string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && text[first] <= u' ') ++first;
  while (last > first && text[last - 1] <= u' ') --last;
  return text.substr(first, last - first);
}

std::u16string PartOf(const std::u16string& url, Part part) {
  URL_COMPONENTSW parts;
  if (!Crack(url, parts)) return {};
  auto text = [](LPWSTR start, DWORD length) { return start ? std::u16string(start, length) : std::u16string(); };
  switch (part) {
    case Part::Scheme: return Trim(text(parts.lpszScheme, parts.dwSchemeLength));
    case Part::UserName: return Trim(text(parts.lpszUserName, parts.dwUserNameLength));
    case Part::Password: return Trim(text(parts.lpszPassword, parts.dwPasswordLength));
    case Part::HostName: return text(parts.lpszHostName, parts.dwHostNameLength);
    case Part::Path:
      // A path over the limit is given up altogether, not shortened.
      return parts.dwUrlPathLength > kMaxUrlPath ? std::u16string() : text(parts.lpszUrlPath, parts.dwUrlPathLength);
  }
  return {};
}

bool EqualsNoCase(const std::u16string& a, const char16_t* b) { return tw::WideCompareNoCase(a, b) == 0; }

// Takes quotes off only as a pair. A single quote character is both front and back, so the length
// test is what keeps it.
std::u16string Unquoted(std::u16string text) {
  text = Trim(text);
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') text = text.substr(1, text.size() - 2);
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Letters, digits, "-", "." and "_" stay, a space becomes "+", and other bytes become "%" and two
// capital digits: the bytes C3 A9 give "%C3%A9". The bytes are read as unsigned so that the shift
// yields an index from 0 to 15.
std::string UrlEncodeUtf8(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_') {
      out += char(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// The two characters after "%" are read as one number: leading spaces are skipped and reading
// stops at the first character that is no hexadecimal digit ("%zz" gives 0, "%4z" gives 4).
std::string UrlDecode(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A "+" is copied like other bytes, so a space written by UrlEncodeUtf8 comes back as "+".
    if (bytes[i] != '%') {
      out += bytes[i];
      continue;
    }
    // An escape needs two characters after it; in "ab%4" the rest "%4" is copied as it stands.
    if (i + 2 >= bytes.size()) {
      out += bytes.substr(i);
      break;
    }
    int value = 0;
    std::size_t at = i + 1;
    while (at < i + 3 && bytes[at] == ' ') ++at;
    // "%41" gives 4 * 16 + 1 = 65, the letter A.
    for (; at < i + 3 && HexValue(bytes[at]) >= 0; ++at) value = value * 16 + HexValue(bytes[at]);
    out += char(value);
    // Passes over both characters even if they weren't digits, so the "z" of "%4z" is lost.
    i += 2;
  }
  return out;
}

// Decodes at byte level before converting, because one character may be spread over several
// escapes: "%C3%A9" becomes a single character.
std::u16string UrlDecodeW(const std::u16string& text) { return tw::Utf8ToUtf16(UrlDecode(tw::Utf16ToUtf8(text))); }

// Detection works on the decoded bytes. Whatever isn't recognized as one of the two Japanese code
// pages is reported as UTF-8.
std::u16string GuessUrlTextCharset(const std::u16string& text) {
  const std::string bytes = UrlDecode(tw::Utf16ToUtf8(text));
  switch (tw::DetectCodePage(bytes)) {
    case 932: return u"SHIFT-JIS";
    case 51932: return u"EUC-JP";
    default: return u"UTF-8";
  }
}

std::u16string GetUrlScheme(const std::u16string& url) { return PartOf(url, Part::Scheme); }
std::u16string GetUrlUserName(const std::u16string& url) { return PartOf(url, Part::UserName); }
std::u16string GetUrlPassword(const std::u16string& url) { return PartOf(url, Part::Password); }
std::u16string GetUrlHostName(const std::u16string& url) { return PartOf(url, Part::HostName); }
std::u16string GetUrlPath(const std::u16string& url) { return PartOf(url, Part::Path); }

// Gives the scheme's default port when the URL names none; 0 means that it couldn't be parsed.
int GetUrlPort(const std::u16string& url) {
  URL_COMPONENTSW parts;
  return Crack(url, parts) ? int(parts.nPort) : 0;
}

// Keeps the closing slash: "/a/b.html" gives "/a/".
std::u16string GetUrlDirectory(const std::u16string& path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// The port is written only when the base names it beside its host.
std::u16string MakeAbsoluteUrl(const std::u16string& base, const std::u16string& link) {
  // A link with a host of its own is already complete.
  if (!GetUrlHostName(link).empty()) return link;
  const std::u16string host = GetUrlHostName(base), scheme = GetUrlScheme(base);
  if (host.empty() || scheme.empty()) return link;
  std::u16string url = scheme + u"://";
  const std::u16string user = GetUrlUserName(base), password = GetUrlPassword(base);
  if (!user.empty()) url += user + (password.empty() ? u"" : u":" + password) + u"@";
  url += host;
  const int port = GetUrlPort(base);
  const std::u16string withPort = host + u":" + tw::Utf8ToUtf16(std::to_string(port));
  // GetUrlPort also returns default ports, so the base is searched for host and port side by side.
  // A base without a written port may yield 80, but that isn't found and isn't added.
  if (port && base.find(withPort) != std::u16string::npos) url += withPort.substr(host.size());
  if (!link.empty() && link[0] == u'/') return url + link;
  const std::u16string directory = GetUrlDirectory(GetUrlPath(base));
  // With the base path "/a/b.html", the link "c.png" ends up as "/a/c.png". The lone slash keeps
  // host and link apart when the base has no directory.
  return url + (directory.empty() ? u"/" : directory) + link;
}

std::u16string CutUrlAtQuery(const std::u16string& url) {
  const std::size_t cut = url.find_first_of(u"?#&");
  return cut == std::u16string::npos ? url : url.substr(0, cut);
}

std::u16string ExtractFileNameFromUrl(const std::u16string& url) {
  // Cut first, since a query may contain slashes: "/a/b.png?u=/c/d" has to give "b.png" and not
  // "d".
  const std::u16string cut = CutUrlAtQuery(url);
  const std::size_t last = cut.find_last_of(u"\\/:");
  return last == std::u16string::npos ? cut : cut.substr(last + 1);
}

// Only the first parameter after the type is looked at.
std::u16string ParseContentDisposition(const std::u16string& value, bool& isAttachment) {
  isAttachment = false;
  auto fileNameOf = [](const std::u16string& parameter) {
    const std::size_t equals = parameter.find(u'=');
    if (equals == std::u16string::npos || !EqualsNoCase(Trim(parameter.substr(0, equals)), u"filename")) return std::u16string();
    return Trim(parameter.substr(equals + 1));
  };
  const std::size_t semicolon = value.find(u';');
  // Without a semicolon the whole value is tried as the parameter, so a name can be returned while
  // isAttachment is false.
  if (semicolon == std::u16string::npos) return Unquoted(fileNameOf(value));
  isAttachment = EqualsNoCase(Trim(value.substr(0, semicolon)), u"attachment");
  if (!isAttachment) return {};
  std::u16string name = fileNameOf(value.substr(semicolon + 1));
  // Drops further parameters: from the value attachment; filename="a.txt"; size=5 the name a.txt
  // remains once the quotes are off.
  name = name.substr(0, name.find(u';'));
  return Unquoted(name);
}

std::u16string GetExtensionOfMimeType(const std::u16string& mimeType) {
  if (mimeType.empty()) return {};
  HKEY key = nullptr;
  const std::u16string path = u"MIME\\DataBase\\Content Type\\" + mimeType;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  WCHAR value[256] = {};
  // The size offered is one character short of the zeroed buffer, so the text is terminated even
  // if the registry value isn't. A longer value fails and gives an empty result.
  DWORD type = 0, size = sizeof value - sizeof(WCHAR);
  const LSTATUS status = RegQueryValueExW(key, u"Extension", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  // The size may include the terminator; going through c_str ends the string before it.
  return std::u16string(value, size / sizeof(WCHAR)).c_str();
}

std::u16string GetStreamMimeType(IStream* stream) {
  if (!stream) return {};
  TStreamAdapterCOM adapter(stream);
  const LONGLONG before = adapter.Seek(LONGLONG(0), DWORD(STREAM_SEEK_CUR));
  adapter.Seek(LONGLONG(0), DWORD(STREAM_SEEK_SET));
  char head[256];
  const LONG read = adapter.Read(head, sizeof head);
  // Puts the stream back where the caller had it before the outcome is judged, so the early return
  // below leaves it in place too.
  adapter.Seek(before, DWORD(STREAM_SEEK_SET));
  LPWSTR type = nullptr;
  if (read <= 0 || FAILED(FindMimeFromData(nullptr, nullptr, head, DWORD(read), nullptr, 0, &type, 0)) || !type)
    return {};
  std::u16string text = type;
  // The type text was allocated for the caller, so it is freed here once it has been copied.
  CoTaskMemFree(type);
  return text;
}
