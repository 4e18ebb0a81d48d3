#include "TridentPageSecurity.h"

#include "base/LegacyHelpers.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"

namespace {

constexpr DWORD kNoScripts = 0x80;
constexpr DWORD kNoJava = 0x100;
constexpr DWORD kNoRunActiveX = 0x200;
constexpr DWORD kNoDownloadActiveX = 0x400;
constexpr DWORD kSilent = 0x40000000;

}  // namespace

DWORD DownloadControlFor(DWORD securityFlags, bool silent) {
  DWORD control = securityFlags & (kPageImages | kPageVideos | kPageSounds);
  if (!(securityFlags & kPageScripts)) control |= kNoScripts;
  if (!(securityFlags & kPageJava)) control |= kNoJava;
  if (!(securityFlags & kPageRunActiveX)) control |= kNoRunActiveX;
  if (!(securityFlags & kPageDownloadActiveX)) control |= kNoDownloadActiveX;
  if (silent) control |= kSilent;
  return control;
}

PageSecurity ReadPageSecurityDefaults() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  const auto read = [&](const char16_t* key, bool fallback) {
    return ReadSettingFlag(properties.Get(), key, fallback);
  };
  PageSecurity security;
  if (read(u"client.QuickSecurity-Default-JavaScript", true)) security.flags |= kPageScripts;
  // Plug-ins are Java and ActiveX alike.
  if (read(u"client.QuickSecurity-Default-PlugIn", true)) security.flags |= kPageJava | kPageRunActiveX;
  if (read(u"client.QuickSecurity-Default-DlActiveX", false)) security.flags |= kPageDownloadActiveX;
  if (read(u"client.QuickSecurity-Default-LoadPicture", true)) security.flags |= kPageImages;
  if (read(u"client.QuickSecurity-Default-PlaySound", true)) security.flags |= kPageSounds;
  if (read(u"client.QuickSecurity-Default-PlayVideo", true)) security.flags |= kPageVideos;
  const bool silent = read(u"client.QuickSecurity-Default-BlockAllDialog", false);
  security.downloadControl = DownloadControlFor(security.flags, silent);
  return security;
}

int SelectedLinkList::Count(std::vector<std::u16string> links) {
  counted_ = std::move(links);
  return int(counted_.size());
}

void SelectedLinkList::CopyInto(WCHAR** out) {
  if (out) {
    for (std::size_t i = 0; i < counted_.size(); ++i) out[i] = CopyStringToYyxAlloc(counted_[i]);
  }
  counted_.clear();
}
