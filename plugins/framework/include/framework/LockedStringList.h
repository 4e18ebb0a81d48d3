// A string list shared between a module's threads: each operation takes the list's recursive
// lock around the same operation of the inner TStringList. A caller that needs several
// operations at once, or the raw list (GetList), brackets them with Lock and Unlock. Assign and
// Intersect lock two lists: two threads must not run them over the same two lists in opposite
// directions at once. Any thread.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "framework/StringList.h"

class ILockedStringList : public IUnknown {
 public:
  STDMETHOD_(void, Lock)() = 0;
  STDMETHOD_(void, Unlock)() = 0;
  STDMETHOD_(TStringList*, GetList)() = 0;
  STDMETHOD_(std::u16string, Get)(int index) = 0;
  STDMETHOD_(std::u16string, GetCommaText)() = 0;
  STDMETHOD_(int, GetCount)() = 0;
  STDMETHOD_(std::u16string, GetDelimitedText)() = 0;
  STDMETHOD_(char16_t, GetDelimiter)() = 0;
  STDMETHOD_(std::u16string, GetName)(int index) = 0;
  STDMETHOD_(char16_t, GetNameValueSeparator)() = 0;
  STDMETHOD_(char16_t, GetQuoteChar)() = 0;
  STDMETHOD_(bool, GetStrictDelimiter)() = 0;
  STDMETHOD_(std::u16string, GetText)() = 0;
  STDMETHOD_(std::u16string, GetValue)(const std::u16string& name) = 0;
  STDMETHOD_(std::u16string, GetValueFromIndex)(int index) = 0;
  STDMETHOD_(void, Put)(int index, const std::u16string& text) = 0;
  STDMETHOD_(void, SetCommaText)(const std::u16string& text) = 0;
  STDMETHOD_(void, SetDelimitedText)(const std::u16string& text) = 0;
  STDMETHOD_(void, SetDelimiter)(char16_t delimiter) = 0;
  STDMETHOD_(void, SetNameValueSeparator)(char16_t separator) = 0;
  STDMETHOD_(void, SetQuoteChar)(char16_t quote) = 0;
  STDMETHOD_(void, SetStrictDelimiter)(bool strict) = 0;
  STDMETHOD_(void, SetText)(const std::u16string& text) = 0;
  STDMETHOD_(void, SetValue)(const std::u16string& name, const std::u16string& value) = 0;
  STDMETHOD_(void, SetValueFromIndex)(int index, const std::u16string& value) = 0;
  STDMETHOD_(bool, Find)(const std::u16string& text, int& index) = 0;
  STDMETHOD_(int, Add)(const std::u16string& text) = 0;
  // Deletes the first equal string; nothing when there is none.
  STDMETHOD_(void, Remove)(const std::u16string& text) = 0;
  STDMETHOD_(void, Clear)() = 0;
  STDMETHOD_(void, Delete)(int index) = 0;
  STDMETHOD_(int, IndexOf)(const std::u16string& text) = 0;
  STDMETHOD_(int, IndexOfName)(const std::u16string& name) = 0;
  STDMETHOD_(void, Insert)(int index, const std::u16string& text) = 0;
  // A new list of this list's strings, in its order, that the other list's IndexOf finds.
  STDMETHOD_(ComPtr<ILockedStringList>, Intersect)(ILockedStringList* other) = 0;
  STDMETHOD_(bool, GetCaseSensitive)() = 0;
  STDMETHOD_(TDuplicates, GetDuplicates)() = 0;
  STDMETHOD_(bool, GetSorted)() = 0;
  STDMETHOD_(void, SetCaseSensitive)(bool caseSensitive) = 0;
  STDMETHOD_(void, SetDuplicates)(TDuplicates duplicates) = 0;
  STDMETHOD_(void, SetSorted)(bool sorted) = 0;
  // False, and the list unchanged, when the file cannot be read.
  STDMETHOD_(bool, LoadFromFile)(const std::u16string& fileName) = 0;
  STDMETHOD_(void, Assign)(ILockedStringList* other) = 0;
};
TW_DECLARE_INTERFACE_ID(ILockedStringList, "8DE6873F-B702-4861-B767-5E52F561BC70")

// A new, empty list: unsorted, without case, "," and '"', "=".
ComPtr<ILockedStringList> CreateLockedStringList();
