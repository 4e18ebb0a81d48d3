// The commands the core sends the engine program: one payload type per layout, each a msgpack
// array of its fields in member order (Visit lists them). Texts are bytes already in the
// encoding the command carries (UTF-8, or the ANSI code page for the two fields that use it),
// so the core converts once when it builds a command and the engine reads them back as sent.
// Plain values; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine_protocol {

struct EngineCommand {
  virtual ~EngineCommand() = default;
};

// The simple commands, "GetHwnd" and "GetDownloading".
struct TabCommand : EngineCommand {
  uint32_t tab_id = 0;
  template <class V> void Visit(V& v) { v(tab_id); }
};

// "OpenURL", "SetEncoding", "AddDummyDownload".
struct TabTextCommand : EngineCommand {
  uint32_t tab_id = 0;
  std::string text;
  template <class V> void Visit(V& v) { v(tab_id); v(text); }
};

// "NavigationGoToOffset", "SetZoomFactor".
struct TabIntCommand : EngineCommand {
  uint32_t tab_id = 0;
  int32_t value = 0;
  template <class V> void Visit(V& v) { v(tab_id); v(value); }
};

// "SetScrollOffset", "ScrollBy".
struct TabPointCommand : EngineCommand {
  uint32_t tab_id = 0;
  int32_t x = 0;
  int32_t y = 0;
  template <class V> void Visit(V& v) { v(tab_id); v(x); v(y); }
};

// "Find" (text, forward), "ExecuteJavascript" (script, force_enable_script).
struct TabTextFlagCommand : EngineCommand {
  uint32_t tab_id = 0;
  std::string text;
  bool flag = false;
  template <class V> void Visit(V& v) { v(tab_id); v(text); v(flag); }
};

struct AsyncScriptCommand : EngineCommand {
  uint32_t tab_id = 0;
  std::string script_id;
  std::string script;
  bool force_enable_script = false;
  template <class V> void Visit(V& v) { v(tab_id); v(script_id); v(script); v(force_enable_script); }
};

struct ExtensionActionCommand : EngineCommand {
  uint32_t tab_id = 0;
  std::string action;
  std::string extension_id;
  int32_t command_id = 0;
  int32_t anchor_x = 0;
  int32_t anchor_y = 0;
  template <class V> void Visit(V& v) { v(tab_id); v(action); v(extension_id); v(command_id); v(anchor_x); v(anchor_y); }
};

struct DownloadCommand : EngineCommand {
  uint32_t tab_id = 0;
  std::string download_id;
  std::string uri;
  std::string path;
  int32_t max_size = 0;
  bool remove_history = false;
  bool remove_filesystem = false;
  std::string global_storage_id;
  std::string action_id;
  std::string event_id;
  bool dialog = false;
  template <class V> void Visit(V& v) {
    v(tab_id); v(download_id); v(uri); v(path); v(max_size); v(remove_history); v(remove_filesystem);
    v(global_storage_id); v(action_id); v(event_id); v(dialog);
  }
};

struct NavigationLockCommand : EngineCommand {
  uint32_t tab_id = 0;
  bool locked = false;
  bool absolute = false;
  std::string lock_uri;  // ANSI code page
  template <class V> void Visit(V& v) { v(tab_id); v(locked); v(absolute); v(lock_uri); }
};

struct SecuritySettingsCommand : EngineCommand {
  uint32_t tab_id = 0;
  bool allow_images = false;
  bool allow_javascript = false;
  bool allow_plugins = false;
  bool disable_headline_script = false;
  bool headline_script_only = false;
  template <class V> void Visit(V& v) {
    v(tab_id); v(allow_images); v(allow_javascript); v(allow_plugins); v(disable_headline_script); v(headline_script_only);
  }
};

struct UserAgentCommand : EngineCommand {
  uint32_t tab_id = 0;
  std::string user_agent;  // ANSI code page
  template <class V> void Visit(V& v) { v(tab_id); v(user_agent); }
};

struct NewTabCommand : EngineCommand {
  uint32_t request_id = 0;
  bool reserved_flag = false;
  bool is_private = false;
  std::string ipc_token;
  uint32_t owner_window = 0;
  template <class V> void Visit(V& v) { v(request_id); v(reserved_flag); v(is_private); v(ipc_token); v(owner_window); }
};

// One entry of a restored tab's navigation list: [uri, title].
using HistoryEntry = std::pair<std::string, std::string>;

struct RestoredTabCommand : EngineCommand {
  uint32_t request_id = 0;
  std::vector<HistoryEntry> history;  // oldest first
  int32_t current_index = 0;
  bool reserved_flag = false;
  bool allow_images = false;
  bool allow_javascript = false;
  bool allow_plugins = false;
  std::string user_agent;
  bool is_private = false;
  std::string ipc_token;
  uint32_t owner_window = 0;
  std::string reserved_text;
  int32_t reserved_int = 0;
  bool reserved_flag2 = false;
  template <class V> void Visit(V& v) {
    v(request_id); v(history); v(current_index); v(reserved_flag); v(allow_images); v(allow_javascript);
    v(allow_plugins); v(user_agent); v(is_private); v(ipc_token); v(owner_window); v(reserved_text);
    v(reserved_int); v(reserved_flag2);
  }
};

struct BrowsingDataCommand : EngineCommand {
  bool cookie = false;
  bool cache = false;
  bool downloads = false;
  bool formdata = false;
  bool history = false;
  bool passwords = false;
  bool closed_page = false;
  int32_t reserved_int = 0;
  template <class V> void Visit(V& v) {
    v(cookie); v(cache); v(downloads); v(formdata); v(history); v(passwords); v(closed_page); v(reserved_int);
  }
};

// "InstallUnpackedExtension", "InstallPackedExtension", "ClearExtensionIconCache".
struct PathCommand : EngineCommand {
  std::string path;
  template <class V> void Visit(V& v) { v(path); }
};

// "StatusBarInfo", "ChangeImeStatus".
struct FlagCommand : EngineCommand {
  bool flag = false;
  template <class V> void Visit(V& v) { v(flag); }
};

// "ClientFinalize": the empty array.
struct EmptyCommand : EngineCommand {
  template <class V> void Visit(V&) {}
};

#define ENGINE_PROTOCOL_COMMAND_TYPES(X)                                                                      \
  X(TabCommand) X(TabTextCommand) X(TabIntCommand) X(TabPointCommand) X(TabTextFlagCommand)                  \
  X(AsyncScriptCommand) X(ExtensionActionCommand) X(DownloadCommand) X(NavigationLockCommand)                \
  X(SecuritySettingsCommand) X(UserAgentCommand) X(NewTabCommand) X(RestoredTabCommand) X(BrowsingDataCommand) \
  X(PathCommand) X(FlagCommand) X(EmptyCommand)

// Packs a command as msgpack (the smallest form of every value); reads one back, as the engine
// does, with the rules of ReadEnginePayload (EnginePayloads.h).
#define ENGINE_PROTOCOL_DECLARE_COMMAND(T) \
  std::string Pack(const T& command);      \
  bool Read(const void* data, std::size_t size, T& out);
ENGINE_PROTOCOL_COMMAND_TYPES(ENGINE_PROTOCOL_DECLARE_COMMAND)
#undef ENGINE_PROTOCOL_DECLARE_COMMAND

}  // namespace engine_protocol
