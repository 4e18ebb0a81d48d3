// The Chromium side of the page views: every element is a global of the page (window[guid])
// for as long as its wrapper lives, read through one script that returns a JSON snapshot of it.
// What a page answers is outside input: the snapshot readers take any text. UI thread.
#pragma once

#include <functional>
#include <string>

#include "framework/Json.h"
#include "page/WrapBrowser.h"

class IWebkitScriptManager;

// What the Chromium views need of their browser: a script manager for each document, and the
// browser's zoom ratio in percent.
struct TWebkitBrowserSource {
  std::function<ComPtr<IWebkitScriptManager>()> MakeScriptManager;
  std::function<int()> Zoom;
};
ComPtr<IWrapBrowser> CreateWebkitBrowserWith(TWebkitBrowserSource source);

// The self-calling script that snapshots the element `expression` names under `guid`.
std::u16string MakeElementScript(const std::u16string& expression, const std::u16string& guid,
                                 TWrapBrowserElementCacheOption option);
// The script that snapshots each element of the collection `expression` gives.
std::u16string MakeCollectionScript(const std::u16string& expression, const std::u16string& guid,
                                    TWrapBrowserElementCacheOption option);
// The script of the document snapshot: compatMode, URL, body and documentElement.
std::u16string MakeDocumentScript(const std::u16string& bodyGuid, const std::u16string& rootGuid);
// Text escaped for a script string literal (without the quotes).
std::u16string EscapeScriptLiteral(const std::u16string& text);

// An element built from a snapshot the page gave; null when the snapshot is no object.
ComPtr<IWrapBrowserElement> CreateWebkitElementFromSnapshot(IWebkitScriptManager* scripts, int zoom,
                                                            IJSONObject* snapshot, TWrapBrowserElementCacheOption option);
// The page's answer to an element script: the snapshot object, or
// EWrapBrowserWebkitElementJsError for an "[ERROR]" text and
// EWrapBrowserWebkitElementJsEmptyResultError for anything that is no object.
ComPtr<IJSONObject> ReadElementSnapshot(const std::u16string& answer);
// A snapshot member as the getters read it: the text as a number, × zoom ÷ 100 (skipped at 0
// or 100), toward zero, within the range of int; 0 when missing or unreadable.
int SnapshotSize(IJSONObject* snapshot, const std::u16string& name, int zoom);
// The snapshot's "boundingClientRect", each side rounded to the nearest integer (a half to the
// even one); empty without it.
RECT SnapshotRect(IJSONObject* snapshot);
