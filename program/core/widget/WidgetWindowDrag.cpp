// The widget window's outgoing drag (armed by a left press, started by a move of more than two
// pixels, run by a task that calls DoDragDrop), its drag image and temporary folder, and the
// window's OLE drag-and-drop objects.
#include <cstdlib>

#include "WidgetElementAccess.h"
#include "WidgetWindowDragDrop.h"
#include "XmlWidgetWindow.h"
#include "core_library/DibImage.h"
#include "core_library/FunctionTask.h"
#include "core_library/ShellHelpers.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIGraphicsService.h"
#include "core_library/YzITaskService.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

using namespace widget_access;

namespace {

constexpr INT kText = 273;
constexpr INT kDragText = 301, kDragUri = 302, kDragFileName = 303, kDragObject = 304, kDragTitle = 370;
constexpr INT kDragIconSize = 305, kDragIconSrc = 306, kDragIconOffset = 307, kDragIconSrcRect = 359;
constexpr INT kDragCursor = 319, kDragEffect = 320;
constexpr char16_t kDragTask[] = u"YzXmlWidgetWindow.DoDragDrop";
constexpr size_t kDragTextLength = 16;  // a longer text shows cut, with "..."
// A move of more than this many pixels on either axis from the press starts the drag.
constexpr int kDragThreshold = 2;

struct EffectWord {
  const char16_t* word;
  DWORD bit;
};
// The words of "drag-effect"; "none" has a bit of its own that no drop target takes.
constexpr EffectWord kEffectWords[] = {{u"move", DROPEFFECT_MOVE}, {u"copy", DROPEFFECT_COPY},
                                       {u"link", DROPEFFECT_LINK}, {u"none", 8}};

DWORD AllowedEffects(const std::u16string& effectText) {
  if (effectText.empty()) return DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  DWORD effects = 0;
  for (const EffectWord& w : kEffectWords) {
    if (effectText.find(w.word) != std::u16string::npos) effects |= w.bit;
  }
  return effects;
}

// A text that starts with "no-drop://" in any letter case drags nothing anywhere.
bool DropAllowed(const std::u16string& text) {
  static constexpr char16_t kNoDrop[] = u"no-drop://";
  if (text.size() < 10) return true;
  for (size_t i = 0; i < 10; ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != kNoDrop[i]) return true;
  }
  return false;
}

std::u16string DragDirection(int dx, int dy) {
  if (std::abs(dy) < std::abs(dx)) return dx >= 0 ? u"right" : u"left";
  return dy >= 0 ? u"down" : u"up";
}

// The picture over the rectangle as a nine-grid: corners of `edge` pixels unscaled, edges
// stretched along their side, the centre stretched both ways.
void DrawNineGrid(DibImage& target, const RECT& area, DibImage& picture, int edge) {
  if (!target.graphics || !picture.bitmap) return;
  const int sw = picture.width, sh = picture.height;
  const int sx[4] = {0, edge, sw - edge, sw}, sy[4] = {0, edge, sh - edge, sh};
  const int dx[4] = {area.left, area.left + edge, area.right - edge, area.right};
  const int dy[4] = {area.top, area.top + edge, area.bottom - edge, area.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const Gdiplus::Rect destination(dx[column], dy[row], dx[column + 1] - dx[column], dy[row + 1] - dy[row]);
      if (destination.Width <= 0 || destination.Height <= 0) continue;
      target.graphics->DrawImage(picture.bitmap.get(), destination, sx[column], sy[row], sx[column + 1] - sx[column],
                                 sy[row + 1] - sy[row], Gdiplus::UnitPixel);
    }
  }
}

SIZE SizeOf(YzIXmlElement* element, INT code) {
  SIZE size{0, 0};
  if (element) element->GetSize(code, &size, 0, 0);
  return size;
}

void FireDragDropEvent(POINT start, const char16_t* timing) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"start-x", tw::WideFormat(u"%d", int(start.x)).c_str());
  parameters->SetValue(u"start-y", tw::WideFormat(u"%d", int(start.y)).c_str());
  parameters->SetValue(u"timing", timing);
  events->FireEventNow(u"XmlWidget.DoDragDrop", parameters.Get(), nullptr);
}

}  // namespace

// --- the outgoing drag ---

POINT WidgetWindowDragDrop::Arm(POINT point) {
  const POINT previous = start_;
  start_ = point;
  armed_ = true;
  return previous;
}

HRESULT WidgetWindowDragDrop::FollowPointer(POINT point, WPARAM keys) {
  if (armed_ && !(keys & MK_LBUTTON)) {
    armed_ = false;
    ReleaseCapture();
  }
  if (armed_ && (std::abs(point.x - start_.x) > kDragThreshold || std::abs(point.y - start_.y) > kDragThreshold)) {
    if (StartDrag(point) == E_FAIL) return E_FAIL;
    armed_ = false;
  }
  return S_OK;
}

