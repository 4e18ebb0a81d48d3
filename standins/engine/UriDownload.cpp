/*
 * Downloads an address in two halves: a script that the page runs to fetch the bytes and hand them
 * back as Base64 in JSON, and a native half that decodes that answer and puts the file into the
 * command's folder. Both take the size limit from one helper, so the page can refuse before it
 * encodes and the native side checks the decoded size again. The result starts as "interrupted"
 * and changes only when the script names an error, the limit is passed or the file is placed.
 */
#include "UriDownload.h"

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "Downloads.h"
#include "platform/utf16.h"

namespace engine_standin {

namespace {

// Turns the limit from KB into bytes, so 2 gives 2048. Zero or less gives 0, which both users read
// as no limit.
std::int64_t MaxBytes(const engine_protocol::DownloadCommand& command) {
  return command.max_size > 0 ? std::int64_t{command.max_size} * 1024 : 0;
}

std::optional<std::string> DecodeBase64(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const std::size_t value = kAlphabet.find(c);
    // One character outside the alphabet, a line break included, rejects the whole text. An empty
    // text is valid and gives no bytes, so an empty file still completes.
    if (value == std::string::npos) return std::nullopt;
    // For "TWE=" the values are 19, 22 and 4: twelve bits give 'M' with four left over, ten give
    // 'a', and the last two are dropped. Old bits run off the top of the unsigned buffer, and only
    // the low ones are read.
    buffer = (buffer << 6) | unsigned(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(char((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

// The address's last path segment, without its query; "download" when it has none.
std::string NameOf(const std::string& uri) {
  std::string path = uri.substr(0, uri.find_first_of("?#"));
  const std::size_t scheme = path.find("://");
  if (scheme != std::string::npos) path = path.substr(scheme + 3);
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  name = SafeDownloadName(name);
  return name.empty() ? "download" : name;
}

}  // namespace

std::string UriDownloadScript(const engine_protocol::DownloadCommand& command) {
  // Quoted as a JSON string, the address is also a valid script literal, and a quote or backslash
  // in it cannot end the literal early.
  const std::string uri = Json::valueToQuotedString(command.uri.c_str());
  // The bytes become text 0x8000 at a time, because `apply` passes each byte as an argument and
  // engines limit how many a call may take.
  return "(async () => {\n"
         "  try {\n"
         "    const response = await fetch(" + uri + ", {credentials: 'include'});\n"
         "    if (!response.ok) return {error: 'interrupted'};\n"
         "    const bytes = new Uint8Array(await response.arrayBuffer());\n"
         "    const limit = " + std::to_string(MaxBytes(command)) + ";\n"
         "    if (limit > 0 && bytes.length > limit) return {error: 'too-large'};\n"
         "    let text = '';\n"
         "    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));\n"
         "    return {data: btoa(text)};\n"
         "  } catch (e) {\n"
         "    return {error: 'interrupted'};\n"
         "  }\n"
         "})()";
}

engine_protocol::DownloadFinishedPayload FinishUriDownload(const engine_protocol::DownloadCommand& command,
                                                           const std::string& answer) {
  engine_protocol::DownloadFinishedPayload finished;
  finished.tab_id = command.tab_id;
  finished.download_id = command.download_id;
  finished.uri = tw::Utf8ToUtf16(command.uri);
  finished.result = u"interrupted";
  const std::string name = NameOf(command.uri);
  finished.name = tw::Utf8ToUtf16(name);
  Json::Value value;
  std::istringstream in(answer);
  Json::CharReaderBuilder builder;
  std::string errors;
  // Members are looked up by name below, which jsoncpp allows only on an object or null, so other
  // values must leave here.
  if (!Json::parseFromStream(builder, in, &value, &errors) || !value.isObject()) return finished;
  if (value["error"].isString()) {
    finished.result = tw::Utf8ToUtf16(value["error"].asString());
    return finished;
  }
  const std::optional<std::string> bytes = value["data"].isString() ? DecodeBase64(value["data"].asString()) : std::nullopt;
  const std::int64_t limit = MaxBytes(command);
  if (!bytes) return finished;
  if (limit > 0 && std::int64_t(bytes->size()) > limit) {
    finished.result = u"too-large";
    return finished;
  }
  std::error_code error;
  // This overload reports failure instead of throwing. A folder that could not be made shows up
  // below, when the staged file fails to open and the write leaves the stream bad.
  std::filesystem::create_directories(command.path, error);
  // Never over a file already there: the folder is shared by every pending download.
  const std::string staged = (std::filesystem::path(command.path) / (".part-" + command.download_id)).string();
  {
    // The enclosing block closes the stream, and so flushes it, before the file is moved.
    std::ofstream out(staged, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), std::streamsize(bytes->size()));
    if (!out) return finished;
  }
  const std::string placed = MoveIntoFolder(staged, command.path, name);
  if (placed.empty()) return finished;
  finished.result = u"complete";
  finished.path = tw::Utf8ToUtf16(placed);
  return finished;
}

}  // namespace engine_standin
