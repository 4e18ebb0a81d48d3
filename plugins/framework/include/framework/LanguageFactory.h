// The supported-language list of a module, the base of every language table (its texts loaded
// from an override file or the module's resource), and the factory that hands out one loaded
// table per language. Tables and factories guard themselves with their own locks; any thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/LanguageTables.h"
#include "platform/com/stream.h"

class ILanguageInfo : public IUnknown {
 public:
  STDMETHOD_(std::u16string, GetLanguageCode)() = 0;
  STDMETHOD_(void, SetLanguageCode)(const std::u16string& code) = 0;
  STDMETHOD_(WORD, GetLangId)() = 0;
  STDMETHOD_(void, SetLangId)(WORD id) = 0;
  STDMETHOD_(std::u16string, GetLanguageName)() = 0;
  STDMETHOD_(void, SetLanguageName)(const std::u16string& name) = 0;
  STDMETHOD_(std::u16string, GetLocalizedLanguageName)() = 0;
  STDMETHOD_(void, SetLocalizedLanguageName)(const std::u16string& name) = 0;
};
TW_DECLARE_INTERFACE_ID(ILanguageInfo, "B6339A28-9978-49B5-ACAB-6111FFF198D9")

ComPtr<ILanguageInfo> CreateLanguageInfo();

// The languages a module offers: "id=code,English name,own name" per line, in file order.
class TLangInfoList {
 public:
  // A line whose id is no number, or that has fewer than three fields, stops the load with
  // std::invalid_argument; the lines before it stay loaded.
  void LoadFromStream(IStream* stream);
  void LoadFromText(const std::u16string& text);
  // EResNotFound when the module has no such resource.
  void LoadFromResouceName(const std::u16string& name);
  // Opened for reading, other readers allowed; a file that cannot be read gives
  // std::runtime_error.
  void LoadFromFile(const std::u16string& fileName);

  int Count() const { return int(FLangIds.size()); }
  // By list index; std::out_of_range outside 0 to Count() - 1.
  WORD GetLangId(int index) const;
  std::u16string GetLangCode(int index) const;
  std::u16string GetLangNames(int index) const;
  std::u16string GetLocalLangNames(int index) const;
  // By language id; std::out_of_range for an id the list does not hold.
  std::u16string GetLangCodeFromId(WORD id) const;
  std::u16string GetNameFromId(WORD id) const;
  bool HasLangInfo(WORD id) const { return FLangInfos.count(id) != 0; }
  // The first id of the list, 0 when it is empty.
  WORD DefaultLangId() const { return FLangIds.empty() ? 0 : FLangIds.front(); }

 private:
  ILanguageInfo* InfoAt(int index) const;
  ILanguageInfo* InfoOf(WORD id) const;

  std::vector<WORD> FLangIds;
  std::map<WORD, ComPtr<ILanguageInfo>> FLangInfos;
};

// The module's list from its resource "supported_lang_list", loaded on first use and kept until
// the module unloads.
const TLangInfoList& GetSupportedLangInfoList();

// The base of a module's language table. A subclass declares its texts by name (DeclareText in
// its constructor) and reads them with Text(); a load fills every declared text from the section
// "StringTable" of the override file "<id>.ini" in the language folder or of the module's
// resource "<prefix>_lang_<id>".
class TLacaleStrBase {
 public:
  TLacaleStrBase() = default;
  TLacaleStrBase(const TLacaleStrBase&) = delete;
  TLacaleStrBase& operator=(const TLacaleStrBase&) = delete;
  virtual ~TLacaleStrBase() = default;

  // Keeps the prefix and the folder (a path delimiter appended) and loads the language. A
  // missing resource falls back to 1033 on a first load and keeps the earlier texts on a later
  // one; EResNotFound when 1033 is missing too.
  void Init(const std::u16string& resourcePrefix, const std::u16string& langFileDir, IExternalTranslator* translator,
            WORD langId);
  WORD LangId() const;
  bool Loaded() const;
  std::u16string Text(const std::u16string& name) const;

 protected:
  virtual void AfterLoad() {}
  // The entry of the section "StringTable", or empty text; the base ignores the translator.
  virtual std::u16string GetText(TKeyValueSection& table, const std::u16string& name, IExternalTranslator* translator);
  // What the plug-ins' tables do in their GetText: the base's value with each backslash-n made a
  // line break, passed through the translator when one is given.
  std::u16string GetTranslatedText(TKeyValueSection& table, const std::u16string& name, IExternalTranslator* translator);
  void DeclareText(const std::u16string& name);

 private:
  void LoadLanguage(WORD langId, IExternalTranslator* translator);

  mutable std::recursive_mutex FLock;
  std::u16string FLangFileDir;
  std::u16string FResourcePrefix;
  WORD FLangId = 0;
  bool FLoaded = false;
  std::vector<std::pair<std::u16string, std::u16string>> texts_;
};

// One loaded table per language for the table class T. `Config` gives the class-level values:
// static std::u16string GetResourcePrefix(), static std::u16string GetLangFileDir() and static
// const TLangInfoList& GetLangInfoList().
template <class T, class Config>
class TLangFactory {
 public:
  // The table of `langId` (0: the user's language; a language the module does not list: 1033).
  // The translator is used only while a new table loads. The table lives until the module
  // unloads.
  static T* GetLang(WORD langId, IExternalTranslator* translator) { return Instance().Get(langId, translator); }

 private:
  TLangFactory() : FLangFileDir(Config::GetLangFileDir()), FResourcePrefix(Config::GetResourcePrefix()) {}

  static TLangFactory& Instance() {
    static TLangFactory factory;
    return factory;
  }

  T* Get(WORD langId, IExternalTranslator* translator) {
    std::lock_guard<std::recursive_mutex> hold(FLock);
    if (langId == 0) langId = FUserLang;
    if (!Config::GetLangInfoList().HasLangInfo(langId)) langId = 1033;
    for (const std::unique_ptr<T>& table : FList)
      if (table->LangId() == langId) return table.get();
    auto table = std::make_unique<T>();
    table->Init(FResourcePrefix, FLangFileDir, translator, langId);
    FList.push_back(std::move(table));
    return FList.back().get();
  }

  std::recursive_mutex FLock;
  std::vector<std::unique_ptr<T>> FList;
  const std::u16string FLangFileDir;
  const std::u16string FResourcePrefix;
  const WORD FUserLang = GetUserLangId(1033);
};
