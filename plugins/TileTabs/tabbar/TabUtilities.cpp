/*
 * Turns a dropped data object into addresses opened in new tabs, and answers questions and fires
 * events about a tab through the core. A drop is read as files first, then as an address, then as
 * plain text; the resulting entries are normalised one by one, and those that yield an empty
 * string are skipped. The tab helpers share no state: they fetch the service they need on each
 * call and give false or do nothing when the core, the tab or that service is null.
 */
#include "tabbar/TabUtilities.h"

#include <cstring>
#include <vector>

#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIValueObjects.h"
#include "platform/codepage.h"
#include "platform/com/dragdrop.h"
#include "platform/shell.h"
#include "platform/shell/dragdrop.h"
#include "platform/shell/shelllink.h"
#include "platform/utf16.h"

namespace {

// The link prefixes a dropped text may start with, in the order they are tried.
constexpr const char16_t* kLinkPrefixes[] = {u"ttp:", u"http:", u"https:", u"mailto:", u"ftp:", u"file:"};
// What follows the redirect service's prefix is kept up to this many characters.
constexpr std::size_t kMostRedirectedLength = 999;
// The shell link's target path is read into a buffer of this many characters.
constexpr int kLinkTargetCapacity = 260;
// CF_HDROP paths are read into a buffer of this many characters.
constexpr UINT kDroppedPathCapacity = 2084;

// An empty prefix matches nothing, so an unset redirect prefix leaves an http link as it is.
bool StartsWithNoCase(const std::u16string& text, std::u16string_view prefix) {
  return !prefix.empty() && text.size() >= prefix.size() &&
         tw::WideCompareNoCase(std::u16string_view(text).substr(0, prefix.size()), prefix) == 0;
}

// The text must be longer than the extension: "a.url" matches ".url", but a bare ".url" does not.
bool HasExtension(const std::u16string& text, std::u16string_view extension) {
  return text.size() > extension.size() &&
         tw::WideCompareNoCase(std::u16string_view(text).substr(text.size() - extension.size()), extension) == 0;
}

std::u16string InternetShortcutAddress(const std::u16string& path) {
  std::u16string url;
  return SUCCEEDED(tw::ReadInternetShortcut(path.c_str(), url)) ? url : std::u16string();
}

// COM must be initialised on the calling thread. Any failure gives an empty string.
std::u16string ShellLinkTarget(const std::u16string& path) {
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())) || !link)
    return {};
  auto file = link.As<IPersistFile>();
  WCHAR target[kLinkTargetCapacity] = {};
  // Load has to come before GetPath, which reads from the loaded link. The raw form keeps
  // environment variables such as %WINDIR% unexpanded.
  if (!file || FAILED(file->Load(path.c_str(), STGM_READ)) ||
      FAILED(link->GetPath(target, kLinkTargetCapacity, nullptr, SLGP_RAWPATH)))
    return {};
  target[kLinkTargetCapacity - 1] = 0;
  return target;
}

