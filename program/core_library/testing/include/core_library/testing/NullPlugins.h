// Stand-ins for the built-in plug-ins that the areas call across: every operation answers
// E_NOTIMPL, and a test's class overrides what it plays. Test thread only.
#pragma once

#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIDockManager.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/YzIPopupFrameManager.h"
#include "core_library/YzIUserAgentManager.h"
#include "platform/com/object.h"

namespace core_library::testing {

// Gives tests complete implementations of wide plug-in interfaces, so that a fake needs to
// override just the operations its test exercises and any other call fails visibly. Nothing here
// holds state, writes an out-parameter or calls another method. Most of the classes are bare parts
// that name their interface in ComInterface, as FakeServicePart does, and leave the COM object
// template to the test's class; the bookmark base already sits on the uncounted template.
class NullFaviconManager : public YzIFaviconManagerV3 {
 public:
  using ComInterface = YzIFaviconManagerV3;
  // The override keyword ties each signature to the interface: if an operation changes there, the
  // build stops here instead of leaving a method that nobody calls.
  STDMETHODIMP CreateLink(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  // The string pointer is not cleared on failure. An override that succeeds has to store a
  // reference that the caller may release.
  STDMETHODIMP GetLink(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPageFaviconPath(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetFaviconPath(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP RequestFavicon(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP DownloadFavicon(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP HashUri(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
};

// The operations are independent: an added agent is not remembered, so a test that needs add, edit
// and list to agree must override them together over its own storage.
class NullUserAgentManager : public YzIUserAgentManager {
 public:
  using ComInterface = YzIUserAgentManager;
  STDMETHODIMP AddUserAgent(LPCWSTR, LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveUserAgent(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP EditUserAgent(LPCWSTR, LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetUserAgents(YzIArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetUserAgent(LPCWSTR, YzIStringDictionary**) override { return E_NOTIMPL; }
};

// Keeps no docks. Setters and getters fail alike, so a value set here cannot be read back until a
// test overrides both sides.
class NullDockManager : public YzIDockManager {
 public:
  using ComInterface = YzIDockManager;
  STDMETHODIMP AddDock(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveDock(LPCWSTR) override { return E_NOTIMPL; }
  // The answer is the HRESULT itself, as there is no out-parameter. E_NOTIMPL is neither S_OK nor
  // S_FALSE: a caller testing for S_OK takes it as no, but one testing for anything other than
  // S_FALSE takes it as yes. Override it when the answer matters.
  STDMETHODIMP HasDock(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetDockIdByName(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP SetDockVisible(LPCWSTR, UINT) override { return E_NOTIMPL; }
  STDMETHODIMP IsDockVisible(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP SetDockPosition(LPCWSTR, INT) override { return E_NOTIMPL; }
  // The number is left unwritten, so a caller that set its variable to 5 beforehand still has 5
  // after the failed call.
  STDMETHODIMP GetDockPosition(LPCWSTR, INT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetDockSize(LPCWSTR, INT, INT) override { return E_NOTIMPL; }
  STDMETHODIMP GetDockSize(LPCWSTR, INT*, INT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetDockMinSize(LPCWSTR, INT, INT) override { return E_NOTIMPL; }
  STDMETHODIMP GetDockMinSize(LPCWSTR, INT*, INT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetDockResizable(LPCWSTR, bool) override { return E_NOTIMPL; }
  STDMETHODIMP IsDockResizable(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetDocks(INT, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP SetDockIndex(INT, LPCWSTR, INT) override { return E_NOTIMPL; }
  STDMETHODIMP AddDockToolBarItem(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveDockToolBarItem(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
};

// Creates no frames, and the count call fails rather than reporting zero. A test that needs "no
// frames" as a proper answer must override GetFrameCount to write 0 and return S_OK.
class NullPopupFrameManager : public YzIPopupFrameManager {
 public:
  using ComInterface = YzIPopupFrameManager;
  STDMETHODIMP CreateFromTab(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP CreateFromUri(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetFrameCount(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetFrameWindowAt(UINT, HWND*) override { return E_NOTIMPL; }
  STDMETHODIMP GetFrameNoOfWindow(HWND, INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetFrameTab(INT, YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP GetFrameNumbers(YzIArray**) override { return E_NOTIMPL; }
};

// Stores no entries. Failure here differs from an empty history, which a test has to play itself
// by returning success with an empty result.
class NullHistoryManager : public YzIHistoryManager {
 public:
  using ComInterface = YzIHistoryManager;
  STDMETHODIMP Add(YzIStringDictionary*) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveEntry(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Get(LPCWSTR, YzIStringDictionary**) override { return E_NOTIMPL; }
  // FindFirst and FindNext take no cursor argument, so a fake that plays a search has to keep the
  // position in its own members and override both.
  STDMETHODIMP FindFirst(LONGLONG, LONGLONG) override { return E_NOTIMPL; }
  // A loop that runs while this returns S_OK ends before its first pass.
  STDMETHODIMP FindNext(YzIStringDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP Clear() override { return E_NOTIMPL; }
  STDMETHODIMP GetAll(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetUrisInRange(LONGLONG, LONGLONG, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP Query(LPCWSTR, YzIArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetEntries(YzIArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetById(LPCWSTR, YzIStringDictionary**) override { return E_NOTIMPL; }
};

// The yes-or-no operations here carry their answer in the HRESULT, so the default is a failure
// code and not a definite no.
class NullCabinetManager : public YzICabinetManager {
 public:
  using ComInterface = YzICabinetManager;
  STDMETHODIMP IsTopSiteTab(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTabHost(YzITab*, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetTabSiteTitle(YzITab*, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP IsCabinetActive() override { return E_NOTIMPL; }
  STDMETHODIMP IsFrequentPage(LPCWSTR) override { return E_NOTIMPL; }
};

// The bookmark store, counting nothing, as the base of the tests' bookmark fakes.
class NullBookmarkManager : public tw::UncountedComObject<YzIBookmarkManagerV3> {
 public:
  // Changes nothing and fails, so code that ignores the HRESULT goes on as if its edits had been
  // kept.
  STDMETHODIMP Commit() override { return E_NOTIMPL; }
  STDMETHODIMP CreateItem(LPCWSTR, INT, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteItem(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveItem(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP SetProperty(LPCWSTR, LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP MoveItem(LPCWSTR, LPCWSTR, double) override { return E_NOTIMPL; }
  STDMETHODIMP AddLabel(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveLabel(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetItemCount(ULONGLONG*) override { return E_NOTIMPL; }
  // The array pointer stays unset on failure; code walking a tree must check the result before it
  // reads the children.
  STDMETHODIMP GetChildren(LPCWSTR, LPCWSTR, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetStringProperty(LPCWSTR, LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIntProperty(LPCWSTR, LPCWSTR, LONGLONG*) override { return E_NOTIMPL; }
  STDMETHODIMP FindItemsByProperty(LPCWSTR, LPCWSTR, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetAllItems(YzIArray**) override { return E_NOTIMPL; }
  STDMETHODIMP SignUp(LPCWSTR, LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveAccount(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ChangeAccount(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RequestPassword(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetTerms(YzIString**) override { return E_NOTIMPL; }
  // The account and sync operations return at once and start no work, so a test waiting for a
  // later result must produce it itself.
  STDMETHODIMP Login(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP StartSync(INT) override { return E_NOTIMPL; }
  STDMETHODIMP Logout() override { return E_NOTIMPL; }
  STDMETHODIMP GetStatus(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP SyncOmbrixFS(INT) override { return E_NOTIMPL; }
  STDMETHODIMP GetOmbrixFSValue(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP LocateOmbrixFS() override { return E_NOTIMPL; }
  STDMETHODIMP DisconnectOmbrixFS() override { return E_NOTIMPL; }
  STDMETHODIMP ExportJson(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP ImportJson(LPCWSTR) override { return E_NOTIMPL; }
  // Reads no file, so items held by a derived fake stay as they are.
  STDMETHODIMP ReloadFromFile() override { return E_NOTIMPL; }
  STDMETHODIMP ExportItemJson(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetExtraValue(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP SetPropertiesJson(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtraValue(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP SetEnabled(BOOL) override { return E_NOTIMPL; }
  // Takes a BOOL pointer, which is an int on Windows, and not the bool pointer used by other
  // interfaces here; an override declared with bool* does not compile.
  STDMETHODIMP IsEnabled(BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP MergeFile(LPCWSTR) override { return E_NOTIMPL; }

 protected:
  // Protected, so the class serves as a base and cannot be created alone.
  NullBookmarkManager() = default;
  // Also protected: outside code cannot delete a fake through a pointer to this base. The fake's
  // owner ends its life, as references are not counted.
  ~NullBookmarkManager() = default;
};

}  // namespace core_library::testing
