/*
 * Turns a JSON text into extension records and formats the line logged for an extension command.
 * LoadExtensionFixture reads the whole file and hands its text to ParseExtensionFixture, which
 * also takes text directly and builds each icon through SquareOf. Nothing is kept between calls.
 */
#include "ExtensionFixture.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <json/json.h>

#include "platform/utf16.h"

namespace engine_standin {
namespace {

constexpr int kIconSide = 25;

engine_protocol::Bytes SquareOf(const std::string& colour) {
  // Text with no leading hexadecimal digits reads as 0, a black square. "FF8000" reads as 0xFF8000
  // and gives the bytes 00 80 FF FF for each pixel.
  const unsigned long rgb = std::strtoul(colour.c_str(), nullptr, 16);
  engine_protocol::Bytes pixels;
  pixels.reserve(std::size_t(kIconSide) * kIconSide * 4);
  for (int i = 0; i < kIconSide * kIconSide; ++i) {
    // Blue, green, red, alpha: the bytes of a 32-bit picture's words on this machine.
    pixels.push_back(static_cast<std::uint8_t>(rgb & 0xFF));
    pixels.push_back(static_cast<std::uint8_t>((rgb >> 8) & 0xFF));
    pixels.push_back(static_cast<std::uint8_t>((rgb >> 16) & 0xFF));
    pixels.push_back(static_cast<std::uint8_t>(0xFF));
  }
  return pixels;
}

}  // namespace

std::optional<ExtensionFixture> ParseExtensionFixture(const std::string& json) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(json);
  // The object test comes before the lookup, as jsoncpp refuses a member lookup on an array or a
  // plain value. An empty "extensions" array still makes a fixture, one that reports no
  // extensions.
  if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject() || !root["extensions"].isArray())
    return std::nullopt;
  ExtensionFixture fixture;
  fixture.log = root["log"].asString();
  for (const Json::Value& entry : root["extensions"]) {
    if (!entry.isObject()) continue;
    engine_protocol::ExtensionInfo info;
    info.id = entry["id"].asString();
    info.name = tw::Utf8ToUtf16(entry["name"].asString());
    info.is_browser_action = entry.get("browser-action", true).asBool();
    info.homepage_url = entry["homepage-url"].asString();
    info.options_url = entry["options-url"].asString();
    info.visible = true;
    const Json::Value& context = entry["context"];
    // A missing context reads as null and adds no items. Member names come sorted as text, so "10"
    // is added before "7".
    if (context.isObject())
      for (const std::string& key : context.getMemberNames())
        info.context_items.emplace_back(std::atoi(key.c_str()), tw::Utf8ToUtf16(context[key].asString()));
    info.icon_width = info.icon_height = kIconSide;
    info.icon_pixels = SquareOf(entry.get("colour", "808080").asString());
    fixture.extensions.push_back(std::move(info));
  }
  return fixture;
}

std::optional<ExtensionFixture> LoadExtensionFixture() {
  const char* path = std::getenv("TARNWICK_ENGINE_EXTENSIONS");
  // A variable set to an empty text counts as unset.
  if (!path || !*path) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return ParseExtensionFixture(text.str());
}

std::string ExtensionActionLine(const engine_protocol::ExtensionActionCommand& command) {
  return "ExecuteExtensionAction " + command.action + " " + command.extension_id + " " + std::to_string(command.command_id);
}

}  // namespace engine_standin
