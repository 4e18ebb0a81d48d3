// YSetting: the typed front of one INI file (a path, a current section and a YIniProfile).
// Reads and writes act on the profile in memory; a writable setting reaches the disk on Close.
// YSettingManager: the process's shared, read-only settings by path, open until the last
// manager is gone. YPropertyData: a named bag of YIValue objects. UI thread, no locks.
#pragma once

#include <map>

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YIniProfile.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YString.h"
#include "ombrixlib/YValue.h"

class YYX_API YSetting : public YObject {
 public:
  YSetting();
  ~YSetting() override;  // does not write: close a written setting first
  YSetting(const YSetting&) = delete;
  YSetting& operator=(const YSetting&) = delete;

  bool Open(const WCHAR* path, bool readOnly);
  // Writes the file unless read-only, then empties the profile; false only when a writable
  // setting with values could not write its file (the file on disk is then as it was).
  bool Close();
  void SetFileName(const WCHAR* path, bool readOnly);
  void SetSection(const WCHAR* name);
  YString GetSection() const;
  const YString& GetFileName() const { return m_strPath; }

  // True only for the text "true".
  bool ReadBool(const WCHAR* key, bool defaultValue);
  BYTE ReadByte(const WCHAR* key, BYTE defaultValue);
  WORD ReadWord(const WCHAR* key, WORD defaultValue);
  DWORD ReadDWord(const WCHAR* key, DWORD defaultValue);
  YString ReadString(const WCHAR* key, const WCHAR* defaultValue);
  bool WriteBool(const WCHAR* key, bool value);
  bool WriteByte(const WCHAR* key, BYTE value);
  bool WriteWord(const WCHAR* key, WORD value);
  bool WriteDWord(const WCHAR* key, DWORD value);
  bool WriteString(const WCHAR* key, const WCHAR* value);

 protected:
  bool Read(const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer, DWORD size);
  bool Write(const WCHAR* key, const WCHAR* value);

 private:
  YString m_strPath;
  YString m_strSection;
  bool m_bReadOnly;
  bool m_bHasContent;  // read from the file or written to since the last Close
  YIniProfile m_tProfile;
};

class YYX_API YSettingManager : public YObject {
 public:
  YSettingManager();
  ~YSettingManager() override;  // the last one closes and deletes every setting
  YSettingManager(const YSettingManager&) = delete;
  YSettingManager& operator=(const YSettingManager&) = delete;

  // The open setting of exactly this path, else a new read-only one; null when the file cannot
  // be read. The setting belongs to the manager.
  YSetting* GetSetting(const WCHAR* path);
};

class YYX_API YPropertyData : public YObject {
 public:
  YPropertyData();
  YPropertyData(const YPropertyData& other);
  ~YPropertyData() override;
  // Shares the source's value objects under the same names.
  YPropertyData& operator=(const YPropertyData& other);

  // Clears every value (for all its holders) and empties the bag.
  virtual void ClearPropery();
  virtual bool IsPropetyExist(const WCHAR* name);
  virtual void RemoveProperty(const WCHAR* name);
  // The value with a new reference; null when absent.
  virtual YIValue* GetProperty(const WCHAR* name);
  virtual void SetProperty(const WCHAR* name, YIValue* value);

 private:
  std::map<YString, YValue*, YStringLessThan>* m_pProperties;
};
