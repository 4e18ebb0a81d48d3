// The stand-in's script of messages: one message a line, its name, a blank and its payload as
// a JSON array, turned into the msgpack bytes the engine would send.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ScriptMessage {
  std::string name;
  std::string bytes;
};

// The message of one line; nullopt for a blank line, a line starting with '#' or JSON that
// does not read.
std::optional<ScriptMessage> ParseScriptLine(const std::string& line);
// Every message of the file, in order; empty when it cannot be read.
std::vector<ScriptMessage> ReadScriptFile(const std::string& path);
