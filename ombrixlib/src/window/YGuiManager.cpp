#include "ombrixlib/YGuiManager.h"

#include <algorithm>
#include <vector>

#include "ombrixlib/YWnd.h"

namespace {

std::vector<YWnd*>* g_chain = nullptr;

// The walks under way, innermost last (a window's PreTranslateMessage may run a loop of its own
// that walks again): each is the index of the next entry to ask, moved back when an entry before
// it leaves, so that a window leaving from inside the walk makes no other window be skipped.
std::vector<size_t*> g_walks;

class WalkPosition {
 public:
  WalkPosition() { g_walks.push_back(&next); }
  ~WalkPosition() { g_walks.pop_back(); }
  WalkPosition(const WalkPosition&) = delete;
  WalkPosition& operator=(const WalkPosition&) = delete;
  size_t next = 0;
};

}  // namespace

YGuiManager::YGuiManager() { g_chain = new std::vector<YWnd*>; }

YGuiManager::~YGuiManager() {
  delete g_chain;
  g_chain = nullptr;
}

bool YGuiManager::AddPreTransChain(YWnd* window) {
  if (g_chain) g_chain->push_back(window);
  return true;
}

bool YGuiManager::RemovePreTransChain(YWnd* window) {
  if (!g_chain) return false;
  auto it = std::find(g_chain->begin(), g_chain->end(), window);
  if (it == g_chain->end()) return false;
  const size_t index = static_cast<size_t>(it - g_chain->begin());
  g_chain->erase(it);
  for (size_t* next : g_walks)
    if (index < *next) --*next;
  return true;
}

bool YGuiManager::AlreadyInChain(YWnd* window) {
  return g_chain && std::find(g_chain->begin(), g_chain->end(), window) != g_chain->end();
}

bool YGuiManager::PreTranslateMessage(MSG* message) {
  if (!g_chain) return false;
  // The end is read again after each window: windows that join during the walk are asked too.
  WalkPosition walk;
  while (g_chain && walk.next < g_chain->size()) {
    YWnd* window = (*g_chain)[walk.next++];
    if (window->GetHwnd() && window->PreTranslateMessage(message)) return true;
  }
  return false;
}
