// YIniProfile: one INI file in memory. It reads and parses the file once (optionally through
// the library's file text cache), answers string and integer queries as the Windows
// private-profile functions do, applies writes in memory and writes the whole file back on
// request. Files are UTF-8 on disk. One thread at a time; no lock.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YString.h"

class YYX_API YIniProfile {
 public:
  YIniProfile();
  ~YIniProfile();  // does not write the file
  YIniProfile(const YIniProfile&) = delete;
  YIniProfile& operator=(const YIniProfile&) = delete;

  // Reads and parses the file; false when it cannot be read, is empty or memory runs out. The
  // profile must be empty. The flags are not used.
  bool Initialize(const WCHAR* path, DWORD flags);
  // Writes the profile to the path through path + ".tmp", which replaces the file in one step;
  // false, with the existing file untouched, on any failure.
  bool Flush(const WCHAR* path);
  void Free();

  // Keys before the first section header are found under the empty section name. Values come
  // back trimmed of spaces and tabs, with one leading and one trailing double quote dropped.
  DWORD GetString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer, DWORD size,
                  const WCHAR* file);
  int GetInt(const WCHAR* section, const WCHAR* key, int defaultValue, const WCHAR* file);
  // Stores the value in double quotes (an empty or null value without them).
  bool WriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file);
  bool WriteInt(const WCHAR* section, const WCHAR* key, int value, const WCHAR* file);
  void IgnoreCache();

  struct Section;  // private to the library

 protected:
  static void Trim(WCHAR* text);
  static DWORD str2hash(const WCHAR* text);
  // Copies and answers the end of the copy; a null source copies the empty text.
  static WCHAR* StrCpyW(WCHAR* target, const WCHAR* source);
  static bool WriteUtf8File(const WCHAR* path, const WCHAR* text);
  int AddSection(const WCHAR* name);
  int FindSection(const WCHAR* name);
  // kind 0: an ordinary key; 1: a comment line kept as its name.
  int AddKey(int section, const WCHAR* name, const WCHAR* value, int kind);
  int FindKey(int section, const WCHAR* name);
  bool WriteData(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file);
  static bool ReadUncachedFile(const WCHAR* path, YString& text);

 private:
  struct Sections;
  int SectionIndex(const WCHAR* name);
  bool EnsureSections();

  Sections* m_pSections;
  bool m_bIgnoreCache;
};
