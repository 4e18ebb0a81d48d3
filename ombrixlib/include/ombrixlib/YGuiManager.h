// YGuiManager: keeps the pre-translate chain, the windows that see the messages of the host's
// message loop before they are dispatched, in the order they joined. The chain lives from the
// manager's construction (in YyxInit) to its destruction (in YyxTerminate) and does not own
// the windows. UI thread, no lock.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"

class YWnd;
struct MSG;

class YYX_API YGuiManager : public YObject {
 public:
  YGuiManager();
  ~YGuiManager() override;
  YGuiManager(const YGuiManager&) = delete;
  YGuiManager& operator=(const YGuiManager&) { return *this; }

  // Appends without looking for an earlier entry; true.
  bool AddPreTransChain(YWnd* window);
  // Removes the first entry of the window; false when it is not in the chain.
  bool RemovePreTransChain(YWnd* window);
  // Offers the message to the chained windows that have a window, in chain order, until one
  // takes it; windows that join during the walk are asked too. False without a chain.
  bool PreTranslateMessage(MSG* message);

 protected:
  bool AlreadyInChain(YWnd* window);
};
