// TranslatorService: one translation table per loaded language (decimal Windows language ids),
// a current language, and a cache of finished results per current language. Texts are looked up
// bare, without their decoration (a final ":", "..." or ">>", an accelerator "(&X)", CRLF line
// breaks), and the decoration is rebuilt in the target language's style. Results handed out by
// TranslateRaw stay valid while the service lives: the texts of a cache that a language switch
// clears are kept aside until the service goes. UI thread only; no lock.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ServiceParts.h"
#include "core_library/YzITranslatorService.h"
#include "platform/com/object.h"

class LanguageTable final : public tw::ComObject<LanguageTable, YzILanguageTable> {
 public:
  static ComPtr<LanguageTable> Create(const std::u16string& language);

  STDMETHODIMP TranslateParts(LPCWSTR bareText, LPCWSTR accelerator, LPCWSTR suffix, YzIString** result) override;
  STDMETHODIMP SetText(LPCWSTR bareText, LPCWSTR translation) override;
  STDMETHODIMP RemoveText(LPCWSTR bareText) override;
  STDMETHODIMP GetOption(LPCWSTR name, IUnknown** value) override;
  STDMETHODIMP SetOption(LPCWSTR name, IUnknown* value) override;
  STDMETHODIMP Load(LPCWSTR path) override;

  // The rebuilt translation, or nothing when the table has none for the bare text.
  bool Rebuild(const std::u16string& bare, const std::u16string& accelerator, const std::u16string& suffix,
               std::u16string& result) const;

 private:
  friend ComObject;
  LanguageTable() = default;
  bool InlineAccelerator() const;

  std::unordered_map<std::u16string, std::u16string> texts_;
  std::unordered_map<std::u16string, ComPtr<IUnknown>> options_;
};

class TranslatorService final : public tw::ComObject<TranslatorService, YzITranslatorService, CoreServicePart> {
 public:
  static ComPtr<TranslatorService> Create();

  STDMETHODIMP LoadLanguage(LPCWSTR language) override;
  STDMETHODIMP GetLanguage(LPCWSTR language, YzILanguageTable** table) override;
  STDMETHODIMP UnloadLanguage(LPCWSTR language) override;
  STDMETHODIMP SetCurrentLanguage(LPCWSTR language) override;
  STDMETHODIMP GetCurrentLanguage(YzIString** language) override;
  STDMETHODIMP Translate(LPCWSTR text, YzIString** result) override;
  STDMETHODIMP TranslateRaw(LPCWSTR text, LPCWSTR* result) override;

 private:
  friend ComObject;
  struct CachedResult {
    std::u16string text;
    bool found = false;
  };
  // Elements of an unordered map keep their address until erased, so the cache's texts can be
  // handed out by pointer.
  using Cache = std::unordered_map<std::u16string, CachedResult>;

  TranslatorService();
  HRESULT MakeCurrent(const std::u16string& language);
  void ClearCache();
  const CachedResult& Lookup(const std::u16string& text);

  std::unordered_map<std::u16string, ComPtr<LanguageTable>> languages_;
  std::u16string current_ = u"1041";
  ComPtr<LanguageTable> currentTable_;
  std::unique_ptr<Cache> cache_ = std::make_unique<Cache>();
  std::vector<std::unique_ptr<Cache>> retired_;  // cleared caches, whose texts callers may still hold
};
