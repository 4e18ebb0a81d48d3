#include "ombrixlib/YRegularExpression.h"

#include <boost/regex/icu.hpp>
#include <exception>
#include <string>
#include <vector>

#include "runtime/DataObjectSupport.h"
#include "core_library/HResultGuard.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YyxMemory.h"

// The engine works on ICU's UTF-16 units, which are ours.
static_assert(sizeof(UChar) == sizeof(WCHAR), "UTF-16 units");

struct YRegularExpression::Program {
  boost::u32regex expression;
};

namespace {

using Iterator = const UChar*;
using MatchResults = boost::match_results<Iterator>;
namespace constants = boost::regex_constants;

const UChar* Units(const WCHAR* text) { return reinterpret_cast<const UChar*>(text); }

constants::syntax_option_type SyntaxOptions(unsigned flags) {
  // ECMAScript: . stops at line ends.
  constants::syntax_option_type options = constants::ECMAScript | constants::no_mod_s;
  if (flags & YREGEX_ICASE) options |= constants::icase;
  if (flags & YREGEX_NOSUBS) options |= constants::nosubs;
  if (flags & YREGEX_COLLATE) options |= constants::collate;
  return options;
}

constants::match_flag_type MatchFlags(unsigned flags) {
  // ECMAScript: ^ and $ match only at the ends of the text (still subject to not_bol and
  // not_eol), never beside embedded line breaks.
  constants::match_flag_type result = constants::match_single_line;
  if (flags == YREGEX_MATCH_DEFAULT) return result;
  struct Bit {
    unsigned bit;
    constants::match_flag_type flag;
  } const bits[] = {
      {YREGEX_MATCH_NOT_BOL, constants::match_not_bol},
      {YREGEX_MATCH_NOT_EOL, constants::match_not_eol},
      {YREGEX_MATCH_NOT_BOW, constants::match_not_bow},
      {YREGEX_MATCH_NOT_EOW, constants::match_not_eow},
      {YREGEX_MATCH_ANY, constants::match_any},
      {YREGEX_MATCH_NOT_NULL, constants::match_not_null},
      {YREGEX_MATCH_CONTINUOUS, constants::match_continuous},
      {YREGEX_MATCH_PREV_AVAIL, constants::match_prev_avail},
  };
  for (const Bit& bit : bits) {
    if (flags & bit.bit) result |= bit.flag;
  }
  return result;
}

struct Span {
  size_t position;
  size_t length;
};

// One match with its own copy of the searched text; positions count UTF-16 units from the
// text's start.
struct MatchData {
  std::u16string text;
  std::vector<Span> subs;
  Span prefix{0, 0};
  Span suffix{0, 0};
  bool hasText = false;

  // `results` refers to `searched`; the positions are kept relative to its start. One object is
  // only ever filled from one searched text (a walk refills it for every match), so the text is
  // copied once instead of compared again at each match.
  void Fill(const std::u16string& searched, const MatchResults& results) {
    if (!hasText) {
      text = searched;
      hasText = true;
    }
    Iterator origin = Units(searched.data());
    auto span = [origin](Iterator first, Iterator second) {
      return Span{size_t(first - origin), size_t(second - first)};
    };
    subs.clear();
    for (int i = 0; i < int(results.size()); ++i)
      subs.push_back(results[i].matched ? span(results[i].first, results[i].second) : Span{text.size(), 0});
    prefix = span(results.prefix().first, results.prefix().second);
    suffix = span(results.suffix().first, results.suffix().second);
  }

