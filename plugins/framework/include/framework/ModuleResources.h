// The data a plug-in module carries in itself (its language tables and supported-language list),
// found by name without regard to case. Each module links its own copy of the framework, so the
// table is the module's own. Resources register while the module loads (static objects) and are
// read afterwards from any thread.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A resource the module does not hold.
class EResNotFound : public std::runtime_error {
 public:
  explicit EResNotFound(const std::u16string& name);
};

// `bytes` must outlive the module (a literal or a static array).
void RegisterModuleResource(std::u16string name, std::string_view bytes);
std::optional<std::string_view> FindModuleResource(const std::u16string& name);

// Registers a resource for as long as the module is loaded: `static TModuleResource lang(...)`.
class TModuleResource {
 public:
  TModuleResource(std::u16string name, std::string_view bytes) { RegisterModuleResource(std::move(name), bytes); }
};
