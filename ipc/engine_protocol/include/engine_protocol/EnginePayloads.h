// The messages the engine program sends the core: one payload type per layout, each a msgpack
// array of its fields in member order (Visit lists them), and the reader and packer of every
// type. Kinds by member type: uint32_t a uint, int32_t an int, bool a bool, std::u16string a
// text (UTF-8 on the wire), std::string a narrow text (the bytes as sent), Bytes a byte block,
// std::pair a two-element array, std::vector a list. Plain values; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine_protocol {

using Bytes = std::vector<uint8_t>;

struct EnginePayload {
  virtual ~EnginePayload() = default;
};

// The message as the payload type its name promises; null when it is another type (or none),
// so that a message under a known name with an unexpected body is dropped, not misread.
template <class T>
const T* PayloadAs(const std::shared_ptr<const EnginePayload>& message) {
  return dynamic_cast<const T*>(message.get());
}

struct URLChangedPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::u16string url;
  std::u16string security_status;
  template <class V> void Visit(V& v) { v(tab_id); v(url); v(security_status); }
};

struct SendHeadlineParamsPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::u16string uri;
  std::u16string link_uri;
  template <class V> void Visit(V& v) { v(tab_id); v(uri); v(link_uri); }
};

struct ExecuteJavascriptAsyncResultPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::u16string script_id;
  std::u16string result;
  template <class V> void Visit(V& v) { v(tab_id); v(script_id); v(result); }
};

struct TitleChangedPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::u16string title;
  template <class V> void Visit(V& v) { v(tab_id); v(title); }
};

struct FaviconChangedPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::u16string favicon_uri;
  template <class V> void Visit(V& v) { v(tab_id); v(favicon_uri); }
};

struct AddSearchProviderPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::u16string uri;
  template <class V> void Visit(V& v) { v(tab_id); v(uri); }
};

struct KeywordSearchPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::u16string keyword;
  template <class V> void Visit(V& v) { v(tab_id); v(keyword); }
};

struct StatusMessagePayload : EnginePayload {
  std::u16string text;
  template <class V> void Visit(V& v) { v(text); }
};

struct OpenInPopupPayload : EnginePayload {
  std::u16string uri;
  template <class V> void Visit(V& v) { v(uri); }
};

// "DidStartLoading", "DidStopLoading", "DidCancelLoading", "LoadCompletedMainFrame",
// "ExtensionStateChanged", "SelectedLinks", "SaveAsImage".
struct TabIdPayload : EnginePayload {
  uint32_t tab_id = 0;
  template <class V> void Visit(V& v) { v(tab_id); }
};

struct TabClosedPayload : EnginePayload {
  uint32_t tab_id = 0;
  template <class V> void Visit(V& v) { v(tab_id); }
};

struct RequestContextMenuResourcePayload : EnginePayload {
  uint32_t tab_id = 0;
  template <class V> void Visit(V& v) { v(tab_id); }
};

struct RequestWebsiteSettingsPopupPosPayload : EnginePayload {
  uint32_t tab_id = 0;
  template <class V> void Visit(V& v) { v(tab_id); }
};

struct TabCreatedPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::u16string url;
  uint32_t opener_tab_id = 0;
  std::string ipc_token;
  template <class V> void Visit(V& v) { v(tab_id); v(url); v(opener_tab_id); v(ipc_token); }
};

struct ActiveTabChangedPayload : EnginePayload {
  uint32_t tab_id = 0;
  bool announce_only = false;
  bool suppress = false;
  template <class V> void Visit(V& v) { v(tab_id); v(announce_only); v(suppress); }
};

struct TabReplacedPayload : EnginePayload {
  uint32_t old_tab_id = 0;
  uint32_t new_tab_id = 0;
  std::u16string url;
  std::u16string title;
  template <class V> void Visit(V& v) { v(old_tab_id); v(new_tab_id); v(url); v(title); }
};

struct LoadingStateChangedPayload : EnginePayload {
  uint32_t tab_id = 0;
  bool is_loading = false;
  std::u16string url;
  std::u16string title;
  std::u16string security_status;
  template <class V> void Visit(V& v) { v(tab_id); v(is_loading); v(url); v(title); v(security_status); }
};

struct NavigationEntryCommitedPayload : EnginePayload {
  uint32_t tab_id = 0;
  int32_t commit_type = 0;
  int32_t index = 0;
  std::u16string url;
  std::u16string title;
  template <class V> void Visit(V& v) { v(tab_id); v(commit_type); v(index); v(url); v(title); }
};

