/*
 * Decides whether an address names a picture, then scales that picture into its page and toggles
 * it between fitted and natural size on clicks. StartImageFitting checks the page and hands its
 * body and picture to ImageFitter::Attach, which records the natural size, hooks the events and
 * makes the first fit. From then on the page drives the fitter through Invoke and the resize
 * callback, and fitted_ decides what each event does. The arithmetic sits in functions that touch
 * no page objects; the rest goes through MSHTML interfaces and must release the strings and
 * references it takes.
 */
#include "ImageFit.h"

#include "TridentDocumentOps.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIServices.h"
#include "platform/utf16.h"

// Only the end of the address is compared, so "a/photo.JPG" matches while "a/photo.jpg?x=1" does
// not. The length test comes first because the subtraction is unsigned and would wrap for an
// address shorter than the extension.
bool IsImageDocumentAddress(const std::u16string& address) {
  for (const char16_t* extension : {u".jpg", u".jpeg", u".png", u".gif", u".bmp"}) {
    const std::u16string_view suffix(extension);
    if (address.size() >= suffix.size() &&
        tw::WideCompareNoCase(std::u16string_view(address).substr(address.size() - suffix.size()), suffix) == 0)
      return true;
  }
  return false;
}

// Fixes only the side that overflows more and leaves the other "auto", which keeps the
// proportions. For a 1600x900 picture in 800x600 the ratios are 2.0 and 1.5, so the width becomes
// 100%; in 1200x450 they are 1.33 and 2.0, so the height does. Equal ratios go to the width.
ImageFitChoice ChooseImageFit(int contentWidth, int contentHeight, int naturalWidth, int naturalHeight) {
  const bool wider = contentWidth < naturalWidth;
  const bool taller = contentHeight < naturalHeight;
  if (!wider && !taller) return {};
  bool byWidth = wider && !taller;
  if (wider && taller)
    byWidth = double(naturalWidth) / contentWidth >= double(naturalHeight) / contentHeight;
  return byWidth ? ImageFitChoice{true, u"100%", u"auto"} : ImageFitChoice{true, u"auto", u"100%"};
}

// Scales the click from displayed to natural size, then subtracts the centre. A 1600x900 picture
// shown at 800x450, clicked at (600, 225) with the centre at (400, 300), gives (1200 - 400, 450 -
// 300) = (800, 150). Multiplying before the integer division matters: 600 / 800 on its own would
// be 0.
std::optional<ImagePoint> NaturalSizeScrollTarget(int naturalWidth, int naturalHeight, int displayedWidth,
                                                  int displayedHeight, int offsetX, int offsetY, ImagePoint bodyCenter) {
  if (displayedWidth == 0 || displayedHeight == 0) return std::nullopt;
  return ImagePoint{naturalWidth * offsetX / displayedWidth - bodyCenter.x,
                    naturalHeight * offsetY / displayedHeight - bodyCenter.y};
}

// --- the fitting of a picture page ---

