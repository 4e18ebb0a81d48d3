/*
 * Connects two client events to two windows, the modal recovery dialog and the lasting bookmark
 * editor. Each event handler only arms its timer, and the tick switches that timer off and opens
 * the window. Registering the events also loads the language table and fills the language objects
 * that both windows are given, so a tick without a table opens nothing. A module-wide flag keeps a
 * second recovery dialog from opening while one is up.
 */
#include "recovery/SalvageExtensionMain.h"

#include "core_library/YzITranslatorService.h"
#include "framework/LanguageTables.h"
#include "framework/ValueWrappers.h"
#include "framework/WindowUtilities.h"
#include "recovery/RecoveryDialog.h"

namespace {

// One recovery dialog for the whole module: a request while one is up is dropped.
bool g_recoveryDialogOpen = false;

}  // namespace

// Both timers start switched off and are armed by the events alone. Their callbacks hold a bare
// this, so they must not fire once the object is gone.
TSalvageExtensionImpl::TSalvageExtensionImpl(YzIServiceCore* serviceCore) : TYzIPluginImpl(serviceCore) {
  FTimer.SetEnabled(false);
  FTimer.SetInterval(1);
  FTimer.SetOnTimer([this](TThreadTimer&) { OpenRecoveryDialog(); });
  FBookmarkEditorTimer.SetEnabled(false);
  FBookmarkEditorTimer.SetInterval(1);
  FBookmarkEditorTimer.SetOnTimer([this](TThreadTimer&) { ShowBookmarkEditor(); });
}

TSalvageExtensionImpl::~TSalvageExtensionImpl() {
  // The editor was given bare pointers to the language objects and the core wrapper, so it goes
  // first, while those still exist.
  FBookmarkEditor.reset();
  FTimer.SetEnabled(false);
  FBookmarkEditorTimer.SetEnabled(false);
}

STDMETHODIMP TSalvageExtensionImpl::GetGUID(YzIString** guid) {
  // The out pointer is cleared even though the call fails, so that a caller never finds a leftover
  // value in it.
  if (guid) *guid = nullptr;
  return E_FAIL;
}

STDMETHODIMP TSalvageExtensionImpl::GetVersion(YzIString** version) {
  if (version) *version = nullptr;
  return E_FAIL;
}

bool TSalvageExtensionImpl::RecoveryDialogOpen() { return g_recoveryDialogOpen; }

void TSalvageExtensionImpl::RegisterClientEvents() {
  TYzIPluginImpl::RegisterClientEvents();
  AddEventHandler(false, u"ClientWidgetFactory.OpenRecoveryManager", Bind(&TSalvageExtensionImpl::OnOpenRecoveryManager),
                  &FOpenRecoveryManagerListener);
  AddEventHandler(false, u"BookmarkEditor.Active", Bind(&TSalvageExtensionImpl::OnBookmarkEditorActive),
                  &FBookmarkEditorActiveListener);
  const auto& wrap = ServiceCoreWrap();
  if (!wrap) return;
  // The module's one table is the Japanese one; the core's translator renders it in the user's
  // language as it loads.
  ComPtr<YzITranslatorService> translatorService;
  wrap->GetTranslatorService(translatorService.Put());
  const ComPtr<IExternalTranslator> translator = CreateV3Translator(translatorService.Get());
  FLang = TRecoveryManLangFactory::GetLang(1041, translator.Get());
  // Without a table the handlers stay registered and still arm the timers, but both ticks return
  // early because FLang is null.
  if (!FLang) return;
  FBookmarkItemLang = TBookmarkItemLangImpl::Make();
  FBookmarkItemLang->Set_BOOKMARK_WORKTRAY(FLang->GetBOOKMARK_WORKTRAY());
  FBookmarkItemLang->Set_BOOKMARK_ALLITEMS(FLang->GetBOOKMARK_ALLITEMS());
  FBookmarkItemLang->Set_BOOKMARK_RIBBON(FLang->GetBOOKMARK_RIBBON());
  FBookmarkItemLang->Set_BOOKMARK_NOLABELS(FLang->GetBOOKMARK_NOLABELS());
  FBookmarkItemLang->Set_BOOKMARK_BOOKMARKBAR(FLang->GetBOOKMARK_BOOKMARKBAR());
  FBookmarkItemLang->Set_BOOKMARK_UNCLASSIFIED(FLang->GetBOOKMARK_UNCLASSIFIED());
  FBookmarkItemLang->Set_BOOKMARK_OMBRIXFOLDER(FLang->GetBOOKMARK_OMBRIXFOLDER());
  FTabItemLang = TTabItemLangImpl::Make();
  FTabItemLang->SetDEFAULT_TAB_TITLE(FLang->GetDEFAULT_TAB_TITLE());
  SetApplicationHandle(wrap.Get());
}

