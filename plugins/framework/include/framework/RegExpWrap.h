// A compiled regular expression that threads share: each match holds the object's lock.
#pragma once

#include <string>

#include "core_library/RefHolder.h"

class IRegExpWrap : public IUnknown {
 public:
  // Whether the pattern matches anywhere in the text.
  STDMETHOD_(bool, IsMatch)(const std::u16string& text) = 0;
  // The first match: its 1-based character index and length; 0 and 0 when there is none.
  STDMETHOD_(bool, Match)(const std::u16string& text, INT& index, INT& length) = 0;
  // The first match starts at the first character and covers the whole text.
  STDMETHOD_(bool, IsFullMatch)(const std::u16string& text) = 0;
};
TW_DECLARE_INTERFACE_ID(IRegExpWrap, "9EAC8E3C-061A-4581-8690-E7CBF688A4E9")

// Compiles the pattern at once (Perl syntax); std::runtime_error (the engine's error) for an
// invalid one.
ComPtr<IRegExpWrap> CreateRegExpWrap(const std::u16string& pattern, bool ignoreCase);
