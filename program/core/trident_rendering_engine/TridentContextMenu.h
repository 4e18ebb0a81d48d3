// The context menu of a Trident page: the control's own menu for the clicked kind of object with
// its items enabled by what lies under the pointer, the browser's own items from the XML menu
// files, shown as an owner-drawn menu with the search items' icons, and the chosen command
// carried out (a search, an action with the page's values, a bookmark, or the control's own
// command). Everything lives for one right click. Runs on the thread of the page's control,
// which is the UI thread when the page runs there.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ContextMenuXml.h"
#include "core_library/RefHolder.h"
#include "platform/web_host.h"

// The action texts of the XML items by their command ids (from kFirstContextCommand upward).
using ContextCommandMap = std::map<UINT, std::u16string>;
inline constexpr UINT kFirstContextCommand = 16385;
inline constexpr UINT kLastContextCommand = 32767;

// What the control's items are enabled by: the three target flags, the travel log, and the
// command target's QueryStatus for an OLECMDID (nothing when it did not answer).
struct ContextTargetFlags {
  bool link = true;
  bool imageLoaded = false;
  bool background = false;
};
struct ContextMenuFacts {
  DWORD kind = CONTEXT_MENU_DEFAULT;
  ContextTargetFlags flags;
  bool canGoBack = false;
  bool canGoForward = false;
  bool bookmarksAvailable = true;
  std::u16string selectedText;  // at most its first 255 characters
  // The values the placeholders leave out items for.
  bool hasLink = false;
  bool hasImage = false;
  bool telephoneLink = false;
  std::function<std::optional<bool>(ULONG oleCommand)> commandEnabled;
  // The bytes of a menu file by its name; nothing for a file that is not there.
  std::function<std::optional<std::string>(const std::u16string& fileName)> readMenuFile;
  // A label as the user reads it (translated, "%TEL%" filled).
  std::function<std::u16string(const std::u16string&)> label;
};

// Makes the control's menu of the kind into the page's menu: the control's items enabled or
// greyed, the XML files' items added where they go, items whose page values are absent left
// out, separators tidied and empty submenus disabled. The popups made for XML submenus belong
// to the menu. Answers the command map.
ContextCommandMap BuildPageContextMenu(HMENU menu, const ContextMenuFacts& facts);

// The element at a screen point in the control's page; a frame element after passing through
// more than one document (`*frameCounter` counts them).
ComPtr<IHTMLElement> FindElementAtPoint(IWebBrowser2* browser, int x, int y, int* frameCounter);

// The link of the element (itself, or for a picture the nearest link around it) and its
// picture; each text empty when absent.
struct ContextElementValues {
  std::u16string linkUri, linkTitle, imageUri, imageTitle;
  bool isLink = false;
  bool isImage = false;
};
ContextElementValues ReadContextElement(IHTMLElement* element);

// The add-bookmark dialog ("BookmarkStatusItem.OpenBookmarkDialog", fired at once) for the link
// or picture at the screen point, its title made safe as a file name; for the active tab
// ("tab-id") when there is neither. False without EventService.
bool BookmarkElementAtPoint(IWebBrowser2* browser, int x, int y);

// The control host's context-menu entry: S_OK when the request is handled (shown or
// suppressed), S_FALSE when the control shall show its own menu. `browser` is the page object.
HRESULT ShowPageContextMenu(IUnknown* browser, DWORD kind, POINT point, IUnknown* commandTarget, IDispatch* element);
