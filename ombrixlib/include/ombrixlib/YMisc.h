// YMisc: the library's static utilities (file and folder lookups, hashes of texts).
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YString.h"

class YYX_API YMisc {
 public:
  YMisc& operator=(const YMisc&) { return *this; }

  // The text's UrlHashW in 16 or 32 bytes as lower-case hexadecimal, two digits per byte.
  static void CreateHash16(const WCHAR* text, YString& out);
  static void CreateHash32(const WCHAR* text, YString& out);
  // The library's temporary folder + name + "_" + the hash of the program's folder + "_" + the
  // hash of the user name + ".log", both hashed in upper case.
  static void CreateTempLogFilePath(const WCHAR* name, YString& out);
};
