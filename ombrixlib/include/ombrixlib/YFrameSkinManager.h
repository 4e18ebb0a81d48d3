// YFrameSkinManager: the skinned non-client frame the library offers a top-level window. One
// instance per process, made and initialised by YyxInit, finalised and deleted by YyxTerminate.
// No window of this system forwards its messages to it. UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"

class YYX_API YFrameSkinManager : public YObject {
 public:
  YFrameSkinManager();
  ~YFrameSkinManager() override;
  YFrameSkinManager(const YFrameSkinManager&) = delete;
  YFrameSkinManager& operator=(const YFrameSkinManager&) = delete;

  virtual void Initialize();
  virtual void Finalize();
};
