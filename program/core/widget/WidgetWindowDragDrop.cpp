// The widget window's drag stages as named events of its elements: the drag objects report
// each stage with a drag code; the dragged element, or the elements under the drag, fire the
// events their drag attributes name, and the elements under the pointer choose the drop effect
// through the answers of their "onDragFeedback" listeners.
#include <algorithm>

#include "WidgetWindowDragDrop.h"

#include "WidgetElementAccess.h"
#include "XmlWidgetWindow.h"
#include "core_library/ValueObjects.h"

using namespace widget_access;

namespace {

struct DragRow {
  UINT code;
  INT attribute;
  const char16_t* type;
};
constexpr DragRow kDragRows[] = {
    {kDragStart, 544, u"dragstart"}, {kDragEnd, 545, u"dragend"},   {kDragEnter, 546, u"dragenter"},
    {kDragLeave, 547, u"dragleave"}, {kDragOver, 548, u"dragover"}, {kDrop, 543, u"drop"},
    {kDragMove, 549, u"dragmove"},
};
constexpr INT kOnDragEvent = 517;
constexpr INT kOnDragFeedback = 550;
// The attributes that make an element take drag events under the pointer ("onDragStart",
// "onDragEnd" and "onDragFeedback" alone do not).
constexpr INT kDragChainAttributes[] = {kOnDragEvent, 548, 546, 547, 543, 549};
constexpr char16_t kAuto[] = u"auto";

struct EffectWord {
  const char16_t* word;
  DWORD bit;
};
constexpr EffectWord kCursorWords[] = {
    {u"copy", DROPEFFECT_COPY}, {u"move", DROPEFFECT_MOVE}, {u"link", DROPEFFECT_LINK}, {u"scroll", DROPEFFECT_SCROLL}};

void SetPayload(YzIStringDictionary* parameters, const WidgetDragTexts& texts) {
  parameters->SetValue(u"drag-title", texts.title.c_str());
  parameters->SetValue(u"drag-uri", texts.uri.c_str());
  parameters->SetValue(u"drag-text", texts.text.c_str());
  parameters->SetValue(u"drag-filename", texts.fileName.c_str());
  parameters->SetValue(u"drag-object", texts.object.c_str());
}

using ElementChain = std::vector<ComPtr<YzIXmlElement>>;

bool InChain(const ElementChain& chain, YzIXmlElement* element) {
  return std::any_of(chain.begin(), chain.end(), [&](const auto& e) { return e.Get() == element; });
}

}  // namespace

bool WidgetWindowDragDrop::NotifyDragSource(YzIXmlElement* element, const std::u16string& windowName, HWND window,
                                       UINT code, int x, int y, const std::u16string& sourceId,
                                       const WidgetDragTexts& texts, const std::u16string& direction) {
  const auto row = std::find_if(std::begin(kDragRows), std::end(kDragRows), [&](const DragRow& r) { return r.code == code; });
  if (row == std::end(kDragRows) || !element) return false;
  const std::u16string specific = StyledText(element, row->attribute);
  const std::u16string general = StyledText(element, kOnDragEvent);
  if (specific.empty() && general.empty()) return false;
  const bool fires = (!specific.empty() && specific != kAuto) || (!general.empty() && general != kAuto);
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (fires && events && parameters) {
    WidgetWindowInput::FillPointerParams(parameters.Get(), row->type, OwnText(element, kId), windowName, window, x, y);
    parameters->SetValue(u"src-id", sourceId.c_str());
    parameters->SetValue(u"src-winonw-id", window_.Name().c_str());  // the key is spelled so
    SetPayload(parameters.Get(), texts);
    parameters->SetValue(u"drag-direction", direction.c_str());
    // Both events share the one dictionary.
    for (const std::u16string& handler : {specific, general}) {
      if (!handler.empty() && handler != kAuto)
        events->FireEvent(handler.c_str(), u"XmlWidgetWindow", parameters.Get(), true, false, nullptr);
    }
  }
  // A drag-over alone never redraws: it comes at every move.
  return code != kDragOver;
}

void WidgetWindowDragDrop::NotifyDropTarget(HWND window, UINT code, int, int x, int y, const WidgetDragTexts& texts,
                                       const std::u16string& direction) {
  // The listeners may change the layout; the window and its elements stay for the report.
  ComPtr<XmlWidgetWindow> self(&window_);
  const ElementChain chain = CollectChain(HitList(window_.Layout(), x, y), kDragChainAttributes);
  ElementChain leaving, entering;
  for (const auto& e : dragChain_) {
    if (!InChain(chain, e.Get())) leaving.push_back(e);
  }
  for (const auto& e : chain) {
    if (!InChain(dragChain_, e.Get())) entering.push_back(e);
  }
  dragChain_ = chain;
  bool redraw = false;
  auto notify = [&](const ElementChain& elements, UINT stage) {
    for (const auto& e : elements)
      redraw = NotifyDragSource(e.Get(), window_.Name(), window, stage, x, y, u"", texts, direction) || redraw;
  };
  notify(leaving, kDragLeave);
  notify(entering, kDragEnter);
  notify(chain, code);
  if (redraw) window_.Presentation().RedrawContent();
}

void WidgetWindowDragDrop::QueryDropEffect(HWND window, int x, int y, const WidgetDragTexts& texts, DWORD* effect) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events || !effect) return;
  ComPtr<XmlWidgetWindow> self(&window_);
  for (const auto& element : HitList(window_.Layout(), x, y)) {
    const std::u16string handler = StyledText(element.Get(), kOnDragFeedback);
    if (handler.empty()) continue;
    auto parameters = YziStringDictionary::Create();
    if (!parameters) return;
    WidgetWindowInput::FillPointerParams(parameters.Get(), u"dragfeedback", OwnText(element.Get(), kId), window_.Name(), window, x, y);
    SetPayload(parameters.Get(), texts);
    ComPtr<YzIStringArray> results;
    events->FireEventNow(handler.c_str(), parameters.Get(), results.Put());
    UINT count = 0;
    if (results) results->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      ComPtr<YzIString> result;
      if (FAILED(results->GetAt(i, result.Put())) || !result) continue;
      const std::u16string answer = GetStdStringFromInterface(result.Get(), u"");
      if (answer.rfind(u"cursor:", 0) != 0) continue;
      const std::u16string word = answer.substr(7);
      if (word == u"none") {
        *effect = DROPEFFECT_NONE;
        return;
      }
      for (const EffectWord& w : kCursorWords) {
        if (word == w.word) {
          *effect |= w.bit;
          return;
        }
      }
    }
  }
}

ComPtr<YzIXmlElement> WidgetWindowDragDrop::FindDragElement(const std::u16string& id) {
  return FindElement(window_.Layout(), id);
}

HWND WidgetWindowDragDrop::DragWindowHandle() { return window_.Window(); }
