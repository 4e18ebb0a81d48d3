// The "Client" plug-in: the host program's start-up interface. Initialize runs the start-up
// sequence (process values, profile and settings, the main window, the built-in plug-ins and
// the client events), Run hands the thread to the legacy host's message loop, Finalize
// announces the end and writes the user settings. One object per Initialize/Finalize cycle,
// kept by the host; UI thread only. Owns the main window's YzIWindow reference.
#pragma once

#include <string>

#include "ServiceParts.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIWindow.h"
#include "platform/com/object.h"

class YzIStringDictionary;
class YzIClientProfile;

namespace client {

class StartupTimer;

class Client final : public tw::ComObject<Client, YzIClient, CorePluginPart> {
 public:
  STDMETHODIMP ExpandProfile(bool force) override;
  STDMETHODIMP Initialize(INT mode) override;
  STDMETHODIMP Run() override;
  STDMETHODIMP Finalize() override;
  STDMETHODIMP GetGUID(YzIString** guid) override;

  // The start-up steps that other parts name.
  HRESULT LoadDefaultSettings();
  bool CreateMainWindow();
  YzIWindow* MainWindow() const { return mainWindow_.Get(); }

 private:
  ~Client() override = default;
  HRESULT InitializeExecute(StartupTimer& timer, YzIPropertyService* properties, YzIClientProfile* profile);
  HRESULT InitializeInstall(StartupTimer& timer, YzIPropertyService* properties, YzIClientProfile* profile);

  ComPtr<YzIWindow> mainWindow_;
};

// Loads the base translation table "base.mp" into the language's table and records the
// product's name in that language.
HRESULT LoadTranslator(const std::u16string& language);
// Makes the UI language current in TranslatorService before the profile is built for it: the
// user's choice ("Language" of [General] in the user settings file, else in "prefs.ini":
// "japanese", "english", "simplified_chinese" or a decimal language id), else with "(auto)" or
// nothing the user's locale (GetUiLanguageId).
void SelectUiLanguage();
// The decimal language id a "Language" value names; empty for "(auto)", nothing or a name it
// does not know.
std::u16string LanguageOfSetting(const std::u16string& value);

}  // namespace client

IUnknown* CreateClient();
