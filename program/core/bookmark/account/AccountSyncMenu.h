// The account-sync entries of the title menu ("title-menu-sync"): log in or sync now, the last
// sync time or the account error, and the automatic-sync switch; and the account entries of the
// menu bar (log out or log in, new account, edit account). The bookmark store registers the sync
// builder with the client when it starts. UI thread only.
#pragma once

#include "core_library/YzIXml.h"

namespace bookmark {

void BuildAccountSyncMenu(YzIXmlElement* menu);
// Adds nothing without PropertyService, BookmarkManagerV3 or GlobalStorageService.
void BuildAccountMenu(YzIXmlElement* menu);
// Gives the client's title menu the builder above.
void RegisterAccountSyncMenu();

}  // namespace bookmark
