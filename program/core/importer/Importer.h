// One source the import wizard can read from: another browser, an earlier version of this
// product, or a bookmark file the user chooses. The wizard asks the questions on the UI thread;
// the reads run on the import task's worker and only read, handing back records; what they
// bring is written to the stores on the UI thread afterwards (ImportJob), because the stores
// and windows belong to that thread. A plain abstract class; one object per source.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BookmarkRecord.h"
#include "HistoryDatabase.h"
#include "platform/base.h"
#include "platform/user.h"

namespace importer {

// The wizard's choices, one flag word; the profile-data bits go to ImportProfileData unchanged.
inline constexpr DWORD kImportBookmarks = 0x003;
inline constexpr DWORD kImportHistory = 0x010;
inline constexpr DWORD kImportExtensions = 0x100;
inline constexpr DWORD kImportLoginData = 0x200;
inline constexpr DWORD kImportCookies = 0x400;
inline constexpr DWORD kImportProfileDataMask = 0x700;

// The bookmark store's permanent folders an import uses.
inline constexpr const char16_t* kFolderRootId = u"{00000000-0000-0000-1000-000000000001}";
inline constexpr const char16_t* kBookmarkBarId = u"{00000000-0000-0000-1000-000000000004}";

class Importer {
 public:
  virtual ~Importer() = default;

  // UI thread.
  virtual std::u16string GetName() = 0;
  // The progress window, the owner of any message box the importer shows.
  virtual void SetOwnerWindow(HWND owner) { owner_ = owner; }
  virtual bool CanImportProfileData() { return false; }
  virtual bool CanImportHistory() { return false; }
  virtual bool IsAvailable() = 0;
  virtual bool NeedsSourceFile() { return false; }

  // The import task's worker.
  virtual std::u16string GetSourcePath() = 0;
  // The source's bookmarks as records, with the folder whose contents belong in the bar; a
  // failed read (a negative result) brings no items at all.
  virtual BookmarkImport ReadBookmarks(const std::u16string& path) = 0;
  // A source in the bookmark store's own file format is merged into the store whole instead
  // (ReadBookmarkDocument then gives its text, checked to be a bookmark document).
  virtual bool MergesBookmarkDocument() { return false; }
  virtual HRESULT ReadBookmarkDocument(const std::u16string& path, std::u16string& document) { return E_NOTIMPL; }
  // The source's history, one row per page; a negative result brings no rows.
  virtual HRESULT ReadHistory(const std::u16string& path, std::vector<HistoryRow>& rows) {
    rows.clear();
    return S_OK;
  }
  // Extensions, login data and cookies (flags masked with kImportProfileDataMask); S_FALSE when
  // the user declined.
  virtual HRESULT ImportProfileData(bool firstRun, DWORD choices, const std::u16string& path) { return E_NOTIMPL; }
  virtual HRESULT FinishImport(bool firstRun, const std::u16string& path) { return S_OK; }

  // How the worker has work done on the UI thread (questions, settings) and waits for it: false
  // when it could not run there. The import task sets it before the first stage; without one
  // the work runs on the calling thread.
  using UiRunner = std::function<bool(const std::function<void()>&)>;
  void SetUiRunner(UiRunner runner) { ui_ = std::move(runner); }
  bool RunOnUi(const std::function<void()>& work) {
    if (ui_) return ui_(work);
    work();
    return true;
  }
  // The import wants the browser restarted once the wizard has closed (the engine takes the
  // copied profile data at its next start).
  bool RestartWanted() const { return restartWanted_; }

 protected:
  HWND owner_ = nullptr;
  bool restartWanted_ = false;

 private:
  UiRunner ui_;
};

}  // namespace importer
