/*
 * Splits a search text into words and tests texts against all of them, by expressions from TMigemo
 * or by a lower-case substring search. The mode is asked for in both `SetSearchText` and `Match`,
 * and each mode fills its own form of the words, so after `SetMigemoEnabled` changes it the search
 * text must be set again.
 */
#include "migemo/MigemoSearch.h"

#include "framework/StringList.h"
#include "framework/Utilities.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

bool FileExists(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsBareName(const std::u16string& path) { return path.find(u'/') == std::u16string::npos; }

}  // namespace

TMigemoSearch::TMigemoSearch(const std::u16string& dllPath, const std::u16string& dictPath, bool closeOnDestroy,
                             int maxQueryCacheCount) {
  if ((IsBareName(dllPath) || FileExists(dllPath)) && FileExists(dictPath)) {
    try {
      migemo_ = std::make_unique<TMigemo>(dllPath, dictPath, maxQueryCacheCount);
      migemo_->SetCloseOnDestroy(closeOnDestroy);
    } catch (...) {
      // A failed construction is not passed on: without the object the search works on plain
      // substrings.
      migemo_.reset();
    }
  }
  migemoActive_ = migemo_ && migemo_->GetEnabled();
}

void TMigemoSearch::SetSearchText(const std::u16string& text) {
  regExpList_.clear();
  TStringList words;
  words.Delimiter = u' ';
  words.QuoteChar = u'"';
  words.StrictDelimiter = true;
  // Full-width spaces become ordinary ones first, so they part words too.
  words.SetDelimitedText(ReplaceIdeographicSpaces(text));
  searchStrings_.clear();
  for (int i = 0; i < words.Count(); ++i) {
    const std::u16string& word = words.Get(i);
    if (UsesMigemo()) {
      searchStrings_.push_back(word);
      // A word whose pattern is empty gives no expression and so does not restrict the match.
      if (ComPtr<IRegExpWrap> regExp = migemo_->GetRegExp(word, false)) regExpList_.push_back(std::move(regExp));
    } else {
      searchStrings_.push_back(tw::WideLower(word));
    }
  }
}

bool TMigemoSearch::Match(const std::u16string& text) const {
  if (UsesMigemo()) {
    // Without this test an empty list would pass the loop and match every text.
    if (regExpList_.empty()) return false;
    for (const ComPtr<IRegExpWrap>& regExp : regExpList_)
      if (!regExp->IsMatch(text)) return false;
    return true;
  }
  if (searchStrings_.empty()) return false;
  const std::u16string lower = tw::WideLower(text);
  for (const std::u16string& word : searchStrings_)
    if (lower.find(word) == std::u16string::npos) return false;
  return true;
}
