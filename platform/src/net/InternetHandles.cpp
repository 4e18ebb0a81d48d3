// The handle table of WinINet's objects, their status callback, and the text helpers the
// handle functions share. Any thread.
#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>

#include "net/InternetHandles.h"
#include "platform/utf16.h"

namespace tw::net {

// --- the handle table ---

namespace {

// The lock guards both the map and the counter. The map's reference keeps an open handle's object
// alive.
struct HandleTable {
  std::mutex lock;
  std::unordered_map<HINTERNET, std::shared_ptr<InternetObject>> objects;
  // Values come from a counter, not from addresses, so a closed handle's value is not soon given
  // to a new object. The first handle is 0xCC0004.
  std::uintptr_t next = 0xCC0000;
};

HandleTable& Table() {
  // Never destroyed, so threads still running at process exit find the table intact.
  static HandleTable* table = new HandleTable;
  return *table;
}

}  // namespace

HINTERNET InsertInternetHandle(std::shared_ptr<InternetObject> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  table.next += 4;
  HINTERNET handle = reinterpret_cast<HINTERNET>(table.next);
  // Set before the object enters the table, so no lookup can find it without its handle.
  object->handle = handle;
  table.objects.emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<InternetObject> LookupInternetHandle(HINTERNET handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.objects.find(handle);
  // The copy of the pointer stays valid after the lock is released, even if the handle is then
  // removed.
  return it == table.objects.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<InternetObject>> RemoveInternetHandleTree(HINTERNET handle) {
  std::vector<std::shared_ptr<InternetObject>> removed;
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // A work list instead of recursion: the handle itself is taken first, and a parent before its
  // children.
  std::vector<HINTERNET> pending{handle};
  while (!pending.empty()) {
    HINTERNET next = pending.back();
    pending.pop_back();
    auto it = table.objects.find(next);
    // A child closed earlier may still be in its parent's list, and is passed over. An unknown
    // handle gives an empty result.
    if (it == table.objects.end()) continue;
    std::shared_ptr<InternetObject> object = it->second;
    table.objects.erase(it);
    {
      // The lock order is table, then object. Calling a table function while holding an object's
      // lock could deadlock.
      std::lock_guard<std::mutex> objectGuard(object->lock);
      pending.insert(pending.end(), object->children.begin(), object->children.end());
    }
    removed.push_back(std::move(object));
  }
  return removed;
}

void NotifyStatus(InternetObject& object, DWORD status, LPVOID information, DWORD length) {
  INTERNET_STATUS_CALLBACK callback;
  DWORD_PTR context;
  {
    std::lock_guard<std::mutex> guard(object.lock);
    callback = object.callback;
    context = object.context;
  }
  // Called outside the lock, since the callback may use functions that take it again.
  if (!callback || callback == INTERNET_INVALID_STATUS_CALLBACK || context == 0) return;
  callback(object.handle, context, status, information, length);
}

std::shared_ptr<InternetObject> LookupKind(HINTERNET handle, HandleKind kind) {
  std::shared_ptr<InternetObject> object = LookupInternetHandle(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (object->kind != kind) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return object;
}

// A child inherits its parent's callback, flags and time-outs.
std::shared_ptr<InternetObject> MakeChild(InternetObject& parent, HandleKind kind, DWORD flags, DWORD_PTR context) {
  auto child = std::make_shared<InternetObject>();
  child->kind = kind;
  {
    std::lock_guard<std::mutex> guard(parent.lock);
    child->callback = parent.callback;
    // Of the parent's flags only INTERNET_FLAG_ASYNC is passed on.
    child->flags = (parent.flags & INTERNET_FLAG_ASYNC) | flags;
    child->timeouts = parent.timeouts;
  }
  child->context = context;
  return child;
}

HINTERNET Register(const std::shared_ptr<InternetObject>& parent, std::shared_ptr<InternetObject> child) {
  child->parent = parent;
  // The child must be in the table and in its parent's list before the callback runs, as the
  // callback may use the handle before the caller has received it.
  HINTERNET handle = InsertInternetHandle(child);
  {
    std::lock_guard<std::mutex> guard(parent->lock);
    parent->children.push_back(handle);
  }
  INTERNET_ASYNC_RESULT created{reinterpret_cast<DWORD_PTR>(handle), ERROR_SUCCESS};
  NotifyStatus(*child, INTERNET_STATUS_HANDLE_CREATED, &created, sizeof created);
  return handle;
}

std::string Narrow(LPCWSTR text) { return text ? Utf16ToUtf8(text) : std::string(); }
std::string Narrow(LPCWSTR text, DWORD length) {
  if (!text) return {};
  if (length == static_cast<DWORD>(-1)) return Utf16ToUtf8(text);
  // Takes exactly `length` characters, so the text needs no terminator.
  return Utf16ToUtf8(std::u16string_view(text, length));
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  // The size test comes first because std::equal would read past a shorter `b`. The casts matter
  // as std::tolower is undefined for negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Parses CRLF-separated "Name: value" lines.
std::vector<std::pair<std::string, std::string>> ParseHeaderLines(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // Splitting at '\n' and trimming the '\r' accepts both line endings.
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    // Only the first colon separates: "Host: a:80" gives "Host" and "a:80".
    const std::size_t colon = line.find(':');
    if (!line.empty() && colon != std::string::npos && colon > 0)
      lines.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    start = end + 1;
  }
  return lines;
}

}  // namespace tw::net
