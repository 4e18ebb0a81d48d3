// The core's own pages: local files that DirectoryService names by key (the site-updates page
// and the cabinet page), recognised by address. A tab opened on one keeps the file's path as
// its address, and stored sessions hold that path, while the engine reports the page by its
// file URL; both forms name the page. No state; any thread the service may be called on.
#pragma once

#include <string>
#include <string_view>

#include "core_library/YzIDirectoryService.h"

inline constexpr char16_t kSiteUpdatesPageKey[] = u"file.siteupdats.html";
inline constexpr char16_t kCabinetPageKey[] = u"file.cabinet.html";

// The file URL of a local path: "file://" and the path with "/" for "\\", escaped as addresses
// are (EscapeUrlText); a path that does not begin with "/" (a drive path) gets "file:///". The
// empty path has no URL and gives the empty text.
std::u16string FileUrlOfPath(std::u16string_view path);

// True when the address is the path itself or its file URL, letters in either case; for a path
// that begins with "/", also "file:///" and the escaped path, as addresses were once made and
// may still be kept. The empty path names no file.
bool IsAddressOfFile(std::u16string_view address, std::u16string_view path);

// True when the address names the core's page under the DirectoryService key; false when the
// service or the key gives no path.
bool IsCorePage(YzIDirectoryService* directories, const char16_t* key, std::u16string_view address);

// True when a page at the address may call the private page interface (its client report and
// "BrowserExternalAPI.ombrixPrivateAPI"): the core's own pages and the maker's sites over HTTPS,
// each prefix ending at its host's "/", so that no longer host name that begins with the same
// text passes. One list for every engine.
bool MayCallPrivatePageApi(std::u16string_view address);
