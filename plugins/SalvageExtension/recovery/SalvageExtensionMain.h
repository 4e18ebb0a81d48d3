// The "RecoveryManager" plug-in: opens the recovery dialog when the core asks for it after a
// damaged session or bookmark file or from the title menu, opens the Bookmark Editor (or brings
// it to the front) on "BookmarkEditor.Active", and owns the language objects the module's
// windows share. The events only store their arguments and arm a 1 ms timer, so that the windows
// open from the message loop once the event's dispatch has returned. The editor lives until the
// client's closing has happened. UI thread.
#pragma once

#include <memory>
#include <string>

#include "framework/PluginImpl.h"
#include "framework/ThreadTimer.h"
#include "model/BookmarkDataUnit.h"
#include "model/TabGroupDataUnit.h"
#include "editor/BookmarkEditorForm.h"
#include "recovery/RecoveryManLang.h"
#include "recovery/RecoveryRequest.h"

class TSalvageExtensionImpl : public TYzIPluginImpl {
 public:
  explicit TSalvageExtensionImpl(YzIServiceCore* serviceCore);
  ~TSalvageExtensionImpl();

  // The plug-in has no version and no GUID of its own: asked, it answers E_FAIL and no text.
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  // Whether a recovery dialog of the module is open now.
  static bool RecoveryDialogOpen();
  // The editor window, once asked for; for the module's tests.
  TBookmarkEditorForm* BookmarkEditor() const { return FBookmarkEditor.get(); }

 protected:
  std::u16string GetVersionText() override { return {}; }
  std::u16string GetGUIDText() override { return {}; }
  void RegisterClientEvents() override;
  void UnregisterClientEvents() override;
  void OnClientClosing(const std::u16string& eventId, YzIEvent* event) override;

 private:
  void OnOpenRecoveryManager(const std::u16string& eventId, YzIEvent* event);
  void OpenRecoveryDialog();
  void OnBookmarkEditorActive(const std::u16string& eventId, YzIEvent* event);
  void ShowBookmarkEditor();

  TRecoveryManLangEx* FLang = nullptr;  // the factory's, never freed here
  ComPtr<IBookmarkItemLang> FBookmarkItemLang;
  ComPtr<ITabItemLang> FTabItemLang;
  TRecoveryRequest FRequest;
  TThreadTimer FTimer;
  ComPtr<YzIEventListener> FOpenRecoveryManagerListener;
  TThreadTimer FBookmarkEditorTimer;
  ComPtr<YzIEventListener> FBookmarkEditorActiveListener;
  std::unique_ptr<TBookmarkEditorForm> FBookmarkEditor;
};
