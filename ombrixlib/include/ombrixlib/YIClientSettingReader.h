// The host's client-setting reader module, asked of the host by its id, fetched per use and
// released after it. UI thread.
#pragma once

#include "ombrixlib/YIClient.h"

class YIClientSettingReader : public YIPlugin {
 public:
  // The setting as a flag; 5 is the show-icons-in-menus flag.
  virtual bool STDMETHODCALLTYPE GetSetting(int setting) = 0;
  virtual bool STDMETHODCALLTYPE ReservedFlag(int setting) = 0;
  // The setting as a number: asked with 12 for the user's chosen language id; 0 when none is set.
  virtual unsigned short STDMETHODCALLTYPE GetLanguageId(int setting) = 0;
  virtual int STDMETHODCALLTYPE ReservedNumber(int setting) = 0;
  // The setting as a new YyxAlloc text (empty, never null, for a setting without a text).
  virtual void STDMETHODCALLTYPE GetString(int setting, WCHAR** text) = 0;
};
TW_DECLARE_INTERFACE_ID(YIClientSettingReader, "EDA235CD-B35A-4883-B893-9D56DA7C399B")
