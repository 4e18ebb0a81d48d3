// "iniprofile.yx": typed access to the user settings by section and key for old-interface code.
// The values live in PropertyService under "client." + section + "-" + key, the keys the client
// saves to the user settings file; the module also opens that file at start (repairing a missing
// one from its backup, warning when it stays locked) and closes it at the end, which writes it
// back. Owns its YSetting and one reference of PropertyService (taken by Open). UI thread.
#pragma once

#include <memory>
#include <string>

#include "modules/LegacyModule.h"
#include "ombrixlib/YIClientModules.h"
#include "ombrixlib/YSetting.h"

class IniProfileModule final : public LegacyModule<IniProfileModule, ModuleInterface<YIProfileSetting>> {
 public:
  IniProfileModule();

  bool STDMETHODCALLTYPE Open() override;
  bool STDMETHODCALLTYPE Close() override;
  void STDMETHODCALLTYPE SetSection(const WCHAR* section) override;
  void STDMETHODCALLTYPE GetSection(WCHAR** section) override;
  bool STDMETHODCALLTYPE WriteBool(const WCHAR* key, bool value) override;
  bool STDMETHODCALLTYPE WriteByte(const WCHAR* key, BYTE value) override;
  bool STDMETHODCALLTYPE WriteWord(const WCHAR* key, WORD value) override;
  bool STDMETHODCALLTYPE WriteDWord(const WCHAR* key, DWORD value) override;
  bool STDMETHODCALLTYPE WriteString(const WCHAR* key, const WCHAR* value) override;
  bool STDMETHODCALLTYPE ReadBool(const WCHAR* key, bool defaultValue) override;
  BYTE STDMETHODCALLTYPE ReadByte(const WCHAR* key, BYTE defaultValue) override;
  WORD STDMETHODCALLTYPE ReadWord(const WCHAR* key, WORD defaultValue) override;
  DWORD STDMETHODCALLTYPE ReadDWord(const WCHAR* key, DWORD defaultValue) override;
  void STDMETHODCALLTYPE ReadString(const WCHAR* key, const WCHAR* defaultValue, WCHAR** value) override;

 private:
  ~IniProfileModule() override;

  std::u16string FullKey(const WCHAR* key) const;
  // The user value, else the default layer's, else the caller's default.
  std::u16string ReadText(const WCHAR* key, const std::u16string& defaultText) const;
  DWORD ReadNumber(const WCHAR* key, DWORD defaultValue) const;
  // Stored in the user layer only when it differs from the default layer's value.
  bool WriteText(const WCHAR* key, const std::u16string& text);
  bool OpenWritableWithRetries(const std::u16string& path);

  std::unique_ptr<YSetting> setting_;
  PropertyServicePtr properties_;
  std::u16string prefix_;
  std::u16string section_;
};
