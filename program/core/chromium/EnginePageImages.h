// The engine's pictures of a page: thumbnails, snapshots and the whole-page capture saved as an
// image. The pixels come through a named block that the engine made; the message carries only
// the sizes, which are checked before anything is allocated or read. Thread: the UI thread.
// Owned by ChromiumEngine; owns the last snapshot image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core_library/DibImage.h"
#include "engine_protocol/EnginePayloads.h"
#include "platform/base.h"

class ChromiumBrowser;
class ChromiumEngine;

class EnginePageImages {
 public:
  explicit EnginePageImages(ChromiumEngine& engine) : engine_(engine) {}
  EnginePageImages(const EnginePageImages&) = delete;
  EnginePageImages& operator=(const EnginePageImages&) = delete;

  void OnThumbnailCreated(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnSnapshotImageCreated(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnTakeCaptureFull(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  void OnSaveAsImage(uint32_t tabId);
  // The save dialog of a capture, with the proposed name; false when the user cancels.
  static bool ChooseCaptureFile(HWND owner, const std::u16string& proposed, std::u16string& path);
  DibImage* SnapshotImage() const { return snapshot_.get(); }

 private:
  // Fires the event with "tab-id" of the browser's tab.
  void FireTabEvent(const char16_t* eventName, ChromiumBrowser* browser);

  ChromiumEngine& engine_;
  std::unique_ptr<DibImage> snapshot_;
};
