// The built-in plug-in "BookmarkManagerV3": owns every bookmark, folder and label of the
// profile in a QuorwynBookmarkTree, keeps them in the bookmark files (BookmarkFileStorage) and
// answers YzIBookmarkManagerV3. Changes collect in an open change set that the task
// "YzBookmarkManagerV3.Session" commits and saves 200 ms after the last one; every commit and
// every read of the file fires "BookmarkManagerV3.Update". The account operations and syncs are
// BookmarkAccount's, the mirror into the file organiser's profile BookmarkOmbrixFS's. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "BookmarkFileStorage.h"
#include "QuorwynBookmarkTree.h"
#include "account/BookmarkAccount.h"
#include "mirror/BookmarkOmbrixFS.h"
#include "ServiceParts.h"
#include "core_library/RefHolder.h"
#include "core_library/WeakSelf.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITaskService.h"
#include "platform/com/object.h"

namespace bookmark {

class BookmarkManagerV3 final : public tw::ComObject<BookmarkManagerV3, YzIBookmarkManagerV3, CorePluginPart> {
 public:
  BookmarkManagerV3();

  STDMETHODIMP Commit() override;
  STDMETHODIMP CreateItem(LPCWSTR parentId, INT type, YzIString** id) override;
  STDMETHODIMP DeleteItem(LPCWSTR id) override;
  STDMETHODIMP RemoveItem(LPCWSTR id) override;
  STDMETHODIMP SetProperty(LPCWSTR id, LPCWSTR key, LPCWSTR value) override;
  STDMETHODIMP MoveItem(LPCWSTR id, LPCWSTR newParentId, double position) override;
  STDMETHODIMP AddLabel(LPCWSTR id, LPCWSTR labelId) override;
  STDMETHODIMP RemoveLabel(LPCWSTR id, LPCWSTR labelId) override;
  STDMETHODIMP GetItemCount(ULONGLONG* count) override;
  STDMETHODIMP GetChildren(LPCWSTR id, LPCWSTR key, YzIStringArray** ids) override;
  STDMETHODIMP GetStringProperty(LPCWSTR id, LPCWSTR key, YzIString** value) override;
  STDMETHODIMP GetIntProperty(LPCWSTR id, LPCWSTR key, LONGLONG* value) override;
  STDMETHODIMP FindItemsByProperty(LPCWSTR key, LPCWSTR value, YzIStringArray** ids) override;
  STDMETHODIMP GetAllItems(YzIArray** items) override;
  STDMETHODIMP SignUp(LPCWSTR u, LPCWSTR p, LPCWSTR m) override { return account_->SignUp(u, p, m); }
  STDMETHODIMP RemoveAccount(LPCWSTR u, LPCWSTR p) override { return account_->RemoveAccount(u, p); }
  STDMETHODIMP ChangeAccount(LPCWSTR u, LPCWSTR p, LPCWSTR m, LPCWSTR n) override { return account_->ChangeAccount(u, p, m, n); }
  STDMETHODIMP RequestPassword(LPCWSTR u) override { return account_->RequestPassword(u); }
  STDMETHODIMP GetTerms(YzIString** text) override { return account_->GetTerms(text); }
  STDMETHODIMP Login(LPCWSTR u, LPCWSTR p) override { return account_->Login(u, p); }
  STDMETHODIMP StartSync(INT method) override { return account_->StartSync(method); }
  STDMETHODIMP Logout() override { return account_->Logout(); }
  STDMETHODIMP GetStatus(LPCWSTR key, YzIString** text) override { return account_->GetStatus(key, text); }
  STDMETHODIMP SyncOmbrixFS(INT mode) override { return ombrixFs_->Sync(mode); }
  STDMETHODIMP GetOmbrixFSValue(LPCWSTR key, YzIString** text) override { return ombrixFs_->GetValue(key, text); }
  STDMETHODIMP LocateOmbrixFS() override { return ombrixFs_->Locate(); }
  STDMETHODIMP DisconnectOmbrixFS() override { return ombrixFs_->Disconnect(); }
  STDMETHODIMP ExportJson(YzIString** json) override;
  STDMETHODIMP ImportJson(LPCWSTR json) override;
  STDMETHODIMP ReloadFromFile() override;
  STDMETHODIMP ExportItemJson(LPCWSTR id, YzIString** json) override;
  STDMETHODIMP GetExtraValue(LPCWSTR key, YzIString** json) override;
  STDMETHODIMP SetPropertiesJson(LPCWSTR id, LPCWSTR json) override;
  STDMETHODIMP SetExtraValue(LPCWSTR key, LPCWSTR json) override;
  STDMETHODIMP SetEnabled(BOOL enabled) override;
  STDMETHODIMP IsEnabled(BOOL* enabled) override;
  STDMETHODIMP MergeFile(LPCWSTR path) override;

  STDMETHODIMP GetGUID(YzIString** guid) override;

  // The file side.
  void LoadBookmarkFile();
  void SaveBookmarkFile();
  void OnClientInstall();
  void OnClientFinalize();
  void NotifyUserDataCollapsed();
  void RunSessionTask();

  QuorwynBookmarkTree& Tree() { return *tree_; }
  const BookmarkFileStorage* Storage() const { return storage_.get(); }
  BookmarkAccount& Account() { return *account_; }
  BookmarkOmbrixFS& OmbrixFS() { return *ombrixFs_; }
  bool IsExportPending() const { return exportPending_; }

 private:
  ~BookmarkManagerV3() override;

  void ScheduleSession();
  void PostSession(YzITaskService* tasks);
  void OnTreeNotification(const std::u16string& name);
  void OnFaviconChanged(YzIEvent* event);
  void RegisterFavicons();
  void EnsureStorage();
  std::u16string ReadFirstText(std::initializer_list<const std::u16string*> paths) const;
  // The display name of a permanent or virtual id; empty for any other.
  static std::u16string PermanentName(const std::u16string& id);
  std::vector<std::u16string> VirtualChildren(const std::u16string& id) const;

  std::unique_ptr<QuorwynBookmarkTree> tree_;
  std::unique_ptr<BookmarkFileStorage> storage_;
  bool changeSetOpen_ = false;
  ComPtr<YzITask> sessionTask_;
  ComPtr<YzIDictionary> extra_;
  std::u16string baseText_;
  std::unique_ptr<BookmarkAccount> account_;
  bool firstLoad_ = true;
  bool installMode_ = false;
  bool loaded_ = false;
  bool enabled_ = true;
  bool exportPending_ = false;
  // After the tree and the flag it lends, so that it goes first and its task never outlives them.
  std::unique_ptr<BookmarkOmbrixFS> ombrixFs_;
  WeakSelf<BookmarkManagerV3> self_{this};
};

// The built-in feed folder's upgrade to its second version, run after every load.
void UpgradeFeedFolder(QuorwynBookmarkTree& tree);

}  // namespace bookmark

IUnknown* CreateBookmarkManagerV3();
