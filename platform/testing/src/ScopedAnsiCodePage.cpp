/*
 * Switches the ANSI code page for a scope and restores the earlier one; a page that is refused
 * throws.
 */
#include "platform/testing/ScopedAnsiCodePage.h"

#include <stdexcept>

#include "platform/codepage.h"

namespace tw::testing {

ScopedAnsiCodePage::ScopedAnsiCodePage(UINT codePage) : previous_(GetACP()) {
  if (!SetAnsiCodePage(codePage)) throw std::invalid_argument("not an ANSI code page this platform converts");
}

ScopedAnsiCodePage::~ScopedAnsiCodePage() { SetAnsiCodePage(previous_); }

}  // namespace tw::testing
