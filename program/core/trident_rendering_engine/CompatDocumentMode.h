// The decisions that set a Trident page's document mode: the user agent a request or a page
// script sees, the "X-UA-Compatible" answer of a response and a page's own meta tag of that
// name, which would override the list's choice on Internet Explorer 10 and later. Pure
// functions over the installed Internet Explorer's version; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The installed Internet Explorer's version, read once when the module loads.
struct InstalledIeVersion {
  unsigned major = 0;
  unsigned minor = 0;
  bool AtLeast(unsigned wantMajor, unsigned wantMinor) const {
    return major > wantMajor || (major == wantMajor && minor >= wantMinor);
  }
};
// The process's, as YMisc read it (once per process, again after a reset of the platform).
InstalledIeVersion InstalledIe();

// The user agent with its "MSIE" version set to 7.0 (toIe7) or to the installed version's, and
// the "Mozilla/5.0" of a rewritten text turned into "Mozilla/4.0". Under Internet Explorer 10
// and later the version is only ever lowered to 7.0, and the text is one character shorter
// then, since "MSIE 7.0;" is followed by one space as Internet Explorer 7 sends it.
std::u16string RewriteMsieVersion(std::u16string text, bool toIe7, InstalledIeVersion ie);

// The "X-UA-Compatible" answer: "IE=EmulateIE7" for a listed page; otherwise the response's
// own header when it has one (targetAnswer), else the installed version's emulation mode.
std::string ChooseCompatibleHeaderValue(bool compatible, const std::optional<std::string>& targetAnswer,
                                        InstalledIeVersion ie);

// Blanks, in place, a page's own "X-UA-Compatible" meta tag written on one line after the head
// tag of this block; true when it did. Never reads past the block's end or changes its length.
bool StripCompatibleMetaTag(char* data, std::size_t length);
