// The built-in plug-in "InputHandler": turns the user's keys, extra buttons and wheel chords
// into named actions through the bindings of the settings ("client.ShortcutAction1-<chord>",
// "client.ShortcutAction2-<gesture>"), shows the menu bar for a lone Alt, and is suspended while
// the option dialog, the customize window or a menu is open.
// The object lives on the UI thread (construction, operations, listeners); the hooks run on
// whichever thread retrieves the message. One mutex guards the pending chord, the waiting flag,
// the last key message, the Alt-alone flag and the pointer state; it is never held while an
// action runs, the capture changes or an event is fired. Owns its hooks, its subscriptions and
// the actions it registers.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ChordText.h"
#include "GestureStrokes.h"
#include "GestureTraceWindow.h"
#include "HelperChannel.h"
#include "ServiceParts.h"
#include "ShortcutBindings.h"
#include "TouchPaging.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIInputHandler.h"
#include "platform/com/object.h"
#include "platform/user.h"

namespace input {

// The line a page engine's own input hook would send for a message to one of its windows: "#LU
// x y root" for a left release (the root owner in hexadecimal), "#WH2 x y wParam window" and
// "#HWH2 ..." for the wheels, "#KD" and the chord for a key press; empty for other messages.
// `modifiers` holds the modifier keys down with a key press.
std::u16string PageInputLine(const MSG& message, POINT point, HWND rootOwner, const ChordStep& modifiers);

class InputHandler final : public tw::ComObject<InputHandler, YzIInputHandler, CorePluginPart> {
 public:
  STDMETHODIMP RegisterAction(LPCWSTR chord, LPCWSTR action, INT kind) override;
  STDMETHODIMP UnRegisterAction(LPCWSTR chord, INT kind) override;
  STDMETHODIMP GetBoundChords(LPCWSTR action, INT kindMask, YzIStringArray** chords) override;
  STDMETHODIMP ClearBindings(INT kindMask) override;
  STDMETHODIMP SaveBindings() override;
  STDMETHODIMP ReloadBindings() override;
  STDMETHODIMP Reserved1(INT) override { return S_OK; }
  STDMETHODIMP Reserved2() override { return S_OK; }
  STDMETHODIMP SetInputEnabled(bool enabled) override;

  STDMETHODIMP GetGUID(YzIString** guid) override;

  // The hooks' handlers, public for the tests that feed them messages; any thread.
  void OnKeyMessage(const MSG& message, bool* handled);
  void OnCaptureChanged();
  void OnSetCursor(bool* handled);
  void OnActivateApp(bool active);
  void OnKeyboardHook(WPARAM virtualKey, LPARAM flags, bool* handled);
  void OnAppCommand(const MSG& message, bool* handled);
  void OnImeNotify(const MSG& message);
  // On the UI thread: the IME's open state of the window, told to the other side when it changed.
  void CheckImeStatus(HWND target, bool mainWindow);
  // The engines' IME state applied to the main window.
  HRESULT OnImeStatusEvent(YzIStringDictionary* parameters);

  // Runs the action bound to the chord; true when one was found (and ran, unless chord actions
  // are suppressed). prefix: the text begins a longer chord. Any thread.
  bool RunChord(const std::u16string& chord, bool* prefix);
  bool IsChordBound(const std::u16string& chord) const;
  std::u16string StatusText() const;
  bool IsSuspended() const { return suspendLevel_.load() < 0; }

  // The body of the task "YzInputHandler.IPC", posted whenever a helper sends: every line
  // waiting, handled in order.
  void PollHelperChannel();
  // "Bookmark.Marging" as the settings hold it now, for the cursor hook; on the UI thread only.
  void ReadMergingState();
  HelperChannel* Channel() const { return channel_.get(); }

  // The pointer side: buttons, moves and wheel turns as the mouse hooks see them (screen
  // points), for gestures, button and wheel chords. Any thread.
  // extra: for a relayed touch (0x240), the pointer message it stands for.
  void OnMouseMessage(UINT message, POINT point, HWND window, bool* handled, UINT extra = 0);
  void OnMouseWheel(const MSG& message, bool* handled);
  // The horizontal wheel, handed to touch paging on the UI thread.
  void OnMouseHWheel(const MSG& message);
  TouchPaging* Touch() const { return touch_.get(); }
  // The page area in screen coordinates; empty until the main window was laid out.
  RECT GetPageRect() const;
  // The page area in the main window's client coordinates, as the main window's layout gives it.
  void SetPageRect(const RECT& clientRect);
  // The listener of "XmlWidget.WindowWidgetChanged": the page area follows the main window.
  HRESULT OnWindowWidgetEvent(YzIStringDictionary* parameters);

 private:
  friend ComObject;
  InputHandler();
  ~InputHandler() override;

