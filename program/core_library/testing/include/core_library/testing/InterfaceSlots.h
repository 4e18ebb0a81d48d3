// What the tests of the shared interfaces compare with the declared numbers: the slot of a
// virtual operation in its interface's table, read from the member pointer (the Itanium ABI
// keeps 1 + the byte offset of the slot), and a table of such slots with the interface id.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/com/unknown.h"

namespace core_library::testing {

template <class Member>
std::size_t SlotOf(Member member) {
  static_assert(sizeof(member) == 2 * sizeof(std::uintptr_t));
  std::uintptr_t words[2];
  std::memcpy(words, &member, sizeof words);
  return (words[0] - 1) / sizeof(void*);
}

struct SlotRow {
  const char* operation;
  std::size_t slot;
  std::size_t expected;
};

// One row per operation: SLOT_ROW(YzIFoo, Bar, 3).
#define SLOT_ROW(Interface, Operation, expected) \
  ::core_library::testing::SlotRow { #Operation, ::core_library::testing::SlotOf(&Interface::Operation), expected }

template <class Interface>
void ExpectInterfaceTable(const char (&iid)[37], std::initializer_list<SlotRow> rows) {
  EXPECT_TRUE(__uuidof(Interface) == tw::GuidFromText(iid)) << iid;
  for (const SlotRow& row : rows) EXPECT_EQ(row.expected, row.slot) << row.operation;
}

}  // namespace core_library::testing
