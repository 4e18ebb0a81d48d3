// Sets the platform's ANSI code page for the current scope and puts the previous one back.
#pragma once

#include "platform/base.h"

namespace tw::testing {

class ScopedAnsiCodePage {
 public:
  explicit ScopedAnsiCodePage(UINT codePage);
  ~ScopedAnsiCodePage();
  ScopedAnsiCodePage(const ScopedAnsiCodePage&) = delete;
  ScopedAnsiCodePage& operator=(const ScopedAnsiCodePage&) = delete;

 private:
  UINT previous_;
};

}  // namespace tw::testing
