// What a new Trident page may load and run: its security flags from the quick-security defaults
// of the settings, and the control's download-control value (the DLCTL flags) made from them.
// No state; UI thread.
#pragma once

#include <string>
#include <vector>

#include "platform/base.h"

// The page's security flags, one bit per kind of content.
enum PageSecurityFlag : DWORD {
  kPageScripts = 0x01,
  kPageJava = 0x02,
  kPageRunActiveX = 0x04,
  kPageDownloadActiveX = 0x08,
  kPageImages = 0x10,
  kPageVideos = 0x20,
  kPageSounds = 0x40,
};

struct PageSecurity {
  DWORD flags = 0;
  DWORD downloadControl = 0;
};

// The control's ambient download control for the flags; `silent` adds its no-dialog flag.
DWORD DownloadControlFor(DWORD securityFlags, bool silent);

// The seven "client.QuickSecurity-Default-" settings of PropertyService, their defaults when
// the service is missing.
PageSecurity ReadPageSecurityDefaults();

// The selection's links as the count of them was given. The caller sizes its array by that
// count, so the copy hands out exactly that list even when the selection has grown since; a
// copy without a count before it hands out nothing.
class SelectedLinkList {
 public:
  int Count(std::vector<std::u16string> links);
  // Writes the counted links, as new YyxAlloc texts, into `out`, and forgets them.
  void CopyInto(WCHAR** out);

 private:
  std::vector<std::u16string> counted_;
};