  void OpenHelperChannel();
  // Hands the helpers' lines to the UI thread as they come, so that nothing polls while they
  // say nothing; the watcher thread ends with the handler.
  void WatchHelperChannel();
  void StopWatchingHelperChannel();
  void SendToHelpers(const std::u16string& line);
  // A window of a process that is neither this one nor a page engine's (the views of plug-ins
  // of their own): the input helper program reports its keys and buttons, so the hooks here pass
  // over them. UI thread.
  bool IsThirdProcessWindow(HWND window);
  // A window of a page engine's process: the page hooks of that process would report its input
  // to the plug-ins, so the hooks here do it in their place.
  bool IsPageWindow(HWND window);
  // Tells the plug-ins of input passed to a page ("YzInputHandler.IPC"), without handling it
  // again here.
  void RelayPageInput(const MSG& message, POINT point);
  void HandleHelperLine(const std::u16string& line);
  void RelayPointerLine(const std::u16string& tag, const std::vector<std::u16string>& fields);
  void InstallHooks();
  void RemoveHooks();
  void SubscribeEvents();
  void Listen(std::initializer_list<LPCWSTR> ids, std::function<HRESULT(const std::u16string&, YzIStringDictionary*)> work);
  void RegisterOwnActions();
  void UnregisterOwnActions();
  void CompleteWheelChords();
  void ToggleMenuBar(int accelerator, bool checked);
  void ShowStatusText(const std::u16string& text);
  void ShowChordStatus(const char16_t* format, const std::u16string& chord);
  // The pending chord back to one empty step and the waiting flags off; with the lock held.
  void ResetPendingLocked();
  ChordStep CurrentModifierStep() const;
  void RefreshModifiers();
  void OnButtonDown(HWND window, POINT point, bool right, bool doubleClick, bool middle, bool* handled);
  void OnButtonUp(HWND window, POINT point, bool right, bool touch, bool* handled);
  void OnTouchStart(POINT point);
  void OnMouseMove(HWND window, POINT point, bool* handled);
  void OnRightButtonDown(HWND window, POINT point, bool* handled);
  void AfterRightButtonUp(bool* handled);
  void StartGesture(POINT point);
  void RecognizeStep(HWND window, POINT point);
  std::vector<POINT> PointsPassedBefore(POINT point);
  std::u16string MatchGesture() const;
  bool FinishGesture();
  void ReplayRightClick(HWND window, POINT point);
  void RunButtonChord(POINT point, bool* handled);
  // The gesture's trail, drawn only for mouse gestures with the trace setting on and only on the
  // main window's thread, which owns the window.
  GestureTraceWindow* Trace();
  bool IsRightButtonHeld() const;
  std::u16string GetActiveEngineId();
  HRESULT OnTabEvent(const std::u16string& id, YzIStringDictionary* parameters);

  mutable std::mutex lock_;
  ShortcutBindings bindings_;
  Chord pending_;
  bool waiting_ = false;
  bool chordActionsSuppressed_ = false;
  bool altAlone_ = false;
  MSG lastKey_{};
  bool lastKeyHandled_ = false;
  std::u16string statusText_;
  bool imeOpen_ = false;
  std::atomic<int> suspendLevel_{0};
  tw::ComRef<EventSubscriptions> subscriptions_;
  // Pointer state.
  int gestureMode_ = 0;  // 1 mouse gesture, 2 touch paging
  bool tracking_ = false;
  bool gestureConsumed_ = false;
  POINT lastPoint_{};
  POINT lastSeenPoint_{};  // the last point of the drag the recogniser was given, recorded or not
  GestureStrokes strokes_;
  RECT pageRect_{};  // client coordinates of the main window
  POINT rightDownPoint_{};
  DWORD rightDownTime_ = 0;
  bool rightDoublePending_ = false;
  std::u16string engineId_;
  ComPtr<GestureTraceWindow> trace_;
  std::unique_ptr<HelperChannel> channel_;
  std::thread watcher_;
  HANDLE stopWatching_ = nullptr;
  std::atomic<bool> twoPointTouch_{false};
  // "Bookmark.Marging" as the UI thread last read it, for the cursor hook of other threads,
  // which may not use the services.
  std::atomic<bool> bookmarksMerging_{false};
  const DWORD uiThread_ = GetCurrentThreadId();  // the main window's  // two fingers on the screen: the pointer side stands aside
  double twoPointStart_ = 0;
  std::unique_ptr<TouchPaging> touch_;
  UINT doubleClickTime_ = 0;
  int doubleClickWidth_ = 0, doubleClickHeight_ = 0;
  std::vector<std::u16string> ownActions_;  // the actions this object registered
  std::map<DWORD, bool> engineProcesses_;   // whether a process is a page engine, as first seen
};

}  // namespace input

IUnknown* CreateInputHandler();
