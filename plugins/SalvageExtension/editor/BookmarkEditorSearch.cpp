/*
 * Turns the typed text into a list of terms and a test that owns its copy of them, so the test
 * outlives the text. The terms are put in upper case once, when the test is made, and the fields
 * at each bookmark. One field must hold all terms: for "news sport", a bookmark with one word in
 * its title and the other in its address does not match.
 */
#include "editor/BookmarkEditorSearch.h"

#include <algorithm>

#include "platform/utf16.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string Trimmed(const std::u16string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool HoldsEvery(const std::u16string& field, const std::vector<std::u16string>& upperTerms) {
  const std::u16string upper = tw::WideUpper(field);
  return std::all_of(upperTerms.begin(), upperTerms.end(),
                     [&](const std::u16string& term) { return upper.find(term) != std::u16string::npos; });
}

}  // namespace

// The text `a "b c"d` gives "a" and "b cd": quotes are dropped and do not end a term. An unclosed
// quote runs to the end of the text.
std::vector<std::u16string> SearchTerms(const std::u16string& text) {
  std::vector<std::u16string> terms;
  std::u16string term;
  bool quoted = false;
  // Only a space outside quotes ends a term; a quote opens or closes a part that is one term.
  for (char16_t c : text) {
    if (c == u'"') {
      quoted = !quoted;
    } else if (!quoted && (c == u' ' || c == u'\u3000')) {
      terms.push_back(std::move(term));
      // A moved-from string has no promised content, so it is emptied explicitly.
      term.clear();
    } else {
      term += c;
    }
  }
  terms.push_back(std::move(term));
  std::vector<std::u16string> kept;
  for (const std::u16string& each : terms)
    if (std::u16string trimmed = Trimmed(each); !trimmed.empty()) kept.push_back(std::move(trimmed));
  return kept;
}

TTestBookmarkFunc CreateFindBookmarkFunc(const std::u16string& text) {
  std::vector<std::u16string> terms = SearchTerms(text);
  for (std::u16string& term : terms) term = tw::WideUpper(term);
  return [terms = std::move(terms)](IBookmark* bookmark) {
    if (!bookmark || terms.empty()) return false;
    return HoldsEvery(bookmark->Get_Name(), terms) || HoldsEvery(bookmark->Get_URL(), terms) ||
           HoldsEvery(bookmark->Get_Comment(), terms);
  };
}

bool IsSearchAll(const std::u16string& text) { return Trimmed(text) == u"*"; }
