#include "framework/ModuleResources.h"

#include <map>
#include <mutex>

#include "platform/utf16.h"

namespace {

struct NoCase {
  bool operator()(const std::u16string& a, const std::u16string& b) const { return tw::WideCompareNoCase(a, b) < 0; }
};

struct Resources {
  std::mutex lock;
  std::map<std::u16string, std::string_view, NoCase> byName;
};

Resources& TheResources() {
  static Resources resources;
  return resources;
}

}  // namespace

EResNotFound::EResNotFound(const std::u16string& name)
    : std::runtime_error("Resource " + tw::Utf16ToUtf8(name) + " not found") {}

void RegisterModuleResource(std::u16string name, std::string_view bytes) {
  Resources& resources = TheResources();
  std::lock_guard<std::mutex> hold(resources.lock);
  resources.byName[std::move(name)] = bytes;
}

std::optional<std::string_view> FindModuleResource(const std::u16string& name) {
  Resources& resources = TheResources();
  std::lock_guard<std::mutex> hold(resources.lock);
  auto found = resources.byName.find(name);
  if (found == resources.byName.end()) return std::nullopt;
  return found->second;
}
