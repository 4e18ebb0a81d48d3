// The account plug-in's language table: every text it shows, under the key the module's
// Japanese table gives it, each passed through the core's translator when the table loads; and
// the captions of the framework's message boxes taken from it. One table per language, made by
// the factory on first request and kept until the module unloads; read from any thread.
#pragma once

#include <string>
#include <vector>

#include "framework/LanguageFactory.h"
#include "framework/MessageDialogs.h"

// The table's keys, in its order.
const std::vector<const char16_t*>& VaultExtLangKeys();

class TVaultExtLangEx : public TLacaleStrBase {
 public:
  TVaultExtLangEx();
  // The text of a key (empty for one the table lacks).
  std::u16string operator[](const char16_t* key) const { return Text(key); }
  const TMsgDlgLang& MsgDlgLang() const { return msgDlgLang_; }

 protected:
  std::u16string GetText(TKeyValueSection& table, const std::u16string& name, IExternalTranslator* translator) override {
    return GetTranslatedText(table, name, translator);
  }
  void AfterLoad() override;

 private:
  TMsgDlgLang msgDlgLang_;
};

struct TVaultExtLangConfig {
  static std::u16string GetResourcePrefix() { return u"vaultext"; }
  static std::u16string GetLangFileDir() { return u""; }
  static const TLangInfoList& GetLangInfoList() { return GetSupportedLangInfoList(); }
};

using TVaultExtLangFactory = TLangFactory<TVaultExtLangEx, TVaultExtLangConfig>;