namespace {

// Attribute that Attach leaves on a picture once its handlers are hooked; finding it there makes a
// second Attach return early.
constexpr char16_t kMarker[] = u"script_auto_resize_image_mode";

// The caller owns the result and must free it, either with SysFreeString or by clearing the
// VARIANT it was put into.
BSTR Text(const std::u16string& text) { return SysAllocString(reinterpret_cast<LPCOLESTR>(text.c_str())); }

// Consumes the string: it is freed here, so the caller must not keep or free it. Null gives an
// empty text.
std::u16string Taken(BSTR text) {
  std::u16string copy = text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
  SysFreeString(text);
  return copy;
}

// The element's attribute as text; empty when it has none or it is no text.
std::u16string AttributeText(IHTMLElement* element, const char16_t* name) {
  VARIANT value;
  VariantInit(&value);
  BSTR key = Text(name);
  const HRESULT hr = element ? element->getAttribute(key, 0, &value) : E_POINTER;
  SysFreeString(key);
  std::u16string text;
  VARIANT asText;
  VariantInit(&asText);
  // The exchange moves the string out of the VARIANT before Taken frees it; otherwise the
  // VariantClear below would free it a second time.
  if (SUCCEEDED(hr) && value.vt != VT_NULL && SUCCEEDED(VariantChangeType(&asText, &value, 0, VT_BSTR)))
    text = Taken(std::exchange(asText.bstrVal, nullptr));
  VariantClear(&asText);
  VariantClear(&value);
  return text;
}

void SetAttributeText(IHTMLElement* element, const char16_t* name, const std::u16string& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = Text(text);
  BSTR key = Text(name);
  element->setAttribute(key, value, 0);
  SysFreeString(key);
  // Frees the text allocated above, since setAttribute leaves ownership of its arguments with the
  // caller.
  VariantClear(&value);
}

// A margin as a whole number; one that is no number counts as none.
int MarginOf(const VARIANT& margin) {
  VARIANT number;
  VariantInit(&number);
  const int value = SUCCEEDED(VariantChangeType(&number, &margin, 0, VT_I4)) ? int(number.lVal) : 0;
  VariantClear(&number);
  return value;
}

// The setter is passed as a member pointer so that width and height share the same allocation and
// cleanup of the VARIANT.
void PutStyleText(IHTMLStyle* style, HRESULT (STDMETHODCALLTYPE IHTMLStyle::*put)(VARIANT), const std::u16string& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = Text(text);
  (style->*put)(value);
  VariantClear(&value);
}

// Asks the object for another interface; empty when the object is null or does not offer it.
// QueryInterface has already added a reference, so the result is adopted rather than counted
// again.
template <class I, class From>
ComPtr<I> Face(From* object) {
  I* found = nullptr;
  if (!object || FAILED(object->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&found)))) return {};
  return ComPtr<I>::Adopt(found);
}

// The zoom cursors of the default skin, as CSS values; made once.
const std::u16string& ZoomCursor(bool in) {
  // The array is deliberately never deleted, so the returned references stay valid until the
  // process ends.
  static const std::u16string* texts = [] {
    auto* made = new std::u16string[2];
    std::u16string folder =
        DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"rc.skins.default");
    if (!folder.empty() && folder.back() != u'/') folder += u'/';
    folder += u"widget/module/Browser/";
    made[0] = u"url(" + folder + u"ZoomIn.cur)";
    made[1] = u"url(" + folder + u"ZoomOut.cur)";
    return made;
  }();
  return texts[in ? 0 : 1];
}

HRESULT NoTypes(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

}  // namespace

// The outputs are written only on success. A margin that cannot be read counts as 0: a client
// width of 1000 with side margins of 10 each gives 980.
bool GetBodyContentSize(IHTMLElement* body, int* width, int* height) {
  ComPtr<IHTMLElement2> box = Face<IHTMLElement2>(body);
  LONG clientWidth = 0, clientHeight = 0;
  if (!box || FAILED(box->get_clientWidth(&clientWidth)) || FAILED(box->get_clientHeight(&clientHeight))) return false;
  int left = 0, right = 0, top = 0, bottom = 0;
  if (ComPtr<IHTMLBodyElement> margins = Face<IHTMLBodyElement>(body)) {
    VARIANT margin;
    auto read = [&](HRESULT (STDMETHODCALLTYPE IHTMLBodyElement::*get)(VARIANT*), int& into) {
      VariantInit(&margin);
      if (SUCCEEDED((margins.Get()->*get)(&margin))) into = MarginOf(margin);
      VariantClear(&margin);
    };
    read(&IHTMLBodyElement::get_leftMargin, left);
    read(&IHTMLBodyElement::get_rightMargin, right);
    read(&IHTMLBodyElement::get_topMargin, top);
    read(&IHTMLBodyElement::get_bottomMargin, bottom);
  }
  *width = int(clientWidth) - left - right;
  *height = int(clientHeight) - top - bottom;
  return true;
}

