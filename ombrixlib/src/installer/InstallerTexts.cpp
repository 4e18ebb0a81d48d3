#include "installer/InstallerTexts.h"

#include "installer/InstallerSupport.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/system.h"

std::u16string InstallerText(const char16_t* file, const char16_t* key, const char16_t* fallback) {
  const bool japanese = (GetUserDefaultUILanguage() & 0x3FF) == 17;
  const std::u16string path =
      installer::Folder(u"rc.langs.default.lang") + (japanese ? u"japanese/" : u"english/") + file;
  WCHAR buffer[1024] = {};
  GetPrivateProfileStringW(u"StringTable", key, fallback, buffer, 1024, path.c_str());
  std::u16string text = buffer;
  // The tables write line breaks as "\n".
  for (std::size_t at = text.find(u"\\n"); at != std::u16string::npos; at = text.find(u"\\n", at + 1)) {
    text.replace(at, 2, u"\n");
  }
  return text;
}
