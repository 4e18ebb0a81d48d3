/*
 * Reads an extension's description file into a record and answers whether this client accepts it.
 * Load finds the kind first, because the kind decides which further keys of the "Property" section
 * are read. The support checks only compare the loaded fields with fixed levels, names and the
 * client's build number, so they mean something only after Load. Beside the record stand the
 * address graders, which test the file ending first and the trusted site second, and small helpers
 * for list sections, file names, texts and log lines.
 */
#include "installer/YSiDescription.h"

#include <cstdlib>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "ombrixlib/YMisc.h"
#include "platform/kernel/file.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/system.h"
#include "platform/utf16.h"

namespace {

constexpr DWORD kValueUnits = 10240;
// The closing slash is part of the test: it ends the host name, so a longer host that merely
// starts alike does not match.
constexpr char16_t kDefaultTrustedPrefix[] = u"https://extensions.tarnwick.example/";

// The maker's own plug-ins, whose switch-off setting only a current plug-in may offer. This
// installation ships none.
struct MakerPlugin {
  const char16_t* displayName;
  const char16_t* moduleFile;
};
// The null row only keeps the array from having no elements, which C++ forbids; Load skips rows
// without a displayName.
constexpr MakerPlugin kMakerPlugins[] = {{nullptr, nullptr}};

// A missing key gives the fallback, so callers cannot tell it from a key holding that same text.
// Longer values are cut to 10239 units and the terminator.
std::u16string ReadValue(const WCHAR* file, const WCHAR* section, const WCHAR* key, const WCHAR* fallback = u"") {
  std::vector<WCHAR> buffer(kValueUnits, u'\0');
  GetPrivateProfileStringW(section, key, fallback, buffer.data(), kValueUnits, file);
  return buffer.data();
}

// "127.0.0.1:PORT": the only site a test run may put in place of the trusted one.
bool IsLoopbackSite(const std::string& site) {
  constexpr char kHost[] = "127.0.0.1:";
  if (site.rfind(kHost, 0) != 0) return false;
  const std::string port = site.substr(sizeof kHost - 1);
  return !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos &&
         std::atoi(port.c_str()) > 0 && std::atoi(port.c_str()) < 65536;
}

bool IsTrue(const std::u16string& value) { return tw::WideCompareNoCase(value, u"True") == 0; }

bool EndsWith(const std::u16string& text, const std::u16string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

YSiDescription::~YSiDescription() = default;

bool YSiDescription::Load(const WCHAR* file) {
  // The file must exist even for a loaded record. After that a loaded record answers true whatever
  // file is named, and keeps its first contents.
  if (!file || GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES) return false;
  if (loaded) return true;
  path = file;
  const WCHAR* property = u"Property";
  const std::u16string productKind = ReadValue(file, property, u"ProductKind");
  if (tw::WideCompareNoCase(productKind, u"Plugin") == 0) {
    kind = kSiPlugin;
  } else if (tw::WideCompareNoCase(productKind, u"Skin") == 0) {
    kind = kSiSkin;
  } else if (tw::WideCompareNoCase(productKind, u"Style") == 0) {
    kind = kSiStyle;
  } else {
    // An unknown kind does not fail the load; IsSpecSupported turns it down later.
    kind = kSiUnknown;
  }
  auto number = [&](const WCHAR* key) { return tw::WideToInt(ReadValue(file, property, key, u"0").c_str()); };
  auto text = [&](const WCHAR* key) { return YString(ReadValue(file, property, key).c_str()); };
  productName = text(u"ProductName");
  version = static_cast<unsigned>(number(u"Version"));
  siUri = text(u"SiUri");
  sarUri = text(u"SarUri");
  sarSize = number(u"SarSize");
  author = text(u"Author");
  authorUri = text(u"AuthorUri");
  siVersion = number(u"SiVersion");
  description = text(u"Description");
  iconFileName = text(u"IconFileName");
  // The format level, under the description file's own key: plug-ins need 100 or more, styles
  // exactly 100, and a maker's plug-in keeps its off setting only at 101.
  formatLevel = static_cast<unsigned>(number(u"Spec"));
  application = text(u"Application");
  requiredClientVersion = static_cast<unsigned>(number(u"TarnwickVersion"));
  switch (kind) {
    case kSiPlugin:
      offSettingEnabled = IsTrue(ReadValue(file, property, u"OffSettingEnabled"));
      for (const MakerPlugin& row : kMakerPlugins) {
        if (row.displayName && tw::WideCompareNoCase(productName.c_str(), row.displayName) == 0 && formatLevel != 101) {
          offSettingEnabled = false;
        }
      }
      preInstall = IsTrue(ReadValue(file, property, u"PreInstall"));
      for (const std::u16string& entry : ReadListSection(file, u"AddStyle")) addStyles.emplace_back(entry.c_str());
      break;
    case kSiSkin:
      preInstall = IsTrue(ReadValue(file, property, u"PreInstall"));
      previewFileName = text(u"PreviewFileName");
      toolBarButtonWidth = number(u"ToolBarButtonWidth");
      toolBarButtonHeight = number(u"ToolBarButtonHeight");
      break;
    case kSiStyle:
      preInstall = IsTrue(ReadValue(file, property, u"PreInstall"));
      break;
    default:
      break;
  }
  loaded = true;
  return true;
}

// Levels 100 and 101 both pass for a plug-in, but 101 fails for a skin or style.
bool YSiDescription::IsSpecSupported() const {
  switch (kind) {
    case kSiPlugin: return formatLevel >= 100;
    case kSiSkin:
    case kSiStyle: return formatLevel == 100;
    default: return false;
  }
}

bool YSiDescription::IsApplicationSupported() const {
  return application.GetLength() == 0 || tw::WideCompareNoCase(application.c_str(), u"tarnwick") == 0;
}

bool YSiDescription::IsClientVersionSupported() const {
  // A description without "TarnwickVersion" was loaded as 0 and so fits any build.
  return YMisc::GetClientBuildNumber() >= requiredClientVersion;
}

// The names end in a slash because callers join base folder, kind folder and file name without
// adding one.
const char16_t* YSiDescription::KindFolder(int kind) {
  switch (kind) {
    case kSiPlugin: return u"plugins/";
    case kSiSkin: return u"skins/";
    case kSiStyle: return u"styles/";
    default: return u"";
  }
}

void YSiDescription::GetUnicodeSarUri(YString& out) const {
  if (kind != kSiPlugin) {
    out = sarUri;
    return;
  }
  const std::u16string uri(sarUri.c_str());
  const std::size_t slash = uri.rfind(u'/');
  if (slash == std::u16string::npos) {
    out = (uri + u"/unicode/").c_str();
    return;
  }
  // "plugins/abc.sar" becomes "plugins/unicode/abc.sar".
  out = (uri.substr(0, slash) + u"/unicode/" + uri.substr(slash + 1)).c_str();
}

std::u16string TrustedExtensionPrefix() {
  // Test runs aim the site at a stand-in on this machine, as they do the account service.
  if (const char* test = std::getenv("TARNWICK_TEST_EXTENSION_SITE"); test && IsLoopbackSite(test)) {
    return u"https://" + tw::Utf8ToUtf16(test) + u"/";
  }
  PropertyServicePtr properties = ServiceByName<YzIPropertyService>("PropertyService");
  StringPtr value;
  if (properties && SUCCEEDED(properties->GetValue(u"app.smartinstaller.trusted.prefix", value.Put())) && value) {
    std::u16string prefix = GetStdStringFromInterface(value.Get(), u"");
    // An empty prefix must not get out of here: IsTrustedExtensionUri would compare zero
    // characters and find every address trusted.
    if (!prefix.empty()) return prefix;
  }
  return kDefaultTrustedPrefix;
}

EPermissionKind IsTrustedExtensionUri(const WCHAR* uri) {
  const std::u16string prefix = TrustedExtensionPrefix();
  const std::u16string text = uri ? uri : u"";
  // Only the start counts: the prefix later in an address (a query, a path) proves nothing.
  if (text.size() >= prefix.size() && tw::WideCompareNoCaseN(text.c_str(), prefix.c_str(), prefix.size()) == 0) {
    return kPermissionTrusted;
  }
  return kPermissionOther;
}

EPermissionKind YSmartInstallerManager::IsValidSiUri(const WCHAR* uri) {
  const std::u16string text = uri ? uri : u"";
  // Four characters means at least one before ".si". The ending is matched with its case, unlike
  // the site prefix.
  if (text.size() >= 4 && EndsWith(text, u".si")) return IsTrustedExtensionUri(uri);
  return kPermissionNotExtension;
}

EPermissionKind YSmartInstallerManager::IsValidSarUri(const WCHAR* uri) {
  const std::u16string text = uri ? uri : u"";
  if (text.size() >= 8 && (EndsWith(text, u".sar") || EndsWith(text, u".sar.gz"))) return IsTrustedExtensionUri(uri);
  return kPermissionNotExtension;
}

// The installer speaks the language of the rest of the user interface.
YString SelectLocalizedText(const WCHAR* english, const WCHAR* japanese) {
  // The low ten bits hold the primary language without the region: 0x0411 & 0x3FF is 17, Japanese.
  return YString((GetUserDefaultUILanguage() & 0x3FF) == 17 ? japanese : english);
}

// The result points into the caller's text, so it lives no longer than that text.
const WCHAR* GetLastPathSegment(const WCHAR* text) {
  if (!text) return nullptr;
  const WCHAR* after = nullptr;
  for (const WCHAR* p = text; *p; ++p) {
    if (*p == u'/') after = p + 1;
  }
  return after && *after ? after : nullptr;
}

bool IsSafeFileName(const std::u16string& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    // Either slash could lead into another folder, and a colon could name a drive or a file
    // stream.
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':') return false;
  }
  return true;
}

std::vector<std::u16string> ReadListSection(const WCHAR* file, const WCHAR* section) {
  std::vector<std::u16string> entries;
  for (int index = 0;; ++index) {
    const std::u16string key = tw::WideFormat(u"%05d", index);
    std::u16string value = ReadValue(file, section, key.c_str());
    // A missing key also reads as empty, so this one test ends the loop. With "00000" and "00002"
    // present, only the first is returned.
    if (value.empty()) break;
    entries.push_back(std::move(value));
  }
  return entries;
}

void WriteInstallLog(std::FILE* log, const WCHAR* format, const WCHAR* argument) {
  if (!log || !format) return;
  // Without an argument the format is written as it stands, so percent signs in it are not
  // expanded.
  const std::u16string line = argument ? tw::WideFormat(format, argument) : std::u16string(format);
  std::fwrite(line.data(), sizeof(char16_t), line.size(), log);
  static const char16_t kLineEnd[] = u"\r\n";
  std::fwrite(kLineEnd, sizeof(char16_t), 2, log);
  std::fflush(log);
}
