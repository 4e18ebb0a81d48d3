// What the legacy client and the per-tab windows ask of the host of the older module interface,
// which makes them and lies above them: its main window and style, the loaded old plug-ins, the
// message pre-translation chain, placeholder browsers and new tabs. UI thread; the host
// outlives everything it hands this view to.
#pragma once

#include <string>

#include "ombrixlib/YIBrowser.h"
#include "ombrixlib/YIClient.h"
#include "platform/user.h"

class BrowserPluginView;

class LegacyHost {
 public:
  virtual HWND MainWindow() const = 0;
  virtual const std::u16string& StyleName() const = 0;
  // The loaded old plug-in of a GUID text with a new reference, or null.
  virtual YIPlugin* FindPlugin(const std::u16string& guid) const = 0;
  virtual int GetPluginCount() const = 0;
  // The index must be below GetPluginCount.
  virtual YIPlugin* GetPlugin(int index) const = 0;
  virtual BrowserPluginView* BrowserPlugins() const = 0;
  // True when a filter of the chain took the message.
  virtual bool PreTranslateMessage(const MSG& message) = 0;
  // A new placeholder old browser with one reference, or null; the argument is not used.
  virtual YIBrowser* CreatePlaceholderBrowser(IUnknown* unused) = 0;
  // Opens a tab for an old-interface navigation unless an old plug-in vetoes it: the new tab's
  // window with one reference, or null. The arguments the host does not use keep their places.
  virtual YIWindow* OpenLegacyTab(const WCHAR* engine, const WCHAR* uri, int active, int newGroup,
                                  const WCHAR* groupId, IUnknown* opener, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR,
                                  UINT_PTR, UINT_PTR, UINT_PTR) = 0;

 protected:
  ~LegacyHost() = default;
};
