// Widget definitions kept as fixtures in the tests' data folder. A fixture names its images
// from "{data}", which stands for that folder wherever the checkout is.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "platform/utf16.h"

// The text of the fixture file, with "{data}" replaced; empty when the file cannot be read.
inline std::u16string DataDefinition(const char* fileName) {
  std::ifstream file(std::string(CORE_WIDGET_TEST_DATA "/") + fileName, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  std::string text = bytes.str();
  const std::string placeholder = "{data}";
  for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at))
    text.replace(at, placeholder.size(), CORE_WIDGET_TEST_DATA);
  return tw::Utf8ToUtf16(text);
}
