#include "EnginePageImages.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ChromiumEngine.h"
#include "core_library/MessageBoxes.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ShellHelpers.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "platform/commdlg.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace engine_protocol;

namespace {

// Larger pages than this are refused: the engine's sizes decide the allocation.
constexpr int32_t kMaxImageSide = 16384;

enum class ImageSizes { Accepted, TooLarge, Refused };

// The engine's sizes are its own word: a block of another size than the rows it describes would
// read past the block or leave the image half filled.
ImageSizes CheckImageSizes(const TabImagePayload& image) {
  if (image.width <= 0 || image.height <= 0) return ImageSizes::Refused;
  if (image.width > kMaxImageSide || image.height > kMaxImageSide) return ImageSizes::TooLarge;
  const int64_t rowBytes = int64_t(image.width) * 4;
  if (image.row_bytes != rowBytes) return ImageSizes::Refused;
  if (int64_t(image.byte_size) != rowBytes * int64_t(image.height)) return ImageSizes::Refused;
  return ImageSizes::Accepted;
}

std::u16string BlockName(const char16_t* message, uint32_t tabId) {
  return message + tw::Utf8ToUtf16(std::to_string(tabId));
}

// Copies an existing block into the image, never more than either holds. A block that does not
// exist is not made: that would hand the engine's name to whoever comes next.
void CopyPixelBlock(const std::u16string& name, const TabImagePayload& sizes, DibImage& image) {
  if (!image.bits || image.stride <= 0) return;
  HANDLE block = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
  if (!block) return;
  const void* view = MapViewOfFile(block, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(sizes.byte_size));
  if (view) {
    const std::size_t capacity = std::size_t(image.stride) * std::size_t(image.height);
    std::memcpy(image.bits, view, std::min(capacity, static_cast<std::size_t>(sizes.byte_size)));
    UnmapViewOfFile(view);
  }
  CloseHandle(block);
}

}  // namespace

void EnginePageImages::FireTabEvent(const char16_t* eventName, ChromiumBrowser* browser) {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!browser || !manager || FAILED(manager->GetTabController(controller.Put())) || !controller || !events) return;
  ComPtr<YzITab> tab;
  StringPtr id;
  if (FAILED(controller->FindTabByBrowserId(browser->GetText(u"browser-id").c_str(), tab.Put())) || !tab ||
      FAILED(tab->GetId(id.Put()))) {
    return;
  }
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return;
  parameters->SetValue(u"tab-id", GetStdStringFromInterface(id.Get(), u"").c_str());
  events->FireEventNow(eventName, parameters.Get(), nullptr);
}

void EnginePageImages::OnThumbnailCreated(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* sizes = PayloadAs<TabImagePayload>(message);
  if (!sizes) return;
  ComPtr<ChromiumBrowser> browser = engine_.FindBoundBrowser(sizes->tab_id);
  if (!browser) return;
  if (CheckImageSizes(*sizes) == ImageSizes::Accepted) {
    const TabImagePayload& image = *sizes;
    browser->Images().OnThumbnailCreated(sizes->width, sizes->height, sizes->row_bytes, [&image](DibImage& thumbnail) {
      CopyPixelBlock(BlockName(u"ThumbnailCreated", image.tab_id), image, thumbnail);
    });
  }
  FireTabEvent(u"ChromiumEngine.ThumbnailCreated", browser.Get());
}

void EnginePageImages::OnSnapshotImageCreated(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* sizes = PayloadAs<TabImagePayload>(message);
  if (!sizes) return;
  ComPtr<ChromiumBrowser> browser = engine_.FindBoundBrowser(sizes->tab_id);
  if (!browser) return;
  if (CheckImageSizes(*sizes) == ImageSizes::Accepted) {
    if (snapshot_ && (snapshot_->width != sizes->width || snapshot_->height != sizes->height)) snapshot_.reset();
    if (!snapshot_) {
      snapshot_ = std::make_unique<DibImage>();
      snapshot_->Create(sizes->width, sizes->height);
    }
    if (snapshot_->stride == sizes->row_bytes) {
      CopyPixelBlock(BlockName(u"SnapshotImageCreated", sizes->tab_id), *sizes, *snapshot_);
    }
    browser->Images().StoreSnapshotImage(*snapshot_);
  }
  FireTabEvent(u"ChromiumEngine.SnapshotImageCreated", browser.Get());
}

void EnginePageImages::OnSaveAsImage(uint32_t tabId) {
  ComPtr<ChromiumBrowser> browser = engine_.Browsers().FindByTabId(tabId);
  engine_.Commands().SendSimpleCommand(browser.Get(), "TakeCaptureFull");
}

void EnginePageImages::OnTakeCaptureFull(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* sizes = PayloadAs<TabImagePayload>(message);
  if (!sizes) return;
  ComPtr<ChromiumBrowser> browser = engine_.FindBoundBrowser(sizes->tab_id);
  if (!browser) return;
  switch (CheckImageSizes(*sizes)) {
    case ImageSizes::Refused:
      return;
    case ImageSizes::TooLarge:
      ShowMessageBox(TranslateText(u"ページが大きすぎるため、画像として保存できません。", "ChromiumEngine", 0), MB_OK | MB_ICONWARNING,
                     0, nullptr, 0, nullptr);
      return;
    case ImageSizes::Accepted:
      break;
  }
  DibImage capture;
  capture.Create(sizes->width, sizes->height);
  if (!capture.bits) return;
  CopyPixelBlock(BlockName(u"TakeCaptureFull", sizes->tab_id), *sizes, capture);

  const CStringW proposed = MakeValidFileName((browser->GetText(u"title") + u".png").c_str());
  EngineProcess* process = engine_.ProcessHost().Process();
  HWND owner = process ? process->PeekEngineWindow(engine_.ProcessHost().GetIpcTokenOf(browser.Get())) : nullptr;
  std::u16string path;
  if (!ChooseCaptureFile(owner, std::u16string(proposed.GetString()), path)) return;
  std::u16string extension;
  if (auto dot = path.rfind(u'.'); dot != std::u16string::npos) extension = path.substr(dot);
  for (char16_t& c : extension) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  capture.SaveFile(path.c_str(), extension == u".png" ? u"image/png" : u"image/jpeg", 0, 0);
  engine_.Commands().AddDummyDownload(browser.Get(), path);
}

bool EnginePageImages::ChooseCaptureFile(HWND owner, const std::u16string& proposed, std::u16string& path) {
  static constexpr char16_t kFilter[] = u"PNG (*.png)\0*.png\0JPEG(*.jpg;*.jpeg)\0*.jpg\0";
  std::vector<char16_t> file(MAX_PATH, u'\0');
  std::copy_n(proposed.begin(), std::min<std::size_t>(proposed.size(), MAX_PATH - 1), file.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = kFilter;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrDefExt = u"png";
  dialog.Flags = OFN_HIDEREADONLY | OFN_CREATEPROMPT;
  if (!GetSaveFileNameW(&dialog)) return false;
  path = file.data();
  return true;
}
