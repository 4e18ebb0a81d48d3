// The real windows of the sharing flows: the share dialog and the memo over the curtain, the
// account dialogs, the message boxes of the module's language, the balloon, the error window
// and the before-send notice. UI thread; owned by the plug-in's sharing actions.
#pragma once

#include <memory>

#include "actions/SharingActions.h"

class TOmbrixPassPluginImpl;

std::unique_ptr<ISharingWindows> MakeSharingWindows(TOmbrixPassPluginImpl& plugin);
