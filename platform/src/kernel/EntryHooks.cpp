#include "kernel/EntryHooks.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/kernel.h"
#include "platform/kernel/entry_hooks.h"
#include "platform/root.h"

namespace tw::kernel {

namespace {

struct Slot {
  const char* name;    // the entry's name in its system module
  void* publicEntry;   // the platform's own function of that name
  void* unhooked;
  std::atomic<void*> replacement{nullptr};
  void* hookedEntry = nullptr;  // the entry the hook was set through, given back at its removal
};

std::array<Slot, static_cast<std::size_t>(HookableEntry::kCount)>& Slots() {
  static std::array<Slot, static_cast<std::size_t>(HookableEntry::kCount)> slots{{
      {"ExitProcess", reinterpret_cast<void*>(&::ExitProcess), reinterpret_cast<void*>(&ExitProcessUnhooked)},
      {"FatalAppExitW", reinterpret_cast<void*>(&::FatalAppExitW), reinterpret_cast<void*>(&FatalAppExitWUnhooked)},
      {"FatalExit", reinterpret_cast<void*>(&::FatalExit), reinterpret_cast<void*>(&FatalExitUnhooked)},
      {"CreateThread", reinterpret_cast<void*>(&::CreateThread), reinterpret_cast<void*>(&CreateThreadUnhooked)},
      {"DoDragDrop", reinterpret_cast<void*>(&::DoDragDrop), reinterpret_cast<void*>(&DoDragDropUnhooked)},
      {"ExtTextOutW", reinterpret_cast<void*>(&::ExtTextOutW), reinterpret_cast<void*>(&ExtTextOutWUnhooked)},
  }};
  return slots;
}

std::mutex g_hookLock;

// Between tests no hook outlives its test.
void RemoveEveryHook() {
  std::lock_guard<std::mutex> guard(g_hookLock);
  for (Slot& slot : Slots()) slot.replacement = nullptr;
}

// The slot of an entry: the platform's own function, or an export of a system module that
// carries the function's plain name (platform/modules).
Slot* SlotOfEntry(void* entry) {
  if (!entry) return nullptr;
  Dl_info info{};
  const char* name = ::dladdr(entry, &info) && info.dli_saddr == entry ? info.dli_sname : nullptr;
  for (Slot& slot : Slots())
    if (slot.publicEntry == entry || (name && std::strcmp(name, slot.name) == 0)) return &slot;
  return nullptr;
}

}  // namespace

void* CurrentEntry(HookableEntry entry) {
  Slot& slot = Slots()[static_cast<std::size_t>(entry)];
  void* replacement = slot.replacement.load();
  return replacement ? replacement : slot.unhooked;
}

}  // namespace tw::kernel

BOOL tw::SetEntryHook(void** entry, void* replacement) {
  if (!entry || !replacement) return FALSE;
  static std::once_flag registered;
  std::call_once(registered, [] { RegisterPlatformResetHandler(&kernel::RemoveEveryHook); });
  std::lock_guard<std::mutex> guard(kernel::g_hookLock);
  kernel::Slot* slot = kernel::SlotOfEntry(*entry);
  if (!slot || slot->replacement.load()) return FALSE;
  slot->hookedEntry = *entry;
  slot->replacement = replacement;
  *entry = slot->unhooked;
  return TRUE;
}

BOOL tw::RemoveEntryHook(void** entry) {
  if (!entry) return FALSE;
  std::lock_guard<std::mutex> guard(kernel::g_hookLock);
  for (kernel::Slot& slot : kernel::Slots()) {
    if (slot.unhooked != *entry || !slot.replacement.load()) continue;
    slot.replacement = nullptr;
    *entry = slot.hookedEntry;
    return TRUE;
  }
  return FALSE;
}
