// The reader of the modules' language tables (sections of keys, an INI-like text), the bridge
// that passes a text through the core's TranslatorService, and the user's language id.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzITranslatorService.h"
#include "framework/TextEncoding.h"

// One section: keys in the order first stored, compared without regard to case unless
// CaseSensitive.
class TKeyValueList {
 public:
  std::u16string GetValues(const std::u16string& key) const;
  // An empty value deletes the key.
  void SetValues(const std::u16string& key, const std::u16string& value);
  bool KeyExists(const std::u16string& key) const { return Find(key) != entries_.end(); }
  void DeleteKey(const std::u16string& key);
  void Clear() { entries_.clear(); }
  // Every line with a non-empty text before its first "=", key and value untrimmed.
  void Load(const std::vector<std::u16string>& lines);
  std::size_t Count() const { return entries_.size(); }
  bool CaseSensitive = false;

 private:
  using Entries = std::vector<std::pair<std::u16string, std::u16string>>;
  Entries::const_iterator Find(const std::u16string& key) const;
  Entries::iterator Find(const std::u16string& key);
  Entries entries_;
};

// A table of sections.
class TKeyValueSection {
 public:
  TKeyValueList* AddSection(const std::u16string& name);
  // The section, or none.
  TKeyValueList* GetSections(const std::u16string& name) const;
  // Lines are trimmed of white space and control characters; ";" starts a comment, "[name]" a
  // section; an entry's key is trimmed, its value is everything after the first "=" of the
  // untrimmed line. Entries before the first section are ignored.
  void LoadFromStrings(const std::vector<std::u16string>& lines);
  // A file that is not there leaves the table as it was. The encoding is taken from a byte-order
  // mark (UTF-8, UTF-16), else the ANSI code page.
  void LoadFromFile(const std::u16string& fileName);
  void Clear() { sections_.clear(); }
  void SetCaseSensitive(bool caseSensitive);
  bool CaseSensitive() const { return caseSensitive_; }

 private:
  bool caseSensitive_ = false;
  std::vector<std::pair<std::u16string, std::unique_ptr<TKeyValueList>>> sections_;
};

// The text of a table's bytes: UTF-8 or UTF-16 by their byte-order mark, else the ANSI code page.
std::u16string DecodeTableText(std::string_view bytes);
// Splits a text at CR LF, CR and LF.
std::vector<std::u16string> SplitLines(const std::u16string& text);

class IExternalTranslator : public IUnknown {
 public:
  STDMETHOD_(std::u16string, Translate)(const std::u16string& text) = 0;
};
TW_DECLARE_INTERFACE_ID(IExternalTranslator, "0A0277FC-4926-468E-9AA6-04EE2DF2B18A")

// The text as TranslatorService translates it into the current language; the text itself
// without the service or when it has no translation.
ComPtr<IExternalTranslator> CreateV3Translator(YzITranslatorService* translator);

// The user's UI language, else the user's, else the system's language id, else `defaultId`.
WORD GetUserLangId(WORD defaultId = 1033);
