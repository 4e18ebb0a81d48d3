// YMisc: hashes of texts and the library's log-file paths.
#include "ombrixlib/YMisc.h"

#include <string>

#include "runtime/ProfilePaths.h"
#include "ombrixlib/YyxMemory.h"
#include "ombrixlib/YyxProfile.h"
#include "platform/utf16.h"

void YMisc::CreateHash16(const WCHAR* text, YString& out) { out = ombrixlib::HashText(text ? text : u"", 16).c_str(); }

void YMisc::CreateHash32(const WCHAR* text, YString& out) { out = ombrixlib::HashText(text ? text : u"", 32).c_str(); }

void YMisc::CreateTempLogFilePath(const WCHAR* name, YString& out) {
  WCHAR* temp = nullptr;
  YyxGetSpecialPath(YYX_PATH_TEMP, &temp);
  std::u16string user = ombrixlib::UserName();
  if (user.empty()) user = u"default";
  std::u16string folderPath = ombrixlib::WithSeparator(ombrixlib::MainExecutableFolder());
  std::u16string path = std::u16string(temp ? temp : u"") + (name ? name : u"") + u"_" +
                        ombrixlib::HashText(tw::WideUpper(folderPath), 16) + u"_" +
                        ombrixlib::HashText(tw::WideUpper(user), 16) + u".log";
  YyxFree(temp);
  out = path.c_str();
}
