// The pages the outside updater shows, written into "OmbrixUpdate.html" of its folder from the
// templates that come with it (ctemplate): the checking page, the up-to-date page, and the notice
// of the update server's components that are newer than what is installed. UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base.h"

namespace ctemplate {
class TemplateDictionary;
}

namespace client {

// One entry of the update server's component list.
struct UpdateComponent {
  WORD lgid = 0;
  std::u16string type, guid, id, name, version, manifest, archiveSize, preview, preview2, author, description,
      minClientVersion, icon, iconLarge, displayVersion;
  std::uint64_t version64 = 0;
  std::vector<UpdateComponent> localize;
  bool selected = false;
};

// The names of the events that the updater and the plug-in share, handed to the page.
struct UpdaterEventNames {
  std::u16string ready, close;
};

// The server's reply is outside input: a real component list is a few kilobytes, one element
// nests a few levels deep, and its manifests are small local files. A reply larger or deeper
// than these bounds carries no update information, and however many components it lists, the
// reading of their manifests holds the caller (the UI thread) for no longer than the last bound
// in all; the manifests left unread then count as not installed.
inline constexpr std::size_t kMaxUpdateReplyBytes = 1024 * 1024;
inline constexpr std::size_t kMaxUpdateReplyDepth = 256;
inline constexpr DWORD kMaxUpdateReplyHoldMillis = 2000;

// E_INVALIDARG without a text, E_FAIL for an empty or unreadable list, one without a root, or
// one beyond the size or depth bound (the last two said on standard error).
HRESULT ParseComponentList(const std::string* responseUtf8, std::vector<UpdateComponent>& components);
// The text of the root's first "version" element of the manifest file; E_FAIL without one or for
// a manifest nested deeper than kMaxUpdateReplyDepth. A file another writer holds is tried
// `attempts` times (kTextFileOpenAttempts by default).
HRESULT ReadManifestVersion(const std::u16string& path, std::u16string& version, int attempts = 0);
std::string GetUpdateLabel(const std::string& key);
void AddUpdaterParameters(ctemplate::TemplateDictionary& dictionary, const UpdaterEventNames& names);
// Expands without stripping, shortens runs of blank lines and writes UTF-8; failures are not
// reported.
void ExpandTemplateToFile(const ctemplate::TemplateDictionary& dictionary, const std::u16string& templatePath,
                          const std::u16string& outputPath);
// Three passes that each turn every run of three CR LF pairs into two.
std::string ShortenBlankLines(std::string text);

// The checking page (connecting) or the up-to-date page; E_FAIL without PropertyService.
HRESULT BuildStatusPage(bool connecting, const std::u16string& folder, const UpdaterEventNames& names);
// S_OK with the notice written, S_FALSE when nothing is newer, a failure for an unreadable list.
HRESULT BuildUpdatePage(const std::string* responseUtf8, const std::u16string& folder, const UpdaterEventNames& names);

}  // namespace client
