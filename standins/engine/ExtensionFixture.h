// The extensions the stand-in reports, from a test's fixture: a JSON file named by
// TARNWICK_ENGINE_EXTENSIONS, {"log": FILE, "extensions": [{"id", "name", "browser-action",
// "homepage-url", "options-url", "context": {"7": "title"}, "colour": "RRGGBB"}]}; each icon is a
// square of its colour at the bar's side. The actions the core asks for are written to the log,
// a line each. Without the variable, or with a file that does not read, there is no fixture.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine_protocol/EngineCommands.h"
#include "engine_protocol/EnginePayloads.h"

namespace engine_standin {

struct ExtensionFixture {
  std::vector<engine_protocol::ExtensionInfo> extensions;
  std::string log;
};

std::optional<ExtensionFixture> ParseExtensionFixture(const std::string& json);
std::optional<ExtensionFixture> LoadExtensionFixture();
// "ExecuteExtensionAction ACTION ID COMMAND", the line the log gets for the command.
std::string ExtensionActionLine(const engine_protocol::ExtensionActionCommand& command);

}  // namespace engine_standin
