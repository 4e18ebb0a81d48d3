#include "ombrixlib/YFrameSkinManager.h"

YFrameSkinManager::YFrameSkinManager() = default;

YFrameSkinManager::~YFrameSkinManager() = default;

// The task-bar and window-arrangement settings come with the frame itself; until a window joins
// there is nothing to prepare.
void YFrameSkinManager::Initialize() {}

void YFrameSkinManager::Finalize() {}
