/*
 * Turns UI texts into translated ones by stripping their decoration, looking up the bare text in
 * the current language's table and putting the decoration back in that language's style. Both
 * translating calls go through Lookup, which answers from the cache or asks the table's Rebuild
 * and stores the outcome, misses included. Choosing a language swaps the table and starts a new
 * cache, so finished results of two languages never mix. A language without its own table falls
 * back to a relative and at last to English. Methods called from outside check their arguments
 * first and run their bodies inside GuardHResult.
 */
#include "TranslatorService.h"

#include <msgpack.hpp>

#include <string>

#include "core_library/HResultGuard.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace {

// Leaves the output untouched when the string object cannot be made, so callers may return the
// failure code as it is.
HRESULT NewString(const std::u16string& text, YzIString** out) {
  YziString* made = YziString::FromStdString(text);
  if (!made) return E_OUTOFMEMORY;
  *out = made;
  return S_OK;
}

// The search resumes behind the inserted text. Turning "\n" into "\r\n" depends on this: in "a\nb"
// the match at 1 is replaced and the search goes on from 3, past the new "\n", which would
// otherwise match again without end.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the ending.
bool EndsWith(const std::u16string& text, std::u16string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Accepts text stored as a msgpack string or as raw bytes, and checks the type before touching the
// matching union member. The length is passed along because the data carries no terminator. The
// output changes only when the answer is true.
bool ReadUtf8(const msgpack::object& object, std::u16string& out) {
  if (object.type == msgpack::type::STR) {
    out = tw::Utf8ToUtf16(std::string_view(object.via.str.ptr, object.via.str.size));
    return true;
  }
  if (object.type == msgpack::type::BIN) {
    out = tw::Utf8ToUtf16(std::string_view(object.via.bin.ptr, object.via.bin.size));
    return true;
  }
  return false;
}

}  // namespace

// --- LanguageTable ---

ComPtr<LanguageTable> LanguageTable::Create(const std::u16string& language) {
  ComPtr<LanguageTable> table = Make();
  if (!table) return nullptr;
  // An option whose variant cannot be made is left out and the table is still returned; a missing
  // "inline_accelerator" then reads as false.
  auto setOption = [&](const char16_t* name, YziVariant::Value value) {
    if (ComPtr<YziVariant> made = YziVariant::Create(std::move(value))) table->options_[name] = std::move(made);
  };
  setOption(u"locale", language);
  if (language == u"1041") setOption(u"base_Language", true);
  // Languages whose menus show the accelerator in brackets after the text.
  const bool bracketed = language == u"1041" || language == u"1049" || language == u"2052";
  setOption(u"inline_accelerator", !bracketed);
  return table;
}

// SetOption can store objects of other kinds under this name. Whatever does not yield a boolean
// counts as false, which selects the bracketed form.
bool LanguageTable::InlineAccelerator() const {
  auto it = options_.find(u"inline_accelerator");
  if (it == options_.end()) return false;
  auto variant = it->second.As<YzIVariant>();
  bool value = false;
  return variant && SUCCEEDED(variant->GetBool(&value, false)) && value;
}

// Puts the parts back in the order text, accelerator, suffix. An empty translation counts as none,
// and the result is not touched when the answer is false.
bool LanguageTable::Rebuild(const std::u16string& bare, const std::u16string& accelerator, const std::u16string& suffix,
                            std::u16string& result) const {
  auto it = texts_.find(bare);
  if (it == texts_.end() || it->second.empty()) return false;
  result = it->second;
  if (!accelerator.empty()) {
    const std::u16string lowerText = tw::WideLower(result);
    const std::u16string lowerKey = tw::WideLower(accelerator);
    const std::size_t at = lowerText.find(lowerKey);
    // Only the first match is considered, and a letter right after "%" is passed over so that a
    // placeholder is not split. With inline style and key "F", "File" becomes "&File"; with key
    // "S", "%s Save" matches at 1 behind the "%" and becomes "%s Save(&S)".
    if (InlineAccelerator() && at != std::u16string::npos && (at == 0 || result[at - 1] != u'%')) {
      result.insert(at, 1, u'&');
    } else {
      result += u"(&" + tw::WideUpper(accelerator) + u")";
    }
  }
  result += suffix;
  return true;
}

STDMETHODIMP LanguageTable::TranslateParts(LPCWSTR bareText, LPCWSTR accelerator, LPCWSTR suffix, YzIString** result) {
  if (!bareText || !accelerator || !suffix) return E_INVALIDARG;
  if (!result) return E_POINTER;
  return GuardHResult([&] {
    std::u16string text;
    // Without a translation the caller gets the bare text and S_FALSE; the accelerator and suffix
    // are not added back.
    if (!Rebuild(bareText, accelerator, suffix, text)) {
      HRESULT hr = NewString(bareText, result);
      return FAILED(hr) ? hr : S_FALSE;
    }
    return NewString(text, result);
  });
}

