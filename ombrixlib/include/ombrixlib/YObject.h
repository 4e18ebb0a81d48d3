// YObject: the empty common base of the library's data objects, streams, managers and utility
// classes. It only gives them a virtual destructor; copies copy nothing.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"

class YYX_API YObject {
 public:
  YObject() = default;
  YObject(const YObject&) {}
  YObject& operator=(const YObject&) { return *this; }
  virtual ~YObject();
};
