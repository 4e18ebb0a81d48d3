// The built-in plug-in "UserAgentManager": the user-agent strings a tab can use instead of its
// engine's own. The list comes from "<language>_UserAgent.json" of the user's settings and of
// the installation's language folder (the shipped entries win for the ids both hold), is loaded
// at "Client.Visible" and written back to the user's file after every change. UI thread; owns
// the list, no lock.
#pragma once

#include <string>
#include <vector>

#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIUserAgentManager.h"
#include "platform/com/object.h"

namespace portal_field {

struct UserAgentEntry {
  std::u16string id;  // empty for a separator
  std::u16string name;
  std::u16string userAgent;
  bool embed = false;  // shipped with the program, not offered for editing
};

class UserAgentManager final
    : public tw::ComObject<UserAgentManager, YzIUserAgentManager, CorePluginPart, YzIEventListener> {
 public:
  UserAgentManager();

  STDMETHODIMP AddUserAgent(LPCWSTR name, LPCWSTR userAgent, YzIString** id) override;
  STDMETHODIMP RemoveUserAgent(LPCWSTR id) override;
  STDMETHODIMP EditUserAgent(LPCWSTR id, LPCWSTR name, LPCWSTR userAgent) override;
  STDMETHODIMP GetUserAgents(YzIArray** entries) override;
  STDMETHODIMP GetUserAgent(LPCWSTR id, YzIStringDictionary** entry) override;

  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override;

  // "<language>_UserAgent.json" in the folder of the directory key; empty without the services.
  static std::u16string FilePath(LPCWSTR folderKey);
  HRESULT Load();

 private:
  ~UserAgentManager() override;
  void Save();
  UserAgentEntry* Find(const std::u16string& id);

  std::vector<UserAgentEntry> entries_;
  bool loaded_ = false;
  ComPtr<EventSubscriptions> subscriptions_;
};

}  // namespace portal_field

IUnknown* CreateUserAgentManager();
