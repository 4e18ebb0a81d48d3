// One search text of the romaji search: its words, each expanded by C/Migemo into a regular
// expression that also matches the word's kana and kanji writings, or, without a usable
// library, kept in lower case for a plain substring test. A text matches when it matches every
// word. Owned by its plug-in; UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/RegExpWrap.h"
#include "migemo/Migemo.h"

class TMigemoSearch {
 public:
  // The library is tried only when both files exist (a bare library name counts as existing:
  // the dynamic linker looks for it).
  TMigemoSearch(const std::u16string& dllPath, const std::u16string& dictPath, bool closeOnDestroy,
                int maxQueryCacheCount);

  bool Match(const std::u16string& text) const;
  void SetSearchText(const std::u16string& text);
  bool GetRegExpEnabled() const { return regExpEnabled_; }
  void SetRegExpEnabled(bool enabled) { regExpEnabled_ = enabled; }
  bool GetMigemoEnabled() const { return migemoEnabled_; }
  void SetMigemoEnabled(bool enabled) { migemoEnabled_ = enabled; }

  // Whether matching goes through the library.
  bool UsesMigemo() const { return migemoActive_ && migemoEnabled_; }
  TMigemo* Migemo() const { return migemo_.get(); }

 private:
  std::unique_ptr<TMigemo> migemo_;
  std::vector<ComPtr<IRegExpWrap>> regExpList_;
  std::vector<std::u16string> searchStrings_;
  bool migemoActive_ = false;
  bool migemoEnabled_ = true;
  bool regExpEnabled_ = false;
};
