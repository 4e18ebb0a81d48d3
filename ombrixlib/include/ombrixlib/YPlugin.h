// YPlugin: binds one old-interface plug-in, either one built into the host (found by its file
// name through PluginService) or a plug-in module loaded from a path, whose export
// "YPI_CreateInstance" hands out the plug-in object. The result is the plug-in's YIPlugin
// interface. Owns one reference to it and the loaded module. UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YString.h"

// The export of a plug-in module: takes the host object, returns an object that the caller owns
// (or null).
using YPI_CreateInstanceProc = IUnknown* (*)(YIClient* client);

class YYX_API YPlugin : public YObject {
 public:
  YPlugin();
  ~YPlugin() override;
  YPlugin(const YPlugin&) = delete;
  YPlugin& operator=(const YPlugin&) = delete;

  // Unbinds what was bound, then binds the plug-in of the path; true on success.
  virtual bool Load(const WCHAR* path);
  // Releases the plug-in; true only when a module was loaded and is now freed.
  virtual bool Unload();
  // Whether a module is loaded (false for a built-in plug-in).
  virtual bool IsLoaded();
  // The plug-in with a new reference; null when nothing is bound.
  virtual YIPlugin* GetPluginInterface();
  virtual bool InitializePlugin();
  virtual bool FinalizePlugin();
  virtual IUnknown* CreateInstance();

 protected:
  // Asks the loaded module's "YPI_CreateInstance" for the plug-in; true when it is held.
  virtual bool IsPlugin();

 private:
  YIPlugin* m_pPlugin;
  YString m_strPath;
  HMODULE m_hModule;
};