  std::u16string Text(const Span& span) const { return text.substr(span.position, span.length); }
};

// The format rules of the standard library's ECMAScript replacement: $$, $&, $`, $' and $n or
// $nn (a sub-match that did not take part, or is out of range, gives nothing).
std::u16string FormatMatch(const MatchData& match, const std::u16string& format) {
  std::u16string out;
  for (size_t i = 0; i < format.size(); ++i) {
    char16_t c = format[i];
    if (c != u'$' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    char16_t next = format[i + 1];
    if (next == u'$') {
      out += u'$';
      ++i;
    } else if (next == u'&') {
      if (!match.subs.empty()) out += match.Text(match.subs[0]);
      ++i;
    } else if (next == u'`') {
      out += match.Text(match.prefix);
      ++i;
    } else if (next == u'\'') {
      out += match.Text(match.suffix);
      ++i;
    } else if (next >= u'0' && next <= u'9') {
      size_t index = size_t(next - u'0');
      ++i;
      if (i + 1 < format.size() && format[i + 1] >= u'0' && format[i + 1] <= u'9') {
        index = index * 10 + size_t(format[i + 1] - u'0');
        ++i;
      }
      if (index < match.subs.size()) out += match.Text(match.subs[index]);
    } else {
      out += c;
    }
  }
  return out;
}

HRESULT HandOutText(const std::u16string& text, WCHAR** out) {
  if (!out) return E_POINTER;
  *out = ombrixlib::CopyText(YString(text.c_str()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

class RegularExpressionMatch final : public tw::ComObject<RegularExpressionMatch, YIRegularExpressionMatch> {
 public:

  UINT STDMETHODCALLTYPE GetCount() override { return UINT(data.subs.size()); }
  HRESULT STDMETHODCALLTYPE GetString(UINT index, WCHAR** text) override {
    return GuardHResult(
        [&] { return HandOutText(index < data.subs.size() ? data.Text(data.subs[index]) : std::u16string(), text); });
  }
  UINT STDMETHODCALLTYPE GetPosition(UINT index) override {
    return UINT(index < data.subs.size() ? data.subs[index].position : data.text.size());
  }
  UINT STDMETHODCALLTYPE GetLength(UINT index) override {
    return UINT(index < data.subs.size() ? data.subs[index].length : 0);
  }
  HRESULT STDMETHODCALLTYPE GetPrefix(WCHAR** text) override {
    return GuardHResult([&] { return HandOutText(data.Text(data.prefix), text); });
  }
  HRESULT STDMETHODCALLTYPE GetSuffix(WCHAR** text) override {
    return GuardHResult([&] { return HandOutText(data.Text(data.suffix), text); });
  }
  HRESULT STDMETHODCALLTYPE Format(WCHAR** text, const WCHAR* format) override {
    try {
      return HandOutText(FormatMatch(data, format ? format : u""), text);
    } catch (const std::exception&) {
      return E_FAIL;
    }
  }

  MatchData data;
};

// Match and Search: the first match of the expression, over the whole text or in any part of it.
enum class Extent { WholeText, AnyPart };
HRESULT FindIn(const boost::u32regex& expression, const WCHAR* text, YIRegularExpressionMatch** match,
               unsigned flags, Extent extent) {
  if (!match) return E_POINTER;
  if (expression.empty()) return E_FAIL;
  try {
    std::u16string searched(text ? text : u"");
    MatchResults results;
    Iterator first = Units(searched.data());
    Iterator last = first + searched.size();
    const bool found = extent == Extent::WholeText
                           ? boost::u32regex_match(first, last, results, expression, MatchFlags(flags))
                           : boost::u32regex_search(first, last, results, expression, MatchFlags(flags));
    if (!found) return E_FAIL;
    tw::ComRef<RegularExpressionMatch> made = RegularExpressionMatch::Make();
    if (!made) return E_FAIL;
    made->data.Fill(searched, results);
    *match = made.Detach();
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

}  // namespace

// --- YRegularExpression ---

YIRegularExpression* YRegularExpression::CreateInstance() {
  auto* expression = new YRegularExpression;
  expression->AddRef();
  return expression;
}

YRegularExpression::YRegularExpression() : m_lRef(0), m_bDeleteOnRelease(true), m_pProgram(new Program) {}

YRegularExpression::YRegularExpression(const YRegularExpression& other)
    : YIRegularExpression(other), m_lRef(0), m_bDeleteOnRelease(true), m_pProgram(new Program(*other.m_pProgram)) {}

YRegularExpression& YRegularExpression::operator=(const YRegularExpression& other) {
  if (this != &other) m_pProgram->expression = other.m_pProgram->expression;
  return *this;
}

YRegularExpression::~YRegularExpression() { delete m_pProgram; }

HRESULT STDMETHODCALLTYPE YRegularExpression::QueryInterface(REFIID iid, void** object) {
  return tw::ComInterfaces<YIRegularExpression>::Query(this, iid, object);
}

ULONG STDMETHODCALLTYPE YRegularExpression::AddRef() { return ULONG(InterlockedIncrement(&m_lRef)); }

ULONG STDMETHODCALLTYPE YRegularExpression::Release() {
  LONG left = InterlockedDecrement(&m_lRef);
  if (left == 0 && m_bDeleteOnRelease) delete this;
  return ULONG(left);
}

HRESULT STDMETHODCALLTYPE YRegularExpression::Compile(const WCHAR* pattern, unsigned flags) {
  if (!pattern) return E_FAIL;
  try {
    m_pProgram->expression = boost::make_u32regex(Units(pattern), SyntaxOptions(flags));
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT STDMETHODCALLTYPE YRegularExpression::Match(const WCHAR* text, YIRegularExpressionMatch** match,
                                                    unsigned flags) {
  return FindIn(m_pProgram->expression, text, match, flags, Extent::WholeText);
}

HRESULT STDMETHODCALLTYPE YRegularExpression::Search(const WCHAR* text, YIRegularExpressionMatch** match,
                                                     unsigned flags) {
  return FindIn(m_pProgram->expression, text, match, flags, Extent::AnyPart);
}

HRESULT STDMETHODCALLTYPE YRegularExpression::Replace(const WCHAR* text, const WCHAR* format, WCHAR** result,
                                                      unsigned flags) {
  if (!result) return E_POINTER;
  if (m_pProgram->expression.empty()) return E_FAIL;
  try {
    std::u16string searched(text ? text : u"");
    std::u16string formatText(format ? format : u"");
    Iterator first = Units(searched.data());
    Iterator last = first + searched.size();
    std::u16string out;
    Iterator copied = first;
    MatchData data;
    boost::u32regex_iterator<Iterator> it(first, last, m_pProgram->expression, MatchFlags(flags)), end;
    for (; it != end; ++it) {
      const MatchResults& results = *it;
      out.append(reinterpret_cast<const char16_t*>(copied), size_t(results[0].first - copied));
      data.Fill(searched, results);
      out += FormatMatch(data, formatText);
      copied = results[0].second;
    }
    out.append(reinterpret_cast<const char16_t*>(copied), size_t(last - copied));
    return HandOutText(out, result);
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT STDMETHODCALLTYPE YRegularExpression::Grep(const WCHAR* text, YIRegularExpressionGrepListener* listener) {
  if (!listener) return E_POINTER;
  if (m_pProgram->expression.empty()) return E_FAIL;
  tw::ComRef<RegularExpressionMatch> match;
  HRESULT hr = S_OK;
  try {
    std::u16string searched(text ? text : u"");
    Iterator first = Units(searched.data());
    match = tw::ComRef<RegularExpressionMatch>::Adopt(new RegularExpressionMatch);
    boost::u32regex_iterator<Iterator> it(first, first + searched.size(), m_pProgram->expression,
                                          MatchFlags(YREGEX_MATCH_DEFAULT)),
        end;
    for (; it != end; ++it) {
      match->data.Fill(searched, *it);
      if (!listener->OnMatch(match.Get())) break;
    }
  } catch (const std::exception&) {
    hr = E_FAIL;
  }
  return hr;
}

// --- YRegEx ---

YRegEx::YRegEx() : m_pRegEx(nullptr) {}

YRegEx::YRegEx(const YRegEx& other) : m_pRegEx(other.m_pRegEx) {
  if (m_pRegEx) m_pRegEx->AddRef();
}

YRegEx& YRegEx::operator=(const YRegEx& other) {
  if (other.m_pRegEx) other.m_pRegEx->AddRef();
  if (m_pRegEx) m_pRegEx->Release();
  m_pRegEx = other.m_pRegEx;
  return *this;
}

YRegEx::~YRegEx() {
  if (m_pRegEx) m_pRegEx->Release();
}

HRESULT YRegEx::Compile(const WCHAR* pattern, unsigned flags) {
  if (m_pRegEx) {
    m_pRegEx->Release();
    m_pRegEx = nullptr;
  }
  YIClient* client = YyxGetClient();
  void* object = nullptr;
  if (!client || !client->CreateInstance(__uuidof(YIRegularExpression), &object) || !object) return E_POINTER;
  m_pRegEx = static_cast<YIRegularExpression*>(object);
  return m_pRegEx->Compile(pattern, flags);
}

HRESULT YRegEx::Collect(HRESULT (YIRegularExpression::*operation)(const WCHAR*, YIRegularExpressionMatch**, unsigned),
                        const WCHAR* text, YICharPtrArray* array, unsigned flags) {
  if (!m_pRegEx) return E_POINTER;
  YIRegularExpressionMatch* match = nullptr;
  HRESULT hr = (m_pRegEx->*operation)(text, &match, flags);
  if (SUCCEEDED(hr) && match && array) {
    for (UINT i = 0; i < match->GetCount(); ++i) {
      WCHAR* sub = nullptr;
      match->GetString(i, &sub);
      array->Add(sub ? sub : u"");
      YyxFree(sub);
    }
  }
  if (match) match->Release();
  return hr;
}

HRESULT YRegEx::Match(const WCHAR* text, YICharPtrArray* array, unsigned flags) {
  return Collect(&YIRegularExpression::Match, text, array, flags);
}

HRESULT YRegEx::Search(const WCHAR* text, YICharPtrArray* array, unsigned flags) {
  return Collect(&YIRegularExpression::Search, text, array, flags);
}

HRESULT YRegEx::Replace(const WCHAR* text, const WCHAR* format, YString* result, unsigned flags) {
  if (!m_pRegEx) return E_POINTER;
  WCHAR* replaced = nullptr;
  HRESULT hr = m_pRegEx->Replace(text, format, &replaced, flags);
  if (SUCCEEDED(hr) && result) *result = replaced ? replaced : u"";
  YyxFree(replaced);
  return hr;
}

HRESULT YRegEx::Grep(const WCHAR* text, YIRegularExpressionGrepListener* listener) {
  if (!m_pRegEx || !listener) return E_POINTER;
  return m_pRegEx->Grep(text, listener);
}
