#include "ombrixlib/YyxLoadString.h"

#include <string>

#include "LanguageStrings.h"
#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "ombrixlib/YyxMemory.h"

namespace {

const char16_t kStringTableNotFound[] = u"StringTable not found";

}  // namespace

YString YyxLoadString(const WCHAR* section, const WCHAR* key) {
  std::u16string cacheKey =
      std::u16string(u"string.") + (section ? section : u"") + u"." + (key ? key : u"");
  PropertyServicePtr properties =
      PropertyServicePtr::FromHolder(GetServiceHolder(MakeContract("PropertyService").c_str()));
  if (properties) {
    StringPtr cached;
    properties->GetValue(cacheKey.c_str(), cached.Put());
    if (cached) {
      LPCWSTR buffer = nullptr;
      if (FAILED(cached->GetBuffer(&buffer)) || !buffer) return YString();
      return YString(buffer);
    }
  }
  UnknownPtr directory = UnknownPtr::FromHolder(GetServiceHolder(MakeContract("DirectoryService").c_str()));
  UnknownPtr translator = UnknownPtr::FromHolder(GetServiceHolder(MakeContract("TranslatorService").c_str()));
  if (!translator || !directory) return YString(kStringTableNotFound);
  // The master table's folder comes from DirectoryService ("rc.langs.default.lang") and its
  // texts are translated by TranslatorService; neither shares its interface with this library
  // yet, so a text that PropertyService does not hold is not found.
  return YString(kStringTableNotFound);
}

YString YyxLoadStringEx(const WCHAR* section, const WCHAR* key, int) { return YyxLoadString(section, key); }

WCHAR* YLIB_YyxLoadString(const WCHAR* section, const WCHAR* key) {
  return YyxThreadSafeFunction::DupString(YyxLoadString(section, key).c_str());
}