STDMETHODIMP LanguageTable::SetText(LPCWSTR bareText, LPCWSTR translation) {
  if (!bareText || !translation) return E_INVALIDARG;
  return GuardHResult([&] {
    texts_[bareText] = translation;
    return S_OK;
  });
}

STDMETHODIMP LanguageTable::RemoveText(LPCWSTR bareText) {
  if (!bareText) return E_INVALIDARG;
  return GuardHResult([&] { return texts_.erase(bareText) ? S_OK : E_INVALIDARG; });
}

// The caller receives a reference of its own and must release it. A name that was never set
// answers E_INVALIDARG, as "base_Language" does for a new table other than 1041.
STDMETHODIMP LanguageTable::GetOption(LPCWSTR name, IUnknown** value) {
  if (!name) return E_INVALIDARG;
  if (!value) return E_POINTER;
  return GuardHResult([&] {
    auto it = options_.find(name);
    if (it == options_.end() || !it->second) return E_INVALIDARG;
    *value = ComPtr<IUnknown>(it->second).Detach();
    return S_OK;
  });
}

STDMETHODIMP LanguageTable::SetOption(LPCWSTR name, IUnknown* value) {
  if (!name || !value) return E_INVALIDARG;
  return GuardHResult([&] {
    options_[name] = ComPtr<IUnknown>(value);
    return S_OK;
  });
}

// Fills a local map and moves it into place only at the end, so a file that fails halfway leaves
// the present texts as they were. A successful load replaces the whole table, entries made by
// SetText included.
STDMETHODIMP LanguageTable::Load(LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  return GuardHResult([&] {
    std::string bytes;
    if (!tw::ReadWholeFile(path, bytes) || bytes.empty()) return E_FAIL;
    std::unordered_map<std::u16string, std::u16string> texts;
    try {
      // The reader reserves room for a map or array as soon as it reads its count; no count may
      // claim more elements than the file has bytes left for.
      const std::size_t most = bytes.size();
      // A map entry needs at least one byte for its key and one for its value, hence half the size
      // for maps: a file of 100 bytes may claim 100 array elements but only 50 pairs.
      const msgpack::unpack_limit limit(most, most / 2, most, most, most, most);
      // The handle owns the memory the parsed objects live in, so the texts are copied out as
      // UTF-16 before it goes out of scope.
      msgpack::object_handle unpacked = msgpack::unpack(bytes.data(), bytes.size(), nullptr, nullptr, limit);
      const msgpack::object& root = unpacked.get();
      if (root.type != msgpack::type::MAP) return E_FAIL;
      for (uint32_t i = 0; i < root.via.map.size; ++i) {
        std::u16string key, value;
        if (!ReadUtf8(root.via.map.ptr[i].key, key) || !ReadUtf8(root.via.map.ptr[i].val, value)) return E_FAIL;
        // When a key occurs twice, the later entry wins.
        texts[std::move(key)] = std::move(value);
      }
    } catch (const msgpack::unpack_error&) {
      return E_FAIL;
    } catch (const msgpack::type_error&) {
      return E_FAIL;
    }
    texts_ = std::move(texts);
    return S_OK;
  });
}

// --- TranslatorService ---

ComPtr<TranslatorService> TranslatorService::Create() {
  ComPtr<TranslatorService> service = Make();
  // The constructor cannot report a failure; a missing current table is the sign that loading the
  // first language did not work.
  if (service && !service->currentTable_) return nullptr;
  return service;
}

TranslatorService::TranslatorService() {
  LoadLanguage(u"1041");
  SetCurrentLanguage(u"1041");
}

// Moving the owning pointer leaves the map's elements where they are, so pointers into them hold.
// An empty cache is kept in use, which stops repeated switches from growing the retired list.
void TranslatorService::ClearCache() {
  if (cache_->empty()) return;
  retired_.push_back(std::move(cache_));
  cache_ = std::make_unique<Cache>();
}

// The language must already be in the map, because the subscript would otherwise insert an empty
// entry. Callers check or load it first.
HRESULT TranslatorService::MakeCurrent(const std::u16string& language) {
  current_ = language;
  currentTable_ = languages_[language];
  ClearCache();
  return S_OK;
}

STDMETHODIMP TranslatorService::LoadLanguage(LPCWSTR language) {
  if (!language) return E_INVALIDARG;
  return GuardHResult([&] {
    if (languages_.count(language)) return S_FALSE;
    ComPtr<LanguageTable> table = LanguageTable::Create(language);
    if (!table) return E_OUTOFMEMORY;
    languages_[language] = table;
    return S_OK;
  });
}

// The reference handed out belongs to the caller and keeps the table alive even after the language
// is unloaded.
STDMETHODIMP TranslatorService::GetLanguage(LPCWSTR language, YzILanguageTable** table) {
  if (!language) return E_INVALIDARG;
  if (!table) return E_POINTER;
  return GuardHResult([&] {
    auto it = languages_.find(language);
    if (it == languages_.end()) return E_INVALIDARG;
    *table = ComPtr<LanguageTable>(it->second).Detach();
    return S_OK;
  });
}