// The medium of a format the drag object has as global memory, released with the reader.
class GlobalMedium {
 public:
  GlobalMedium(IDataObject* data, CLIPFORMAT format) {
    FORMATETC etc{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // A format of 0, which a failed registration returns, counts as absent. The comparison is with
    // S_OK exactly, because other success codes do not promise the format.
    present_ = data && format && data->QueryGetData(&etc) == S_OK && data->GetData(&etc, &medium_) == S_OK;
    if (present_ && (medium_.tymed != TYMED_HGLOBAL || !medium_.hGlobal)) {
      // The destructor releases only when present_ is set, so a medium of another kind is released
      // here before the flag is cleared.
      ReleaseStgMedium(&medium_);
      present_ = false;
    }
  }
  ~GlobalMedium() {
    if (present_) ReleaseStgMedium(&medium_);
  }
  // A copy would release the same medium a second time.
  GlobalMedium(const GlobalMedium&) = delete;
  GlobalMedium& operator=(const GlobalMedium&) = delete;

  explicit operator bool() const { return present_; }
  // The text up to its terminator, read within the block: another program's block may have none.
  std::u16string Text(bool wide) const {
    const auto* bytes = static_cast<const char*>(GlobalLock(medium_.hGlobal));
    if (!bytes) return {};
    const SIZE_T size = GlobalSize(medium_.hGlobal);
    std::u16string text;
    if (wide) {
      // Stops at the terminator or at the last whole character: a block of 5 bytes without a
      // terminator gives two characters, and the odd byte is ignored.
      for (SIZE_T at = 0; at + 2 <= size; at += 2) {
        char16_t c;
        std::memcpy(&c, bytes + at, 2);
        if (c == 0) break;
        text += c;
      }
    } else {
      text = tw::CodePageToWide(CP_ACP, std::string(bytes, strnlen(bytes, size)));
    }
    GlobalUnlock(medium_.hGlobal);
    return text;
  }
  std::vector<std::u16string> Files() const {
    std::vector<std::u16string> files;
    auto drop = reinterpret_cast<HDROP>(medium_.hGlobal);
    // The index 0xFFFFFFFF asks for the number of files instead of a path.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<WCHAR> path(kDroppedPathCapacity);
    for (UINT i = 0; i < count; ++i) {
      const UINT length = DragQueryFileW(drop, i, path.data(), kDroppedPathCapacity);
      if (length) files.emplace_back(path.data(), length);
    }
    return files;
  }

 private:
  STGMEDIUM medium_{};
  bool present_ = false;
};

// The first of the wide and the narrow form of a text format that the drag object has.
bool ReadDroppedText(IDataObject* data, CLIPFORMAT wide, CLIPFORMAT narrow, std::u16string* text) {
  // A format that is present settles the choice even when its text is empty; the narrow form is
  // then not tried.
  if (GlobalMedium medium(data, wide); medium) return *text = medium.Text(true), true;
  if (GlobalMedium medium(data, narrow); medium) return *text = medium.Text(false), true;
  return false;
}

// Splits at CR, LF or CRLF and keeps empty lines: "a\r\nb" ends the first line at 1, resumes at 3
// and gives "a" and "b", while "a\n" gives "a" and "". Empty text gives one empty line. The
// caller's normalising drops the empty ones.
std::vector<std::u16string> SplitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find_first_of(u"\r\n", start);
    lines.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    if (end == std::u16string::npos) break;
    start = end + (text.compare(end, 2, u"\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// The dropped entries before their normalising: the files, each already turned into what it
// stands for, or else the address, or else the text's lines.
std::vector<std::u16string> DroppedEntries(IServiceCoreWrap* core, IDataObject* data) {
  std::vector<std::u16string> entries;
  if (GlobalMedium drop(data, CF_HDROP); drop) {
    const std::vector<std::u16string> files = drop.Files();
    for (const std::u16string& file : files)
      if (std::u16string link = NormalizeDroppedLink(core, file); !link.empty()) entries.push_back(std::move(link));
    // Any file in the drop ends the search, even when none of them led to a link; the text formats
    // are read only for a drop without files.
    if (!files.empty()) return entries;
  }
  std::u16string text;
  // Registering the same name again returns the same format id, so repeating this for each drop is
  // harmless. An empty address falls through to the plain text.
  if (ReadDroppedText(data, CLIPFORMAT(RegisterClipboardFormatW(u"UniformResourceLocatorW")),
                      CLIPFORMAT(RegisterClipboardFormatW(u"UniformResourceLocator")), &text) &&
      !text.empty())
    return SplitLines(text);
  if (ReadDroppedText(data, CF_UNICODETEXT, CF_TEXT, &text)) return SplitLines(text);
  return entries;
}

}  // namespace

std::u16string StringText(YzIString* text) {
  LPCWSTR buffer = nullptr;
  return text && SUCCEEDED(text->GetBuffer(&buffer)) && buffer ? std::u16string(buffer) : std::u16string();
}

// The match is by address, not by tab: any bookmark with the tab's uri counts, and a tab without a
// uri is never bookmarked.
bool IsTabBookmarked(IServiceCoreWrap* core, YzITab* tab) {
  if (!core || !tab) return false;
  const std::u16string uri = core->GetTabProperty(tab, u"uri");
  if (uri.empty()) return false;
  ComPtr<YzIBookmarkManagerV3> bookmarks;
  core->GetBookmarkManagerV3(bookmarks.Put());
  ComPtr<YzIStringArray> found;
  if (!bookmarks || FAILED(bookmarks->FindItemsByProperty(u"uri", uri.c_str(), found.Put())) || !found) return false;
  UINT count = 0;
  return SUCCEEDED(found->GetCount(&count)) && count > 0;
}

bool IsTabNavigationLocked(IServiceCoreWrap* core, YzITab* tab) {
  if (!core || !tab) return false;
  ComPtr<YzITabController> controller;
  core->GetTabController(controller.Put());
  // S_FALSE is a success code too, so a SUCCEEDED test would take a "no" for a lock.
  return controller && controller->IsNavigationLocked(tab) == S_OK;
}

// The event carries the tab's id under "tab-id", not the tab itself, so nothing is fired for a tab
// without an id.
void FireTabEvent(IServiceCoreWrap* core, const char16_t* eventName, YzITab* tab, bool post) {
  if (!core || !tab) return;
  const std::u16string id = core->GetItemId(tab);
  if (id.empty()) return;
  ComPtr<YzIStringDictionary> parameters;
  core->CreateStringDictionary(parameters.Put());
  ComPtr<YzIEventService> events;
  core->GetEventService(events.Put());
  if (!parameters || !events) return;
  parameters->SetValue(u"tab-id", id.c_str());
  if (post) events->FireEvent(eventName, u"", parameters.Get(), false, false, nullptr);
  else events->FireEventNow(eventName, parameters.Get(), nullptr);
}

void ExecuteTabBrowserCommand(IServiceCoreWrap* core, const char16_t* command, YzITab* tab) {
  if (!core || !tab) return;
  ComPtr<YzIBrowser> browser;
  core->GetTabBrowser(tab, browser.Put());
  if (browser) browser->ExecuteCommand(command, nullptr, nullptr);
}

// The extensions are tested before the prefixes, so a shortcut file is replaced by what it points
// to. Other text must start with a known prefix, in any case, or the result is empty.
std::u16string NormalizeDroppedLink(IServiceCoreWrap* core, const std::u16string& text) {
  if (HasExtension(text, u".url")) return InternetShortcutAddress(text);
  if (HasExtension(text, u".lnk")) return ShellLinkTarget(text);
  for (const char16_t* prefix : kLinkPrefixes) {
    if (!StartsWithNoCase(text, prefix)) continue;
    const std::u16string_view matched(prefix);
    if (matched == u"ttp:") return u"h" + text;
    if (matched == u"http:") {
      const std::u16string redirect = core ? core->GetProperty(kLinkRedirectPrefixKey, u"") : std::u16string();
      if (StartsWithNoCase(text, redirect)) return u"http://" + text.substr(redirect.size(), kMostRedirectedLength);
    }
    return text;
  }
  return {};
}

void OpenDroppedLinks(IServiceCoreWrap* core, IDataObject* dragObject) {
  if (!core || !dragObject) return;
  for (const std::u16string& entry : DroppedEntries(core, dragObject))
    if (std::u16string link = NormalizeDroppedLink(core, entry); !link.empty()) core->OpenUriInNewTab(link.c_str(), nullptr);
}
