// Web pages moved through the shell. YWebDataObjectAnalyzer reads a name and an address from
// dropped or pasted data (a file, an Internet shortcut or text); YWebDataSourceFactory fills a
// drag source for a page with an Internet shortcut in a temporary folder and the address as
// text. UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YString.h"
#include "platform/com/stream.h"
#include "platform/com/unknown.h"
#include "platform/shell/dragdrop.h"  // DROPFILES

// The host's wrapper of a dropped or pasted OLE data object.
class YIOleDataObject : public IUnknown {
 public:
  // Fills the medium's global handle.
  virtual bool STDMETHODCALLTYPE GetData(UINT format, STGMEDIUM* medium, int index) = 0;
  // A block that the caller frees.
  virtual HGLOBAL STDMETHODCALLTYPE GetGlobalData(UINT format, int index) = 0;
  virtual bool STDMETHODCALLTYPE IsDataAvailable(UINT format, int index) = 0;
};

// The host's drag-source wrapper.
class YIOleDataSource : public IUnknown {
 public:
  // Takes ownership of the block.
  virtual void STDMETHODCALLTYPE CacheGlobalData(UINT format, HGLOBAL block, int index) = 0;
  virtual void STDMETHODCALLTYPE Empty() = 0;
};

class YYX_API YWebDataObjectAnalyzer : public YObject {
 public:
  // Holds one reference of the data object while it lives.
  explicit YWebDataObjectAnalyzer(YIOleDataObject* data);
  ~YWebDataObjectAnalyzer() override;
  YWebDataObjectAnalyzer(const YWebDataObjectAnalyzer&) = delete;
  YWebDataObjectAnalyzer& operator=(const YWebDataObjectAnalyzer&) = delete;

  // The display title of the first file (from a file group descriptor, else a file drop).
  bool GetName(YString& name);
  // The first dropped file's address (an Internet shortcut) or path, else the text.
  bool GetUri(YString& uri);

 protected:
  YString GetInternetShortcutUrl(const WCHAR* path);

 private:
  YIOleDataObject* m_pDataObject;
};

class YYX_API YWebDataSourceFactory : public YObject {
 public:
  YWebDataSourceFactory();
  // The temporary shortcut stays: a drop target may still read it.
  ~YWebDataSourceFactory() override;
  YWebDataSourceFactory(const YWebDataSourceFactory&) = delete;
  YWebDataSourceFactory& operator=(const YWebDataSourceFactory&) = delete;

  void SetUri(const WCHAR* uri);
  void SetTitle(const WCHAR* title);
  // Hands the source the address as UTF-16 and ANSI text and a new temporary shortcut as a file
  // drop; false for an empty address or when the shortcut cannot be written.
  bool CreateDataSource(YIOleDataSource* source);
  // Deletes the temporary shortcuts of every drag of this user and the folder, when nothing
  // else is left in it.
  static void ClearTempShortcutFile();

 protected:
  YString CreateTempShortcutFile(const WCHAR* title, const WCHAR* uri);
  HGLOBAL CreateDropSourceData(const WCHAR* path);
  HGLOBAL CreateUriText(const WCHAR* uri);
  HGLOBAL CreateUriTextW(const WCHAR* uri);
  bool CreateInternetShortcutFile(const WCHAR* path, const WCHAR* uri);
  void DeleteTemp();

 private:
  YString m_strUri;
  YString m_strTitle;
  YString m_strTempFile;
};