STDMETHODIMP TranslatorService::UnloadLanguage(LPCWSTR language) {
  if (!language) return E_INVALIDARG;
  return GuardHResult([&] {
    auto it = languages_.find(language);
    if (it == languages_.end()) return E_INVALIDARG;
    // The table in use and its cache stay until another language is made current.
    if (current_ == language) current_ = u"1041";
    languages_.erase(it);
    return S_OK;
  });
}

STDMETHODIMP TranslatorService::SetCurrentLanguage(LPCWSTR language) {
  if (!language) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    const std::u16string id = language;
    if (languages_.count(id)) return MakeCurrent(id);
    // Reached only when 1041 has no table. Nothing is switched, and Create notices the case at
    // start-up by the missing current table.
    if (id == u"1041") return S_OK;
    if (id == u"4100") return SetCurrentLanguage(u"2052");
    if (id == u"3076" || id == u"5124") return SetCurrentLanguage(u"1028");
    const struct {
      int primary;
      const char16_t* language;
    } families[] = {{4, u"1028"}, {7, u"1031"}, {10, u"1034"}, {25, u"1049"}, {31, u"1055"}};
    // The low ten bits of a Windows language id are its primary language: 2055 & 0x3ff is 7, which
    // leads to 1031.
    const int primary = tw::WideToInt(language) & 0x3ff;
    for (const auto& family : families) {
      // The inequality ends the recursion when the family's own language is not loaded either.
      // With none of them loaded, 4100 goes to 2052, then to 1028, and from there to English.
      if (primary == family.primary && id != family.language) return SetCurrentLanguage(family.language);
    }
    // Unknown languages read English; the table in use follows the answer, so the texts shown
    // are those of the language reported.
    if (!languages_.count(u"1033")) {
      HRESULT hr = LoadLanguage(u"1033");
      if (FAILED(hr)) return hr;
    }
    return MakeCurrent(u"1033");
  });
}

STDMETHODIMP TranslatorService::GetCurrentLanguage(YzIString** language) {
  if (!language) return E_POINTER;
  return GuardHResult([&] { return NewString(current_, language); });
}

// The key is the full decorated text, so "Open" and "Open..." have separate entries. The returned
// reference points into the cache.
const TranslatorService::CachedResult& TranslatorService::Lookup(const std::u16string& text) {
  if (auto it = cache_->find(text); it != cache_->end()) return it->second;
  std::u16string working = text;
  std::u16string suffix;
  // The suffix comes off before the accelerator because it stands outside it. "File(&F)..." gives
  // suffix "...", then key "F" and bare text "File". Texts under three characters keep their
  // ending, so a lone ":" or ">>" is looked up as it is.
  if (working.size() >= 3) {
    if (EndsWith(working, u":")) {
      suffix = u":";
      working.resize(working.size() - 1);
    } else if (EndsWith(working, u">>")) {
      suffix = u" >";
      working.resize(working.size() - 2);
    } else if (EndsWith(working, u"...")) {
      suffix = u"...";
      working.resize(working.size() - 3);
    }
  }
  std::u16string accelerator;
  const std::size_t n = working.size();
  if (n >= 4 && working[n - 4] == u'(' && working[n - 3] == u'&' && working[n - 1] == u')') {
    accelerator.assign(1, working[n - 2]);
    working.resize(n - 4);
  }
  // Tables are asked with plain "\n" breaks. A difference from the working text shows that the
  // caller used CRLF, and the translation is then converted back.
  std::u16string bare = working;
  ReplaceAll(bare, u"\r\n", u"\n");

  CachedResult result;
  if (currentTable_ && currentTable_->Rebuild(bare, accelerator, suffix, result.text)) {
    if (bare != working) ReplaceAll(result.text, u"\n", u"\r\n");
    result.found = true;
  } else {
    // A miss gives back the caller's text with its decoration intact, and is cached like a hit.
    result.text = text;
  }
  return (*cache_)[text] = std::move(result);
}

STDMETHODIMP TranslatorService::Translate(LPCWSTR text, YzIString** result) {
  if (!text) return E_INVALIDARG;
  if (!result) return E_POINTER;
  return GuardHResult([&] {
    const CachedResult& found = Lookup(text);
    HRESULT hr = NewString(found.text, result);
    if (FAILED(hr)) return hr;
    return found.found ? S_OK : S_FALSE;
  });
}

// The pointer leads into the cache entry; the caller neither frees nor changes it.
STDMETHODIMP TranslatorService::TranslateRaw(LPCWSTR text, LPCWSTR* result) {
  if (!text) return E_INVALIDARG;
  if (!result) return E_POINTER;
  return GuardHResult([&] {
    const CachedResult& found = Lookup(text);
    *result = found.text.c_str();
    return found.found ? S_OK : S_FALSE;
  });
}
