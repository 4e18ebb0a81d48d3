#include "runtime/LanguageStrings.h"

#include "ombrixlib/YSetting.h"
#include "ombrixlib/YyxInit.h"
#include "platform/kernel/path.h"

namespace ombrixlib {

std::u16string LanguageTablePath(const std::u16string& folder) {
  std::u16string name = std::u16string(u"1041") + u".ini";
  if (folder.empty() || tw::IsPathSeparator(folder.back())) return folder + name;
  return folder + u"/" + name;
}

std::optional<std::u16string> ReadLanguageTable(const std::u16string& tablePath, const char16_t* section,
                                                const char16_t* key) {
  static const char16_t kNotFound[] = u"--notfound--";
  if (!PathFileExistsW(tablePath.c_str())) return std::nullopt;
  YSettingManager* manager = YyxGetSettingManager();
  YSetting* setting = manager ? manager->GetSetting(tablePath.c_str()) : nullptr;
  if (!setting) return std::nullopt;
  setting->SetSection((std::u16string(section ? section : u"") + u".StringTable").c_str());
  YString text = setting->ReadString(key, kNotFound);
  if (text == kNotFound) return std::nullopt;
  return std::u16string(text.c_str(), text.GetLength());
}

std::u16string ExpandLineBreaks(std::u16string text) {
  size_t position = 0;
  while ((position = text.find(u"\\n", position)) != std::u16string::npos) {
    text.replace(position, 2, u"\r\n");
    position += 2;
  }
  return text;
}

}  // namespace ombrixlib
