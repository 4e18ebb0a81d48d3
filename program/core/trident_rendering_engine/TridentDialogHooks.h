// What the Trident module watches of the dialogs that the WebBrowser control opens on the
// threads of its pages: each thread that runs pages has a CBT hook that reports the windows
// activated there, and the main thread then refuses the control's ActiveX prompt for silent
// pages and brings a stray dialog of a browser thread over the page. Also the test for an open
// download dialog. The hook tables are process-wide under one lock; the rest runs on the main
// thread.
#pragma once

#include <functional>
#include <string>

#include "platform/base.h"

// What the hooks ask of the rest of the program; the module gives the client's, the tab
// manager's and its settings' answers, tests their own. Each is asked on the main thread but
// postToMainThread, which any thread may call.
struct DialogHookSources {
  std::function<HWND()> mainWindow;
  // Whether the page the user is on wants silent pages (its engine's BlockScriptError or
  // BlockAllDialog); false without a page.
  std::function<bool()> silentPages;
  // The window that hosts the active tab's page; null without one.
  std::function<HWND()> pageHostWindow;
  // The texts that tell the ActiveX prompt, in the user's language and in English.
  std::function<std::u16string()> activeXText;
  std::function<std::u16string()> activeXTextEnglish;
  // Queues work for the main thread, not waited for; false when it cannot.
  std::function<bool(std::function<void()>)> postToMainThread;
};

// Set on the main thread before the first hook is installed, and cleared after the last is
// removed; the thread that sets them is the main thread from then on.
void SetDialogHookSources(DialogHookSources sources);
void ClearDialogHookSources();

// A CBT hook for the calling thread, entered under `threadId`, and its end. The main thread's
// is installed by the module; each browser thread installs its own when it starts and removes
// it when it ends.
void InstallThreadHooks(DWORD threadId);
void RemoveThreadHooks(DWORD threadId);

// What the main thread does with one of its own windows activated: the hook of a browser thread
// reads its dialogs there and hands the main thread what it read instead.
void OnWindowActivated(HWND window);

// True while a file-download dialog of the control ("#32770", titled as a download or as one
// that has ended) is open in this process; dialogs of other processes never count.
bool IsIeDownloadDialogOpen();