bool GetElementCenter(IHTMLElement* element, ImagePoint* center) {
  ComPtr<IHTMLElement2> box = Face<IHTMLElement2>(element);
  ComPtr<IHTMLRect> rect;
  if (!box || FAILED(box->getBoundingClientRect(rect.Put())) || !rect) return false;
  LONG left = 0, top = 0, right = 0, bottom = 0;
  if (FAILED(rect->get_left(&left)) || FAILED(rect->get_top(&top)) || FAILED(rect->get_right(&right)) ||
      FAILED(rect->get_bottom(&bottom)))
    return false;
  *center = ImagePoint{int((left + right) / 2), int((top + bottom) / 2)};
  return true;
}

bool StartImageFitting(const std::u16string& address, IHTMLDocument2* document, ImageFitter* fitter) {
  if (!document || !fitter || !IsImageDocumentAddress(address)) return false;
  ComPtr<IHTMLElementCollection> images;
  ComPtr<IHTMLElement> body;
  LONG count = 0;
  if (FAILED(document->get_images(images.Put())) || !images || FAILED(images->get_length(&count)) || count < 1 ||
      FAILED(document->get_body(body.Put())) || !body)
    return false;
  if (!AttributeText(body.Get(), kMarker).empty()) return true;
  // A document's body can also be a frameset, which lacks this interface and is turned down here.
  if (!Face<IHTMLBodyElement>(body.Get())) return false;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IHTMLElement> image = Face<IHTMLElement>(CollectionItem(images.Get(), i).Get());
    ComPtr<IHTMLStyle> style;
    // Images without the needed interfaces or a style are passed over; the first usable one ends
    // the loop.
    if (!image || !Face<IHTMLImgElement>(image.Get()) || FAILED(image->get_style(style.Put())) || !style) continue;
    fitter->Attach(body.Get(), image.Get());
    break;
  }
  return true;
}

// --- the handlers ---

HRESULT ImageFitCallback::GetTypeInfoCount(UINT* count) { return NoTypes(count); }
HRESULT ImageFitCallback::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
HRESULT ImageFitCallback::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
// The arguments are ignored, since any call means that the event fired. After Clear the function
// is empty and the call does nothing.
HRESULT ImageFitCallback::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  if (callback_) callback_();
  return S_OK;
}

ImageFitter::ImageFitter() = default;
ImageFitter::~ImageFitter() { Detach(); }

HRESULT ImageFitter::GetTypeInfoCount(UINT* count) { return NoTypes(count); }
HRESULT ImageFitter::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
HRESULT ImageFitter::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

void ImageFitter::Detach() {
  // Must come before the Reset: the page may still hold the callback, whose function keeps a bare
  // pointer to this fitter.
  if (resize_) resize_->Clear();
  resize_.Reset();
  style_.Reset();
  image_.Reset();
  body_.Reset();
  window_.Reset();
  fitted_ = false;
}

bool ImageFitter::Attach(IHTMLElement* body, IHTMLElement* image) {
  if (!body || !image) return false;
  if (!AttributeText(image, kMarker).empty()) return true;
  // Lets go of the previous page's elements and silences its resize callback before the members
  // are reused.
  Detach();
  body_ = ComPtr<IHTMLElement>(body);
  image_ = ComPtr<IHTMLElement>(image);
  if (FAILED(image->get_style(style_.Put())) || !style_) return false;
  LONG width = 0, height = 0;
  // The size has to be read before Fit changes the style, because these getters report the size as
  // rendered.
  if (ComPtr<IHTMLImgElement> picture = Face<IHTMLImgElement>(image)) {
    picture->get_width(&width);
    picture->get_height(&height);
  }
  naturalWidth_ = int(width);
  naturalHeight_ = int(height);
  ComPtr<IDispatch> owner;
  if (SUCCEEDED(body->get_document(owner.Put())))
    if (ComPtr<IHTMLDocument2> document = Face<IHTMLDocument2>(owner.Get())) document->get_parentWindow(window_.Put());
  // The VARIANT only lends this object's pointer without adding a reference, so it must not be
  // cleared; that would release a reference never taken.
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_DISPATCH;
  self.pdispVal = static_cast<IDispatch*>(this);
  if (FAILED(image->put_onmouseup(self))) return false;
  if (ComPtr<IHTMLElement2> resizing = Face<IHTMLElement2>(body)) {
    resize_ = ImageFitCallback::Make([this] {
      if (fitted_) Fit();
    });
    VARIANT handler;
    VariantInit(&handler);
    handler.vt = VT_DISPATCH;
    handler.pdispVal = static_cast<IDispatch*>(resize_.Get());
    if (resize_) resizing->put_onresize(handler);
  }
  // Set only after the click handler was accepted, so a picture that refused it is not taken for
  // attached later.
  SetAttributeText(image, kMarker, u"yes");
  Fit();
  return true;
}

