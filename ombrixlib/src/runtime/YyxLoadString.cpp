/*
 * Finds a language text by section and key and returns it translated, with the property service as
 * a cache in front of the table file. A lookup tries the cache, then the table in the default
 * language folder, then passes the text through the translator and the line break expansion, and
 * stores the result under the same key. The placeholder text for a failed lookup is not stored, so
 * the next call tries again.
 */
#include "ombrixlib/YyxLoadString.h"

#include <optional>
#include <string>

#include "runtime/LanguageStrings.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITranslatorService.h"
#include "ombrixlib/YyxMemory.h"

namespace {

const char16_t kStringTableNotFound[] = u"StringTable not found";

}  // namespace

YString YyxLoadString(const WCHAR* section, const WCHAR* key) {
  // A null section or key counts as empty: section "a" with a null key gives "string.a.".
  std::u16string cacheKey =
      std::u16string(u"string.") + (section ? section : u"") + u"." + (key ? key : u"");
  PropertyServicePtr properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (properties) {
    StringPtr cached;
    properties->GetValue(cacheKey.c_str(), cached.Put());
    if (cached) {
      LPCWSTR buffer = nullptr;
      // A cached entry whose buffer can't be read gives an empty string; the table is not tried.
      if (FAILED(cached->GetBuffer(&buffer)) || !buffer) return YString();
      return YString(buffer);
    }
  }
  auto directory = ServiceByName<YzIDirectoryService>("DirectoryService");
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  if (!translator || !directory) return YString(kStringTableNotFound);

  // Always the master table: the current language is reached through the translator below.
  const std::optional<std::u16string> folder = FindDirectoryPath(directory.Get(), u"rc.langs.default.lang");
  if (!folder) return YString(kStringTableNotFound);
  std::optional<std::u16string> text =
      ombrixlib::ReadLanguageTable(ombrixlib::LanguageTablePath(*folder), section, key);
  if (!text) return YString(kStringTableNotFound);

  LPCWSTR translated = nullptr;
  // Any result other than S_OK, even another success code, keeps the master text.
  if (translator->TranslateRaw(text->c_str(), &translated) == S_OK) *text = translated ? translated : u"";
  *text = ombrixlib::ExpandLineBreaks(std::move(*text));
  if (properties) properties->SetValue2(cacheKey.c_str(), text->c_str());
  return YString(text->c_str());
}

YString YyxLoadStringEx(const WCHAR* section, const WCHAR* key, int) { return YyxLoadString(section, key); }

// The caller owns the copy, which comes from YyxAlloc and goes back through YLIB_YyxFreeString.
WCHAR* YLIB_YyxLoadString(const WCHAR* section, const WCHAR* key) {
  return YyxThreadSafeFunction::DupString(YyxLoadString(section, key).c_str());
}
