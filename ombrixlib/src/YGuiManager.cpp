#include "ombrixlib/YGuiManager.h"

#include <algorithm>
#include <vector>

#include "ombrixlib/YWnd.h"

namespace {

std::vector<YWnd*>* g_chain = nullptr;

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
  g_chain->erase(it);
  return true;
}

bool YGuiManager::AlreadyInChain(YWnd* window) {
  return g_chain && std::find(g_chain->begin(), g_chain->end(), window) != g_chain->end();
}

bool YGuiManager::PreTranslateMessage(MSG* message) {
  // Walks by position and re-reads the chain after each call: a window may join or leave from
  // inside its own PreTranslateMessage, which grows or closes up the array under the walk.
  for (size_t i = 0; g_chain && i < g_chain->size();) {
    YWnd* window = (*g_chain)[i];
    if (window->GetHwnd() && window->PreTranslateMessage(message)) return true;
    if (!g_chain) return false;
    if (i < g_chain->size() && (*g_chain)[i] == window) {
      ++i;
      continue;
    }
    // The chain changed before this entry: continue after the window's place, or at the same
    // position when it left (its successor closed up into it).
    auto it = std::find(g_chain->begin(), g_chain->end(), window);
    if (it != g_chain->end()) i = static_cast<size_t>(it - g_chain->begin()) + 1;
  }
  return false;
}