void ImageFitter::SetCursor(const std::u16string& cursor) {
  BSTR text = Text(cursor);
  style_->put_cursor(text);
  SysFreeString(text);
}

bool ImageFitter::Fit() {
  int width = 0, height = 0;
  // After Detach the style is gone, so a late call ends here.
  if (!style_ || !GetBodyContentSize(body_.Get(), &width, &height)) return false;
  const ImageFitChoice choice = ChooseImageFit(width, height, naturalWidth_, naturalHeight_);
  if (!choice.fitted) {
    SetCursor(u"default");
    fitted_ = false;
    return false;
  }
  PutStyleText(style_.Get(), &IHTMLStyle::put_width, choice.width);
  PutStyleText(style_.Get(), &IHTMLStyle::put_height, choice.height);
  SetCursor(ZoomCursor(true));
  fitted_ = true;
  return true;
}

void ImageFitter::ShowNaturalSize() {
  if (!style_) return;
  // Taken before the style changes, because the click's offsets are measured on the picture as
  // displayed now. The natural size stands in if the picture cannot be asked.
  LONG shownWidth = naturalWidth_, shownHeight = naturalHeight_;
  if (ComPtr<IHTMLImgElement> picture = Face<IHTMLImgElement>(image_.Get())) {
    picture->get_width(&shownWidth);
    picture->get_height(&shownHeight);
  }
  PutStyleText(style_.Get(), &IHTMLStyle::put_width, u"auto");
  PutStyleText(style_.Get(), &IHTMLStyle::put_height, u"auto");
  if (ComPtr<IHTMLBodyElement> body = Face<IHTMLBodyElement>(body_.Get())) {
    BSTR scroll = Text(u"auto");
    body->put_scroll(scroll);
    SysFreeString(scroll);
  }
  SetCursor(ZoomCursor(false));
  fitted_ = false;
  ComPtr<IHTMLEventObj> event = CurrentEvent();
  LONG offsetX = 0, offsetY = 0;
  // Without a current event the picture still changes to its natural size, but the window is not
  // scrolled.
  if (!event || !window_ || FAILED(event->get_offsetX(&offsetX)) || FAILED(event->get_offsetY(&offsetY))) return;
  ImagePoint center;
  if (!GetElementCenter(body_.Get(), &center)) center = ImagePoint{};
  if (auto target = NaturalSizeScrollTarget(naturalWidth_, naturalHeight_, int(shownWidth), int(shownHeight),
                                            int(offsetX), int(offsetY), center))
    window_->scrollTo(target->x, target->y);
}

// The window has an event object only while one of its handlers runs, so this is empty at other
// times.
ComPtr<IHTMLEventObj> ImageFitter::CurrentEvent() const {
  ComPtr<IDispatch> event;
  if (!window_ || FAILED(window_->get_event(event.Put())) || !event) return {};
  return Face<IHTMLEventObj>(event.Get());
}

HRESULT ImageFitter::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  // Held: a page shown next may let the fitter go while it works.
  tw::ComRef<ImageFitter> self = tw::ComRef<ImageFitter>::Adopt((AddRef(), this));
  ComPtr<IHTMLEventObj> event = CurrentEvent();
  LONG button = 0;
  // The button value is a bit mask with 1 for the left button, so 3 (left and right) also toggles,
  // while 2 is ignored.
  if (!event || FAILED(event->get_button(&button)) || !(button & 1)) return S_OK;
  if (fitted_) ShowNaturalSize();
  else Fit();
  return S_OK;
}
