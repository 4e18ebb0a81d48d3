// The import wizard: a small modal dialog in which the user picks a source, chooses what to
// take over and may make this browser the default one; the import then runs (ImportJob) while
// the progress window covers the dialog, which afterwards closes or shows the stages that did
// not complete. UI thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ImportJob.h"
#include "ImportProgressWindow.h"
#include "Importer.h"
#include "SkinPictures.h"
#include "platform/atl/dialog.h"

namespace importer {

// The ProgID of the program that opens web pages here: the desktop's default application for
// ".html" (the platform's answer to the shell's QueryCurrentDefault) mapped onto the browsers' ProgIDs ("ChromeHTML", "ChromiumHTM", "FirefoxHTML",
// "Opera.HTML"); another program's desktop id stands as it is and matches no source.
std::u16string ProgIdOfDesktopId(std::u16string_view desktopId);
std::u16string DefaultBrowserProgId();

// Every source of this machine in the wizard's order, the one of the default browser's ProgID
// first; those not found are left out.
std::vector<std::unique_ptr<Importer>> AvailableImporters(const std::u16string& defaultProgId);

class ImporterDialog {
 public:
  static constexpr UINT kFinishMessage = WM_APP + 201;
  enum : int {
    kSourceList = 1000,
    kSourceLabel = 1001,
    kOtherData = 1002,
    kBookmarks = 1003,
    kHistory = 1004,
    kExtensions = 1005,
    kLoginData = 1006,
    kCookies = 1007,
    kDefaultBrowser = 1008,
    kTaskbar = 1009,
    kChooseFile = 1010,
    kFileHint = 1011,
  };

  ImporterDialog(std::vector<std::unique_ptr<Importer>> importers, bool firstRun);
  ~ImporterDialog();

  // Runs modally over the owner; the dialog's result (IDOK, IDCANCEL), or -1 when it could not
  // be made.
  INT_PTR DoModal(HWND owner);
  // The import took over data the engine reads at its start: the browser is to restart.
  bool RestartWanted() const { return outcomes_.restart; }

 private:
  static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void BuildTemplate();
  void OnInitDialog();
  void ApplySelected();
  void SetEnabledRemembering(int id, bool enabled);
  Importer* Selected() const;
  bool VisibleAndChecked(int id) const;
  void ChooseFile();
  void StartImport();
  void Finish();
  void Close();
  void Paint(HDC dc);
  void PaintFirstPage(HDC dc, const RECT& client);
  void PaintResultPage(HDC dc, const RECT& client);
  RECT MainButton() const;
  bool OnResultPage() const { return !outcomes_.AllCompleted(); }
  void OnMouse(UINT message, POINT point);

  std::vector<std::unique_ptr<Importer>> importers_;
  const bool firstRun_;
  bool initialDefault_ = false, initialPinned_ = false;
  std::u16string chosenFile_;
  std::map<int, bool> remembered_;
  bool chooseBookmarks_ = false, chooseHistory_ = false, chooseOther_ = false;
  ImportOutcomes outcomes_;
  bool pressed_ = false;
  bool tracking_ = false;  // a button-down on the main button, until its button-up
  HWND dialog_ = nullptr;
  HWND owner_ = nullptr;
  HFONT boldFont_ = nullptr;
  HBRUSH brush_ = nullptr;
  WTL::CMemDlgTemplate template_;
  SkinPictures pictures_;
  ImportExecuteWindow progress_;
  std::shared_ptr<ImportJob> job_;
};

}  // namespace importer