struct NavigationEntryChangedPayload : EnginePayload {
  uint32_t tab_id = 0;
  int32_t index = 0;
  std::u16string url;
  std::u16string title;
  template <class V> void Visit(V& v) { v(tab_id); v(index); v(url); v(title); }
};

struct NavigationListPrunedPayload : EnginePayload {
  uint32_t tab_id = 0;
  uint32_t count = 0;
  int32_t start_index = 0;
  template <class V> void Visit(V& v) { v(tab_id); v(count); v(start_index); }
};

struct RSSFeedFoundPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::vector<std::pair<std::u16string, std::u16string>> feeds;  // uri, title
  template <class V> void Visit(V& v) { v(tab_id); v(feeds); }
};

struct AddOpenSearchPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::string ignored_text;
  std::u16string name;
  std::string uri;   // UTF-8
  std::string icon;  // UTF-8
  template <class V> void Visit(V& v) { v(tab_id); v(ignored_text); v(name); v(uri); v(icon); }
};

struct GetTabInfoAckPayload : EnginePayload {
  uint32_t tab_id = 0;
  int32_t zoom_ratio = 0;
  std::string encoding;
  template <class V> void Visit(V& v) { v(tab_id); v(zoom_ratio); v(encoding); }
};

struct ScrollOffsetChangedPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::pair<int32_t, int32_t> scroll_position{0, 0};
  std::pair<int32_t, int32_t> ignored_pair{0, 0};
  std::pair<int32_t, int32_t> content_size{0, 0};
  template <class V> void Visit(V& v) { v(tab_id); v(scroll_position); v(ignored_pair); v(content_size); }
};

struct NewTabAckPayload : EnginePayload {
  uint32_t tab_id = 0;
  uint32_t request_id = 0;
  template <class V> void Visit(V& v) { v(tab_id); v(request_id); }
};

// "LoadThumbnailAck", "ThumbnailCreated", "SnapshotImageCreated", "TakeCaptureFull".
struct TabImagePayload : EnginePayload {
  uint32_t tab_id = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t row_bytes = 0;
  int32_t ignored_int = 0;
  Bytes ignored_pixels;
  int32_t byte_size = 0;
  template <class V> void Visit(V& v) { v(tab_id); v(width); v(height); v(row_bytes); v(ignored_int); v(ignored_pixels); v(byte_size); }
};

struct GetHwndAckPayload : EnginePayload {
  uint32_t hwnd = 0;
  std::string ipc_token;
  template <class V> void Visit(V& v) { v(hwnd); v(ipc_token); }
};


struct ExtensionInfo {
  std::string id;
  std::u16string name;
  bool is_browser_action = false;
  std::string homepage_url;
  std::string options_url;
  int32_t icon_width = 0;
  int32_t icon_height = 0;
  int32_t ignored_int = 0;
  Bytes icon_pixels;
  bool visible = false;
  std::vector<std::pair<int32_t, std::u16string>> context_items;  // command id, title
  template <class V> void Visit(V& v) {
    v(id); v(name); v(is_browser_action); v(homepage_url); v(options_url); v(icon_width); v(icon_height);
    v(ignored_int); v(icon_pixels); v(visible); v(context_items);
  }
};

struct GetExtensionsAckPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::vector<ExtensionInfo> extensions;
  template <class V> void Visit(V& v) { v(tab_id); v(extensions); }
};

struct ExtensionIconUpdatedPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::string extension_id;
  int32_t width = 0;
  int32_t height = 0;
  int32_t ignored_int = 0;
  Bytes pixels;
  template <class V> void Visit(V& v) { v(tab_id); v(extension_id); v(width); v(height); v(ignored_int); v(pixels); }
};

struct ChromiumInfoPayload : EnginePayload {
  std::string user_agent;
  uint32_t hwnd = 0;
  std::string ipc_token;
  template <class V> void Visit(V& v) { v(user_agent); v(hwnd); v(ipc_token); }
};

struct ImeStatusChangedPayload : EnginePayload {
  bool status = false;
  template <class V> void Visit(V& v) { v(status); }
};

struct HoldAndGoPayload : EnginePayload {
  std::u16string uri;
  int32_t mouse_x = 0;
  int32_t mouse_y = 0;
  template <class V> void Visit(V& v) { v(uri); v(mouse_x); v(mouse_y); }
};

