// YGZip: the plug-in object that compresses one file into a gzip file and expands a gzip file
// into a plain file, with zlib. The results are the codes below; the stream forms are not
// supported. A partly written destination stays on disk after a failure. The count is
// interlocked; one thread at a time uses an object.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YStream.h"

// Result codes of YGZip.
enum YGZipResult : int {
  YGZIP_OK = 0,
  YGZIP_NOT_GZ_EXTENSION = 33,
  YGZIP_SOURCE_NOT_FOUND = 48,
  YGZIP_CANNOT_CREATE_DESTINATION = 65,
  YGZIP_CANNOT_OPEN_GZIP_FOR_READING = 66,
  YGZIP_CANNOT_OPEN_GZIP_FOR_WRITING = 67,
  YGZIP_SOURCE_READ_ERROR = 80,
  YGZIP_SHORT_WRITE = 81,
  YGZIP_SOURCE_CLOSE_ERROR = 84,
  YGZIP_DESTINATION_CLOSE_ERROR = 85,
  YGZIP_GZIP_READ_CLOSE_ERROR = 86,
  YGZIP_GZIP_WRITE_CLOSE_ERROR = 87,
  YGZIP_NOT_SUPPORTED = 8192,
  YGZIP_CANNOT_OPEN_SOURCE = 16384,
  // Negative codes are zlib's error numbers for the gzip stream.
};

class YIGZip : public YIPlugin {
 public:
  virtual int STDMETHODCALLTYPE CompressFile2File(const WCHAR* gzipPath, const WCHAR* sourcePath) = 0;
  virtual int STDMETHODCALLTYPE CompressFile2Stream(YIOutputStream* gzip, const WCHAR* sourcePath) = 0;
  virtual int STDMETHODCALLTYPE CompressStream2File(const WCHAR* gzipPath, YIInputStream* source) = 0;
  virtual int STDMETHODCALLTYPE CompressStream2Stream(YIOutputStream* gzip, YIInputStream* source) = 0;
  // A null destination expands into the gzip path without its extension.
  virtual int STDMETHODCALLTYPE ExpandFile2File(const WCHAR* destinationPath, const WCHAR* gzipPath) = 0;
  virtual int STDMETHODCALLTYPE ExpandFile2Stream(YIOutputStream* destination, const WCHAR* gzipPath) = 0;
  virtual int STDMETHODCALLTYPE ExpandStream2File(const WCHAR* destinationPath, YIInputStream* gzip) = 0;
  virtual int STDMETHODCALLTYPE ExpandStream2Stream(YIOutputStream* destination, YIInputStream* gzip) = 0;
};
TW_DECLARE_INTERFACE_ID(YIGZip, "B90CF474-E7FA-44FB-A0AD-328A2A6813A9")

class YYX_API YGZip : public YIGZip {
 public:
  // A new object with one reference.
  static IUnknown* CreateInstance();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argumentError) override;
  bool STDMETHODCALLTYPE InitializePlugin() override;
  bool STDMETHODCALLTYPE FinalizePlugin() override;
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override;
  int STDMETHODCALLTYPE GetPluginVersion() override;
  int STDMETHODCALLTYPE CompressFile2File(const WCHAR* gzipPath, const WCHAR* sourcePath) override;
  int STDMETHODCALLTYPE CompressFile2Stream(YIOutputStream* gzip, const WCHAR* sourcePath) override;
  int STDMETHODCALLTYPE CompressStream2File(const WCHAR* gzipPath, YIInputStream* source) override;
  int STDMETHODCALLTYPE CompressStream2Stream(YIOutputStream* gzip, YIInputStream* source) override;
  int STDMETHODCALLTYPE ExpandFile2File(const WCHAR* destinationPath, const WCHAR* gzipPath) override;
  int STDMETHODCALLTYPE ExpandFile2Stream(YIOutputStream* destination, const WCHAR* gzipPath) override;
  int STDMETHODCALLTYPE ExpandStream2File(const WCHAR* destinationPath, YIInputStream* gzip) override;
  int STDMETHODCALLTYPE ExpandStream2Stream(YIOutputStream* destination, YIInputStream* gzip) override;
  virtual ~YGZip();
  virtual bool STDMETHODCALLTYPE IsEventEnabled(REFGUID event);

  // 0 to 9; other values are ignored.
  void SetCompressLevel(int level);
  // 0 default, 1 filtered, 2 Huffman only, 3 run-length; other values are ignored.
  void SetStrategy(int strategy);
  // Copies the version text into the caller's buffer at *out, which holds at least 6 units.
  void GetVersionString(WCHAR** out);

 protected:
  YGZip();
  // The gzip mode letter of the strategy: 'f', 'h', 'R', or a blank for the default.
  char GetStrategyOption();
  int CompressFileImpl(const WCHAR* gzipPath, const WCHAR* sourcePath);
  int ExpandFileImpl(const WCHAR* destinationPath, const WCHAR* gzipPath);

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
  int m_nCompressLevel;
  int m_nStrategy;
};
