// TranslatorService's interface and its per-language tables: UI texts, written in Japanese in
// the program, translated into the current language with their decoration (":", "...", " >",
// accelerators, line breaks) rebuilt. UI thread only.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzILanguageTable : public IUnknown {
 public:
  STDMETHOD(TranslateParts)(LPCWSTR bareText, LPCWSTR accelerator, LPCWSTR suffix, YzIString** result) = 0;
  STDMETHOD(SetText)(LPCWSTR bareText, LPCWSTR translation) = 0;
  STDMETHOD(RemoveText)(LPCWSTR bareText) = 0;
  STDMETHOD(GetOption)(LPCWSTR name, IUnknown** value) = 0;
  STDMETHOD(SetOption)(LPCWSTR name, IUnknown* value) = 0;
  STDMETHOD(Load)(LPCWSTR path) = 0;
};
TW_DECLARE_INTERFACE_ID(YzILanguageTable, "2DBB9931-D665-419A-8321-DE1990B71843")

class YzITranslatorService : public IUnknown {
 public:
  STDMETHOD(LoadLanguage)(LPCWSTR language) = 0;
  STDMETHOD(GetLanguage)(LPCWSTR language, YzILanguageTable** table) = 0;
  STDMETHOD(UnloadLanguage)(LPCWSTR language) = 0;
  STDMETHOD(SetCurrentLanguage)(LPCWSTR language) = 0;
  STDMETHOD(GetCurrentLanguage)(YzIString** language) = 0;
  STDMETHOD(Translate)(LPCWSTR text, YzIString** result) = 0;
  // The result stays owned by the service and valid while the service lives.
  STDMETHOD(TranslateRaw)(LPCWSTR text, LPCWSTR* result) = 0;
};
TW_DECLARE_INTERFACE_ID(YzITranslatorService, "7546DCAB-5CD5-47B8-8895-E15E13E7230F")