HRESULT WidgetWindowDragDrop::StartDrag(POINT point) {
  const std::u16string direction = DragDirection(point.x - start_.x, point.y - start_.y);
  dragDataObject_ = WidgetDataObject::Make(static_cast<WidgetDragHost*>(this), nullptr, window_.Presentation().BackBuffer().Width(),
                                           window_.Presentation().BackBuffer().Height(), start_.x, start_.y);
  const ElementChain hits = HitList(window_.Layout(), start_.x, start_.y);
  for (const auto& element : hits) {
    const std::u16string iconSource = StyledText(element.Get(), kDragIconSrc);
    if (iconSource.empty()) continue;
    std::u16string path;
    if (auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService")) {
      ComPtr<YzIString> resolved;
      if (SUCCEEDED(resources->GetResourcePath(iconSource.c_str(), resolved.Put(), 0)) && resolved)
        path = GetStdStringFromInterface(resolved.Get(), u"");
    }
    RECT sourceRect{0, 0, 0, 0};
    element->GetRect(kDragIconSrcRect, &sourceRect, 0, 0, 0, 0);
    SIZE iconSize = SizeOf(element.Get(), kDragIconSize);
    DragImage image;
    BuildDragImage(&image, &sourceRect, &iconSize, path, StyledText(element.Get(), kText));
    const SIZE offset = SizeOf(element.Get(), kDragIconOffset);
    dragDataObject_ = WidgetDataObject::Make(static_cast<WidgetDragHost*>(this), image.bitmap, int(image.size.cx),
                                             int(image.size.cy), int(offset.cx), int(offset.cy));
    break;
  }
  if (!dragDataObject_) return E_OUTOFMEMORY;
  for (const auto& element : hits) {
    YzIXmlElement* e = element.Get();
    const WidgetDragTexts texts{StyledText(e, kDragTitle), StyledText(e, kDragUri), StyledText(e, kDragText),
                                StyledText(e, kDragFileName), StyledText(e, kDragObject)};
    dragDataObject_->SetTexts(texts, direction);
    if (texts.uri.empty() && texts.text.empty() && texts.fileName.empty() && texts.object.empty()) continue;
    dropSource_->SetDragSource(OwnText(e, kId), window_.Name(), StyledText(e, kDragCursor));
    const std::u16string effectText = StyledText(e, kDragEffect);
    auto tasks = ServiceByName<YzITaskService>("TaskService");
    if (!tasks) return E_FAIL;
    tasks->CancelTask(kDragTask);
    ComPtr<XmlWidgetWindow> self(&window_);
    auto task = ComPtr<YzITask>::Adopt(MakeTask([self, effectText] { self->DragDrop().RunDragTask(effectText); }));
    if (task) tasks->PostTask(task.Get(), kDragTask, kYzTaskUiThread);
    // The drag starts where the button went down: the moves that carried the pointer past the
    // threshold may have come as one, far from the press, when the thread was busy.
    NotifyDragSource(e, window_.Name(), window_.Window(), kDragStart, start_.x, start_.y, u"", texts, direction);
    return S_OK;
  }
  return S_FALSE;
}

void WidgetWindowDragDrop::RunDragTask(const std::u16string& effectText) {
  // The drag keeps its data object even when a later drag start replaces the window's.
  ComPtr<WidgetDataObject> data = dragDataObject_;
  if (!data || !dropSource_) return;
  DWORD effects = AllowedEffects(effectText);
  if (!DropAllowed(data->Texts().text)) effects = 0;
  const POINT start = start_;
  FireDragDropEvent(start, u"before");
  DWORD effect = DROPEFFECT_NONE;
  DoDragDrop(data.Get(), dropSource_.Get(), effects, &effect);
  FireDragDropEvent(start, u"after");
  dragDataObject_.Reset();
}

// --- the OLE objects ---

WidgetWindowDragDrop::WidgetWindowDragDrop(XmlWidgetWindow& window)
    : window_(window),
      dropSource_(WidgetDropSource::Make(static_cast<WidgetDragHost*>(this))),
      dropTarget_(WidgetDropTarget::Make(static_cast<WidgetDragHost*>(this))) {}

void WidgetWindowDragDrop::RegisterDropTarget() {
  if (dropTarget_) RegisterDragDrop(window_.Window(), dropTarget_.Get());
}

void WidgetWindowDragDrop::RevokeDropTarget() { RevokeDragDrop(window_.Window()); }

void WidgetWindowDragDrop::ReleaseObjects() {
  dropSource_.Reset();
  dropTarget_.Reset();
  dragDataObject_.Reset();
}
// --- the drag image ---