struct DidNavigatePayload : EnginePayload {
  uint32_t tab_id = 0;
  int32_t navigation_type = 0;
  template <class V> void Visit(V& v) { v(tab_id); v(navigation_type); }
};

// "ExtensionPackageNavigation": a page's frame is about to load the address of an extension
// description (it ends in ".si"); the core answers true when it installs it instead, and the
// engine then leaves the page where it is.
struct ExtensionPackageNavigationPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::u16string uri;
  template <class V> void Visit(V& v) { v(tab_id); v(uri); }
};

struct NativeOmbrixPrivateAPIPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::vector<std::u16string> arguments;  // the function name, then p1 to p5
  template <class V> void Visit(V& v) { v(tab_id); v(arguments); }
};

// "DownloadFinished": a download the core asked for ("DownloadFromUri") ended. `result` is
// "complete", "interrupted" or "too-large"; `name` the file's name, `path` where it lies (empty
// when nothing was kept).
struct DownloadFinishedPayload : EnginePayload {
  uint32_t tab_id = 0;
  std::string download_id;
  std::u16string result;
  std::u16string name;
  std::u16string uri;
  std::u16string path;
  template <class V> void Visit(V& v) { v(tab_id); v(download_id); v(result); v(name); v(uri); v(path); }
};

// One message of a Notify batch: its name and its own payload bytes.
struct NotifyEntry : EnginePayload {
  std::string name;
  Bytes payload;
  template <class V> void Visit(V& v) { v(name); v(payload); }
};

struct NotifyPayload : EnginePayload {
  std::vector<NotifyEntry> entries;
  template <class V> void Visit(V& v) { v(entries); }
};

#define ENGINE_PROTOCOL_PAYLOAD_TYPES(X)                                                                       \
  X(URLChangedPayload) X(SendHeadlineParamsPayload) X(ExecuteJavascriptAsyncResultPayload)                      \
  X(TitleChangedPayload) X(FaviconChangedPayload) X(AddSearchProviderPayload) X(KeywordSearchPayload)           \
  X(StatusMessagePayload) X(OpenInPopupPayload) X(TabIdPayload) X(TabClosedPayload)                             \
  X(RequestContextMenuResourcePayload) X(RequestWebsiteSettingsPopupPosPayload) X(TabCreatedPayload)            \
  X(ActiveTabChangedPayload) X(TabReplacedPayload) X(LoadingStateChangedPayload)                                \
  X(NavigationEntryCommitedPayload) X(NavigationEntryChangedPayload) X(NavigationListPrunedPayload)             \
  X(RSSFeedFoundPayload) X(AddOpenSearchPayload) X(GetTabInfoAckPayload) X(ScrollOffsetChangedPayload)          \
  X(NewTabAckPayload) X(TabImagePayload) X(GetHwndAckPayload) X(GetExtensionsAckPayload)                        \
  X(ExtensionIconUpdatedPayload) X(ChromiumInfoPayload) X(ImeStatusChangedPayload) X(HoldAndGoPayload)          \
  X(DidNavigatePayload) X(ExtensionPackageNavigationPayload) X(NativeOmbrixPrivateAPIPayload) X(NotifyPayload)   \
  X(DownloadFinishedPayload)

// ReadEnginePayload: reads the first msgpack object of the bytes (padding behind it is never
// looked at) into `out`, which holds its initial values. A short array fills the leading
// fields and leaves the rest; extra elements are ignored. False, never an exception, when the
// bytes hold no complete object or the object does not fit the type (wrong kinds, a uint out
// of range, a pair of other than two elements, a size the bytes cannot hold); `out` may then
// be partly filled and must not be used. Every declared array, map, string and bin size is
// bounded by the payload's size before anything is allocated for it.
// PackEnginePayload: the payload as the engine sends it.
#define ENGINE_PROTOCOL_DECLARE_PAYLOAD(T)                            \
  bool ReadEnginePayload(const void* data, std::size_t size, T& out); \
  std::string PackEnginePayload(const T& payload);
ENGINE_PROTOCOL_PAYLOAD_TYPES(ENGINE_PROTOCOL_DECLARE_PAYLOAD)
#undef ENGINE_PROTOCOL_DECLARE_PAYLOAD

}  // namespace engine_protocol
