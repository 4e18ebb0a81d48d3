#include "ombrixlib/YGuiManager.h"

#include <algorithm>
#include <vector>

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
