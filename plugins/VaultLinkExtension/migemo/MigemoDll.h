// The C/Migemo library bound at run time: its ten functions looked up by name in the library
// file, none linked, so that the module loads and searches without romaji when the library is
// missing. The library stays loaded for the life of the process. Any thread.
#pragma once

#include <string>

#include "platform/kernel/module.h"

struct migemo;

using TMigemoProcChar2Int = int (*)(const unsigned char* in, unsigned int* out);
using TMigemoProcInt2Char = int (*)(unsigned int in, unsigned char* out);

class TMigemoDll {
 public:
  // Loads the library (a bare name goes through the dynamic linker's search) and looks up its
  // functions; `MigemoActive` tells whether all ten were found.
  explicit TMigemoDll(const std::u16string& dllPath);

  bool MigemoActive() const { return migemoActive_; }

  // Each calls its entry point when it was found and otherwise answers null or 0.
  migemo* Open(const char* dictionary) const;
  void Close(migemo* object) const;
  unsigned char* Query(migemo* object, const unsigned char* query) const;
  void Release(migemo* object, unsigned char* expression) const;
  int SetOperator(migemo* object, int index, const unsigned char* op) const;
  const unsigned char* GetOperator(migemo* object, int index) const;
  void SetprocChar2Int(migemo* object, TMigemoProcChar2Int proc) const;
  void SetprocInt2Char(migemo* object, TMigemoProcInt2Char proc) const;
  int Load(migemo* object, int dictionaryId, const char* file) const;
  int IsEnable(migemo* object) const;

 private:
  std::u16string dllPath_;
  bool migemoActive_ = false;
  HMODULE moduleHandle_ = nullptr;
  migemo* (*migemoOpen_)(const char*) = nullptr;
  void (*migemoClose_)(migemo*) = nullptr;
  unsigned char* (*migemoQuery_)(migemo*, const unsigned char*) = nullptr;
  void (*migemoRelease_)(migemo*, unsigned char*) = nullptr;
  int (*migemoSetOperator_)(migemo*, int, const unsigned char*) = nullptr;
  const unsigned char* (*migemoGetOperator_)(migemo*, int) = nullptr;
  void (*migemoSetprocChar2Int_)(migemo*, TMigemoProcChar2Int) = nullptr;
  void (*migemoSetprocInt2Char_)(migemo*, TMigemoProcInt2Char) = nullptr;
  int (*migemoLoad_)(migemo*, int, const char*) = nullptr;
  int (*migemoIsEnable_)(migemo*) = nullptr;
};