void TSalvageExtensionImpl::UnregisterClientEvents() {
  TYzIPluginImpl::UnregisterClientEvents();
  // A request whose tick is still due must not open a window after the events are unregistered.
  FTimer.SetEnabled(false);
  FBookmarkEditorTimer.SetEnabled(false);
  if (const auto& wrap = ServiceCoreWrap()) {
    if (FOpenRecoveryManagerListener)
      wrap->RemoveEventListener(u"ClientWidgetFactory.OpenRecoveryManager", FOpenRecoveryManagerListener.Get());
    if (FBookmarkEditorActiveListener) wrap->RemoveEventListener(u"BookmarkEditor.Active", FBookmarkEditorActiveListener.Get());
  }
  // Let go only after the removal above, which needs these pointers to name the listeners. They
  // are dropped even when there is no core wrapper.
  FOpenRecoveryManagerListener.Reset();
  FBookmarkEditorActiveListener.Reset();
}

// The editor goes once the client's windows have closed; a later request makes a new one.
void TSalvageExtensionImpl::OnClientClosing(const std::u16string& eventId, YzIEvent* event) {
  TYzIPluginImpl::OnClientClosing(eventId, event);
  const auto& wrap = ServiceCoreWrap();
  if (!wrap) return;
  const auto parameters = wrap->GetEventParameters(event);
  if (parameters && parameters->GetValue(u"timing") == u"after") FBookmarkEditor.reset();
}

void TSalvageExtensionImpl::OnBookmarkEditorActive(const std::u16string&, YzIEvent*) { FBookmarkEditorTimer.SetEnabled(true); }

void TSalvageExtensionImpl::ShowBookmarkEditor() {
  FBookmarkEditorTimer.SetEnabled(false);
  const auto& wrap = ServiceCoreWrap();
  if (!wrap || !FLang) return;
  // Made on the first request and then kept: an editor that exists but is hidden is shown again,
  // not rebuilt.
  if (!FBookmarkEditor)
    FBookmarkEditor = std::make_unique<TBookmarkEditorForm>(wrap.Get(), wrap->GetMainWindowHandle(), FBookmarkItemLang.Get(), FLang);
  if (FBookmarkEditor->Visible()) FBookmarkEditor->BringToFront();
  else FBookmarkEditor->ShowForm();
}

void TSalvageExtensionImpl::OnOpenRecoveryManager(const std::u16string&, YzIEvent* event) {
  const auto& wrap = ServiceCoreWrap();
  if (!wrap) return;
  const auto parameters = wrap->GetEventParameters(event);
  if (!parameters) return;
  // The lambda borrows the local parameters object. That holds because the arguments are read out
  // in full before the call returns, and only the resulting values are stored.
  FRequest.Schedule(ReadRecoveryArguments([&](const char16_t* key) { return parameters->GetValue(key); },
                                          wrap->GetMainWindowHandle()));
  FTimer.SetEnabled(true);
}

void TSalvageExtensionImpl::OpenRecoveryDialog() {
  // Switched off before the dialog runs, since its modal loop keeps dispatching messages and a
  // running 1 ms timer would call this method again and again.
  FTimer.SetEnabled(false);
  // Taken before the other checks, so the request is used up even if nothing can open. An event
  // during an open dialog arms the timer again; that tick comes here with the flag true, gets
  // nothing and returns.
  const auto arguments = FRequest.Take(g_recoveryDialogOpen);
  const auto& wrap = ServiceCoreWrap();
  if (!arguments || !wrap || !FLang) return;
  g_recoveryDialogOpen = true;
  // Clears the flag on every way out, an exception included. It is declared before the dialog and
  // so destroyed after it: the flag stays true until the dialog's own destructor has finished.
  struct Clear {
    ~Clear() { g_recoveryDialogOpen = false; }
  } clear;
  TRecoveryDialog dialog(wrap.Get(), FLang, *arguments, FBookmarkItemLang.Get(), FTabItemLang.Get());
  dialog.Execute();
}
