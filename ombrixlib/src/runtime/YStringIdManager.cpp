#include "ombrixlib/YStringIdManager.h"

#include <vector>

#include "ombrixlib/YString.h"

namespace {

int g_instances = 0;
std::vector<YString>* g_texts = nullptr;

}  // namespace

YStringIdManager::YStringIdManager() {
  if (g_instances++ == 0) g_texts = new std::vector<YString>;
}

YStringIdManager::~YStringIdManager() {
  if (--g_instances == 0) {
    delete g_texts;
    g_texts = nullptr;
  }
}

int YStringIdManager::StringToId(const WCHAR* text) {
  if (!g_texts) return 0;
  const WCHAR* key = text ? text : u"";
  for (size_t i = 0; i < g_texts->size(); ++i) {
    if ((*g_texts)[i] == key) return int(i + 1);
  }
  g_texts->emplace_back(key);
  return int(g_texts->size());
}

const WCHAR* YStringIdManager::IdToString(int id) {
  if (!g_texts || id <= 0 || size_t(id) > g_texts->size()) return nullptr;
  return (*g_texts)[size_t(id - 1)].c_str();
}
