#include "core_library/SkinNames.h"

#include "core_library/FlatIni.h"
#include "core_library/RefHolder.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIDirectoryService.h"
#include "platform/kernel/system.h"
#include "platform/utf16.h"

namespace {

// The texts are read into buffers of 260 units where the names are used.
constexpr std::size_t kNameRoom = 259;

// [General] `key` of the settings file DirectoryService names `fileKey`; empty when the
// service, the file or the value is missing.
std::u16string ReadGeneralValue(const char16_t* fileKey, const char16_t* key) {
  const std::u16string file = DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), fileKey);
  if (file.empty()) return {};
  IniKeyMap values;
  if (FAILED(LoadIniFileSection(file.c_str(), u"General", values))) return {};
  auto found = values.find(key);
  if (found == values.end()) return {};
  return found->second.substr(0, kNameRoom);
}

}  // namespace

std::u16string ReadSkinStyleName() {
  std::u16string style = ReadGeneralValue(u"file.prefs.ini", u"Style");
  return style.empty() ? u"default" : style;
}

std::u16string ReadLanguageName() {
  std::u16string language = ReadGeneralValue(u"file.user.ini", u"Language");
  if (!language.empty()) return language;
  language = ReadGeneralValue(u"file.prefs.ini", u"Language");
  if (!language.empty() && tw::WideCompareNoCase(language, u"(auto)") != 0) return language;
  LANGID id = GetUserDefaultLangID();
  if (id == 0 || id == 0x400) id = GetSystemDefaultLangID();
  switch (id & 0x3FF) {
    case 4:
      return u"simplified_chinese";
    case 17:
      return u"japanese";
    default:
      return u"english";
  }
}
