// "readclientsetting.yx": a fixed set of client settings by numeric id for old-interface code
// and OmbrixLib (menu icons, profile mode, a process fact, the style name and the application
// user model id). Nothing is cached: every call reads afresh. UI thread.
#pragma once

#include "modules/LegacyModule.h"
#include "ombrixlib/YIClientSettingReader.h"

class ReadClientSettingModule final : public LegacyModule<ReadClientSettingModule, ModuleInterface<YIClientSettingReader>> {
 public:
  ReadClientSettingModule();

  bool STDMETHODCALLTYPE GetSetting(int setting) override;
  bool STDMETHODCALLTYPE ReservedFlag(int) override { return false; }
  unsigned short STDMETHODCALLTYPE GetLanguageId(int) override { return 0; }
  int STDMETHODCALLTYPE ReservedNumber(int) override { return 0; }
  void STDMETHODCALLTYPE GetString(int setting, WCHAR** text) override;

 private:
  ~ReadClientSettingModule() override = default;
};
