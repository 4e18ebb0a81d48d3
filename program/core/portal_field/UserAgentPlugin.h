// The built-in plug-in "UserAgentPlugin": sets the user agent of a tab ("user-agent-id", which
// the page engines read) on "UserAgentManager.SetUserAgent", fills the user-agent submenu
// "tool-menu-user-agent" of the menus that hold it and shows the same menu for the action
// "UserAgent", and adds, edits and deletes entries through the user-agent dialog. UI thread;
// owns its subscriptions.
#pragma once

#include <functional>

#include "ServiceParts.h"
#include "UserAgentDialog.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIXml.h"
#include "platform/com/object.h"

namespace portal_field {

class UserAgentPlugin final : public tw::ComObject<UserAgentPlugin, CorePluginPart> {
 public:
  static constexpr std::size_t kMaxLabel = 40;

  UserAgentPlugin();
  STDMETHODIMP GetGUID(YzIString** guid) override;

  HRESULT SetUserAgent(YzIStringDictionary* parameters);
  // Replaces the element's children with the menu: the engine's own, the entries, add and edit.
  static HRESULT BuildMenu(YzIXmlElement* menu);
  HRESULT AddUserAgent();
  HRESULT EditUserAgent(YzIStringDictionary* parameters);
  static void ShowUserAgentMenu(YzIStringDictionary* parameters);

  // The dialog as the handlers show it (its mode, and the name and text it opens with and ends
  // with); tests replace it with an answer of their own.
  using DialogRunner = std::function<INT_PTR(bool editing, std::u16string& name, std::u16string& text)>;
  static void SetDialogRunner(DialogRunner runner);

 private:
  ~UserAgentPlugin() override;
  HRESULT OnShowMenu(YzIStringDictionary* parameters);

  bool multiThread_ = false;
  ComPtr<EventSubscriptions> subscriptions_;
};

// The menu label of an entry: its name, else its text, cut to 37 characters and "..." past 40.
std::u16string UserAgentMenuLabel(const std::u16string& name, const std::u16string& userAgent);

}  // namespace portal_field

IUnknown* CreateUserAgentPlugin();
