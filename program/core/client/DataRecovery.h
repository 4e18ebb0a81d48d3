// The recovery offer for damaged tab or bookmark data: the dated backups beside each file, the
// question after start-up, the recovery manager's opening and the backup it hands back, stored
// for the next start. Handlers of the main window's factory; UI thread.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core_library/YzIEventService.h"

namespace client {

// The full paths of the tab backups and the bare names of the bookmark backups, each sorted by
// code unit; empty without the folder.
std::vector<std::u16string> ListTabBackups();
std::vector<std::u16string> ListBookmarkBackups();

// "Client.Initialized": offers the recovery manager for the damaged kinds that have backups and
// empties the set.
HRESULT OfferDataRecovery(std::set<std::u16string>& collapsedDataTypes);
// The menu bar's data-recovery command: the manager for every kind with backups.
HRESULT OnDataRecoveryMenuClicked();
// "ClientWidgetFactory.RecoveryUserData": stores the chosen backup and offers to restart.
HRESULT OnRecoveryUserData(YzIEvent* event);
void OpenRecoveryManager(bool recoverTab, bool recoverBookmark);

}  // namespace client
