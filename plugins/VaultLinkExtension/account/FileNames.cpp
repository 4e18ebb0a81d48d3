/*
 * Chooses names for captured and downloaded files and loads the bytes or image behind an address.
 * A download's name comes from the server's header, then the address, then the page title, and is
 * completed with an extension and, where needed, a time stamp. Loading goes from a data URI, a
 * local file or the system's URL cache into a memory stream, which the image loader then decodes.
 * Failures come back as empty strings or null pointers, so callers have to test the result.
 */
#include "account/FileNames.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "framework/DataProtection.h"
#include "framework/Utilities.h"
#include "framework/WebUtilities.h"
#include "platform/crypt.h"
#include "platform/kernel.h"
#include "platform/net/urlcache.h"
#include "platform/utf16.h"

namespace {

std::u16string Trim(const std::u16string& text) {
  const std::size_t first = text.find_first_not_of(u" \t\r\n");
  if (first == std::u16string::npos) return {};
  // The last position is certain to exist here, since a character that is not blank was found. For
  // "  ab " first is 2 and last is 3, giving length 2.
  return text.substr(first, text.find_last_not_of(u" \t\r\n") - first + 1);
}

std::u16string Unquote(std::u16string text) {
  text = Trim(text);
  // Takes off at most one pair of each kind, double quotes first. The size check keeps a lone
  // quote character from counting as its own pair.
  for (char16_t quote : {u'"', u'\''})
    if (text.size() >= 2 && text.front() == quote && text.back() == quote) text = text.substr(1, text.size() - 2);
  return text;
}

// The extension with its dot, or empty: what follows the name's last dot.
std::u16string ExtensionOf(const std::u16string& name) {
  const std::size_t dot = name.rfind(u'.');
  const std::size_t separator = name.find_last_of(u"\\/:");
  // A dot before the last separator belongs to a folder: in "a.b/c" the dot is at 1 and the
  // separator at 3, so there is no extension.
  if (dot == std::u16string::npos || (separator != std::u16string::npos && dot < separator)) return {};
  return name.substr(dot);
}

std::u16string WithoutExtension(const std::u16string& name) { return name.substr(0, name.size() - ExtensionOf(name).size()); }

std::u16string Now(const char* format) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[64];
  // All six values are passed whatever the format. One that uses only the first three, as for
  // captures, ignores the rest, but a format must take them in this order.
  std::snprintf(text, sizeof text, format, unsigned(now.wYear), unsigned(now.wMonth), unsigned(now.wDay),
                unsigned(now.wHour), unsigned(now.wMinute), unsigned(now.wSecond));
  return tw::Utf8ToUtf16(text);
}

std::u16string DecodedFileNameOf(const std::u16string& address) { return ExtractFileNameFromUrl(UrlDecodeW(address)); }

}  // namespace

// Cuts to 25 UTF-16 units; a shorter title is kept whole.
std::u16string TitleBaseName(const std::u16string& title) { return title.empty() ? u"notitle" : title.substr(0, 25); }

// The extension registered for the stream's own type wins over the one passed in, which serves
// only when there is no stream or its type has none.
std::u16string MakeCaptureFileName(const std::u16string& title, IStream* stream, const std::u16string& extension) {
  std::u16string chosen = extension;
  if (stream)
    if (std::u16string registered = GetExtensionOfMimeType(GetStreamMimeType(stream)); !registered.empty()) chosen = registered;
  return TitleBaseName(title) + u" " + Now("%04u-%02u-%02u") + chosen;
}

// Returns an empty name when the extension's media kind is not the wanted one; an empty kind
// accepts everything. A name for which no extension can be found is returned as it is, without a
// time stamp.
std::u16string MakeDownloadFileName(const std::u16string& address, const std::u16string& title, IStream* stream,
                                    const std::u16string& contentType, const std::u16string& contentDisposition,
                                    const std::u16string& kind) {
  bool attachment = false;
  std::u16string name = Unquote(ParseContentDisposition(contentDisposition, attachment));
  bool fromTitle = false;
  if (name.empty()) name = DecodedFileNameOf(address);
  if (name.empty()) {
    name = TitleBaseName(title);
    fromTitle = true;
  }
  std::u16string extension = ExtensionOf(name);
  if (extension.empty()) {
    // Drops parameters: "text/html; charset=utf-8" becomes "text/html". Without a semicolon find
    // gives npos and the whole text is kept.
    std::u16string type = Trim(contentType.substr(0, contentType.find(u';')));
    if (type.empty() && stream) type = GetStreamMimeType(stream);
    extension = GetExtensionOfMimeType(type);
  }
  if (!kind.empty() && tw::WideCompareNoCase(GetMediaKindOfExtension(extension), kind) != 0) name.clear();
  if (name.empty() || extension.empty()) return name;
  name = WithoutExtension(name) + extension;
  // With the address ending in "photo" and the type giving ".png", the name "photo.png" differs
  // from the address only in its extension. It is replaced by the title, and the time stamp goes
  // between title and extension.
  if (UrlNameDiffersOnlyInExtension(name, address)) {
    if (!fromTitle) name = TitleBaseName(title) + extension;
    name = WithoutExtension(name) + u"_" + Now("%04u%02u%02u%02u%02u%02u") + extension;
  }
  return name;
}