int WidgetWindowDragDrop::BuildDragImage(DragImage* image, RECT* sourceRect, SIZE* iconSize,
                                    const std::u16string& iconSource, const std::u16string& textIn) {
  std::u16string text = textIn;
  if (text.size() > kDragTextLength) text = text.substr(0, kDragTextLength) + u"...";
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  auto graphics = ServiceByName<YzIGraphicsService>("GraphicsService");
  if (!widgets || !graphics || !image || !sourceRect || !iconSize) return 0;
  UnknownPtr found;
  if (FAILED(widgets->Find(u"MainWindow", found.Put())) || !found) return 0;
  ComPtr<YzIXmlWidgetWindow> main = found.As<YzIXmlWidgetWindow>();
  if (!main) return 0;
  ComPtr<YzIDrawCommandRenderer> measurer;
  main->GetRenderer(measurer.Put());
  HDC screenDc = nullptr;
  if (!measurer) {
    screenDc = CreateCompatibleDC(nullptr);
    HandlePtr dc = HandlePtr::Adopt(YziHandle::CreateDc(screenDc, false, nullptr));
    const RECT one{0, 0, 1, 1};
    graphics->CreateRenderer(dc.Get(), &one, measurer.Put());
  }
  ComPtr<YzIFontObject> font;
  graphics->CreateFont(u"", 0, 0, 0, font.Put());
  RECT extent{0, 0, 0, 0};
  if (measurer && font) measurer->MeasureText(font.Get(), text.c_str(), false, &extent);

  DibImage icon;
  bool haveIcon = false;
  if (iconSource.find(u"chromium://") != std::u16string::npos) {
    if (auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService")) {
      UnknownPtr data;
      if (SUCCEEDED(resources->GetImage(iconSource.c_str(), data.Put())) && data) {
        if (ComPtr<YzIMemory> memory = data.As<YzIMemory>()) {
          icon.LoadMemory(memory.Get());
          haveIcon = icon.image != nullptr;
        }
      }
    }
  } else if (!iconSource.empty()) {
    haveIcon = SUCCEEDED(icon.LoadFileDirect(iconSource.c_str()));
  }
  if (iconSize->cx == 0 && iconSize->cy == 0) *iconSize = SIZE{16, 16};
  if (sourceRect->right - sourceRect->left == 0 || sourceRect->bottom - sourceRect->top == 0)
    *sourceRect = RECT{0, 0, iconSize->cx, iconSize->cy};

  const int width = (extent.right - extent.left) + 8 + iconSize->cx;
  const int height = iconSize->cy + 6;
  DibImage picture;
  picture.Create(width, height);
  HDC dc = picture.dc;
  if (!text.empty()) {
    if (auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService")) {
      ComPtr<YzIString> path;
      if (SUCCEEDED(resources->GetResourcePath(u"skin://widget/common/SelectActive.png", path.Put(), 0)) && path) {
        DibImage background;
        if (SUCCEEDED(background.LoadFileDirect(GetStdStringFromInterface(path.Get(), u"").c_str())))
          DrawNineGrid(picture, RECT{0, 0, width, height}, background, 2);
      }
    }
    HFONT gdiFont = nullptr;
    HandlePtr fontHandle;
    if (font && SUCCEEDED(font->GetFontHandle(fontHandle.Put())) && fontHandle) {
      HANDLE value = nullptr;
      fontHandle->GetValue(&value);
      gdiFont = static_cast<HFONT>(value);
    }
    HGDIOBJ previousFont = gdiFont ? SelectObject(dc, gdiFont) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(1, 1, 1));
    RECT textRect = extent;
    OffsetRect(&textRect, iconSize->cx + 2, 0);
    const int textHeight = textRect.bottom - textRect.top;
    textRect.top = (height - textHeight) / 2;
    textRect.bottom = textRect.top + textHeight;
    DrawTextExW(dc, text.data(), int(text.size()), &textRect, DT_SINGLELINE | DT_NOPREFIX, nullptr);
    if (previousFont) SelectObject(dc, previousFont);
  }
  if (haveIcon && picture.graphics && icon.bitmap) {
    const Gdiplus::Rect target(3, 3, iconSize->cx, iconSize->cy);
    picture.graphics->DrawImage(icon.bitmap.get(), target, sourceRect->left, sourceRect->top,
                                sourceRect->right - sourceRect->left, sourceRect->bottom - sourceRect->top,
                                Gdiplus::UnitPixel);
  }
  image->bitmap = picture.CopyToBitmap();
  image->size = SIZE{width, height};
  if (screenDc) DeleteDC(screenDc);
  return 0;
}

// --- the temporary folder ---

std::u16string WidgetWindowDragDrop::GetTemporaryFolder() {
  if (!ServiceByName<IUnknown>("DirectoryService")) return u"";
  char16_t buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH, buffer);
  if (length == 0 || length > MAX_PATH) return u"";
  std::u16string path(buffer, length);
  const CStringW app = ExpandAppPlaceholders(TranslateText(u"{app}", __FILE__, __LINE__));
  path += std::u16string(app.GetString()) + u"TemporaryFolder";
  path.resize(path.size() + 2);
  PathAddBackslashW(path.data());
  path.resize(tw::WideLength(path.c_str()));
  if (!CreateFolderForPath(path.c_str())) return u"";
  return path;
}
