// A list of texts as the modules' settings and web replies use them: kept sorted or in call
// order, compared with or without case, read and written as delimited text ("a,\"b c\"") and as
// name=value pairs. One list belongs to one thread at a time (ILockedStringList shares one).
// An index outside the list throws std::out_of_range; what a sorted list cannot do (Put,
// Insert, a duplicate refused) throws std::logic_error.
#pragma once

#include <string>
#include <vector>

#include "framework/SearchLists.h"
#include "framework/TextEncoding.h"

class TStringList {
 public:
  int Count() const { return int(strings_.size()); }
  const std::u16string& Get(int index) const;
  void Put(int index, const std::u16string& text);
  // The index of the new text; on a sorted list with duplicates ignored, that of the equal one.
  int Add(const std::u16string& text);
  void Insert(int index, const std::u16string& text);
  void Delete(int index);
  void Clear() { strings_.clear(); }
  // The first string equal to the text, or -1.
  int IndexOf(const std::u16string& text) const;
  // A binary search of a sorted list: true with the index of the first equal text, else false
  // with the index where the text would go.
  bool Find(const std::u16string& text, int& index) const;
  void Assign(const TStringList& other) { strings_ = other.strings_; }

  // Name=value strings: the name is the part before the first separator.
  std::u16string GetName(int index) const;
  int IndexOfName(const std::u16string& name) const;
  std::u16string GetValue(const std::u16string& name) const;
  std::u16string GetValueFromIndex(int index) const;
  // Sets or adds the pair; an empty value removes it.
  void SetValue(const std::u16string& name, const std::u16string& value);
  void SetValueFromIndex(int index, const std::u16string& value);

  // The strings joined by the delimiter, each quoted (its quote characters doubled) where it
  // holds the delimiter, the quote character or (unless the delimiter is strict) a blank or
  // control character; a list of one empty string is two quote characters.
  std::u16string GetDelimitedText() const;
  // Replaces the strings by the parsed text: quoted parts lose their quotes, and unless the
  // delimiter is strict, blanks also split and surround the parts.
  void SetDelimitedText(const std::u16string& text);
  // Delimited text with ',' and '"', blanks splitting.
  std::u16string GetCommaText() const;
  void SetCommaText(const std::u16string& text);
  // Every string followed by CR LF; set, the lines of the text (CR LF, CR or LF).
  std::u16string GetText() const;
  void SetText(const std::u16string& text);
  // The lines of a text file in its encoding; false, and the list unchanged, when it cannot be read.
  bool LoadFromFile(const std::u16string& fileName, TTextEncoding encoding = TTextEncoding::Detect);

  bool GetSorted() const { return sorted_; }
  void SetSorted(bool sorted);
  bool GetCaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);
  TDuplicates Duplicates = TDuplicates::Ignore;
  char16_t Delimiter = u',';
  char16_t QuoteChar = u'"';
  char16_t NameValueSeparator = u'=';
  bool StrictDelimiter = false;

 private:
  int Compare(const std::u16string& a, const std::u16string& b) const;
  void Sort();
  void CheckIndex(int index, bool end = false) const;

  std::vector<std::u16string> strings_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
};