// Compares without regard to case. "report.pdf" against an address ending in "report.php" gives
// true, against "Report.PDF" false. An address without a file name gives true, so such downloads
// get the time stamp too.
bool UrlNameDiffersOnlyInExtension(const std::u16string& fileName, const std::u16string& address) {
  const std::u16string part = DecodedFileNameOf(address);
  if (part.empty()) return true;
  if (tw::WideCompareNoCase(WithoutExtension(fileName), WithoutExtension(part)) != 0) return false;
  return tw::WideCompareNoCase(ExtensionOf(fileName), ExtensionOf(part)) != 0;
}

// Tabs vanish, while characters not allowed in Windows file names and line breaks become
// underscores: "a:b?" turns into "a_b_".
std::u16string CleanFileName(const std::u16string& text) {
  std::u16string clean;
  for (char16_t c : text) {
    if (c == u'\t') continue;
    clean += std::u16string_view(u"\\/:*?\"<>|\r\n").find(c) == std::u16string_view::npos ? c : u'_';
  }
  return clean;
}

bool IsDirectSaveUrl(const std::u16string& address) {
  const std::u16string name = ExtractFileNameFromUrl(address);
  if (name.empty()) return false;
  std::u16string blanksGone;
  for (char16_t c : name)
    if (c != u' ' && c != u'\t') blanksGone += c;
  // Any blank, tab or replaced character makes the two differ, so "a b.png" is refused because it
  // is compared with "ab.png".
  if (CleanFileName(blanksGone) != name) return false;
  const std::u16string extension = ExtensionOf(name);
  if (extension.empty()) return false;
  // The comma added to the extension forces a whole match; without it ".tx" would be found inside
  // ".txt".
  if (std::u16string(u".txt,.pdf,").find(tw::WideLower(extension) + u",") != std::u16string::npos) return true;
  return tw::WideCompareNoCase(GetMediaKindOfExtension(extension), u"image") == 0;
}

// Walks the whole cache and compares addresses exactly, including case. An entry found without a
// local file gives an empty result, the same as no entry.
std::u16string FindUrlCacheFile(const std::u16string& address) {
  std::vector<BYTE> buffer(80);
  DWORD size = DWORD(buffer.size());
  // Reads the pointer afresh on each use, because a resize may move the buffer.
  auto entry = [&] { return reinterpret_cast<LPINTERNET_CACHE_ENTRY_INFOW>(buffer.data()); };
  HANDLE find = FindFirstUrlCacheEntryW(nullptr, entry(), &size);
  if (!find && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buffer.resize(size);
    find = FindFirstUrlCacheEntryW(nullptr, entry(), &size);
  }
  if (!find) return {};
  std::u16string found;
  for (;;) {
    if (entry()->lpszSourceUrlName && address == entry()->lpszSourceUrlName) {
      if (entry()->lpszLocalFileName) found = entry()->lpszLocalFileName;
      break;
    }
    // The call overwrites size with what it needed or used, so the full capacity is set again
    // before each step.
    size = DWORD(buffer.size());
    if (FindNextUrlCacheEntryW(find, entry(), &size)) continue;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    // Size now holds the length the entry needs, so the same step is tried once more with a larger
    // buffer.
    buffer.resize(size);
    if (!FindNextUrlCacheEntryW(find, entry(), &size)) break;
  }
  FindCloseUrlCache(find);
  return found;
}

// A data URI that decodes to nothing gives null, whereas an empty file gives an empty stream.
ComPtr<IStream> LoadStreamFromUrl(const std::u16string& address) {
  std::string bytes;
  if (tw::WideCompareNoCase(std::u16string_view(address).substr(0, 5), u"data:") == 0) {
    bytes = DecodeDataUri(address);
    if (bytes.empty()) return {};
  } else {
    std::u16string path = tw::WideCompareNoCase(std::u16string_view(address).substr(0, 8), u"file:///") == 0
                              ? UrlDecodeW(address.substr(8))
                              : FindUrlCacheFile(address);
    // "file:///home/x" names "/home/x".
    if (!path.empty() && path.front() != u'/' && address.size() > 8) path.insert(path.begin(), u'/');
    if (path.empty() || !tw::ReadWholeFile(path.c_str(), bytes)) return {};
  }
  ComPtr<IStream> stream;
  // TRUE ties the memory to the stream, which frees it on its last release.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) || !stream) return {};
  if (!bytes.empty() && FAILED(stream->Write(bytes.data(), ULONG(bytes.size()), nullptr))) return {};
  LARGE_INTEGER start{};
  // Writing leaves the position at the end; readers expect to start at the first byte.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return stream;
}

// Both results are set together or both stay empty, also when decoding throws.
void LoadImageFromUrl(const std::u16string& address, ComPtr<IStream>& stream, ComPtr<ISharedWICImage>& image) {
  stream.Reset();
  image.Reset();
  try {
    ComPtr<IStream> bytes = LoadStreamFromUrl(address);
    if (!bytes) return;
    auto decoded = std::make_unique<TWICShellImageFromIStream>(bytes.Get(), wioNone);
    if (decoded->Empty() || decoded->Width() <= 0) return;
    LARGE_INTEGER start{};
    // Decoding has moved the read position, so the stream is rewound before the caller gets it.
    bytes->Seek(start, STREAM_SEEK_SET, nullptr);
    image = CreateSharedWICImage(std::move(decoded));
    stream = image ? bytes : nullptr;
  } catch (const std::exception&) {
    stream.Reset();
    image.Reset();
  }
}

std::u16string NewGuidString() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return {};
  // The braced text takes 38 characters and a terminator, so 40 is enough.
  char16_t text[40] = {};
  return StringFromGUID2(guid, text, 40) > 0 ? std::u16string(text) : std::u16string();
}
