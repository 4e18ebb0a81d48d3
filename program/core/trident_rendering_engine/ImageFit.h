// Image fitting for a picture shown by itself in a Trident page. Its decisions (which addresses
// are image documents, how the picture's style scales it into the window, and where the window
// scrolls when a click shows it at its natural size) are pure, for any thread; the fitter below
// carries them out on the page.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core_library/RefHolder.h"
#include "platform/com/object.h"
#include "platform/web.h"
#include "platform/web_window.h"

// The address ends in ".jpg", ".jpeg", ".png", ".gif" or ".bmp", in any letter case.
bool IsImageDocumentAddress(const std::u16string& address);

// The picture's style for the window's content size: fitted with width and height ("100%" or
// "auto") and the zoom-in cursor, or not fitted (the picture fits as it is: the style's size is
// left alone and the cursor is the default).
struct ImageFitChoice {
  bool fitted = false;
  std::u16string width;
  std::u16string height;
};
ImageFitChoice ChooseImageFit(int contentWidth, int contentHeight, int naturalWidth, int naturalHeight);

struct ImagePoint {
  int x = 0;
  int y = 0;
};
// Where the window scrolls for a click at (offsetX, offsetY) on the picture displayed at the
// given size: the clicked spot of the natural-size picture, less the body's centre; nothing
// when the displayed size is empty.
std::optional<ImagePoint> NaturalSizeScrollTarget(int naturalWidth, int naturalHeight, int displayedWidth,
                                                  int displayedHeight, int offsetX, int offsetY, ImagePoint bodyCenter);

// --- the fitting of a picture page ---

// A script handler that runs a plain function: the body's onresize of a fitted picture. The
// page holds it as long as it likes; Clear leaves it doing nothing.
class ImageFitCallback final : public tw::ComObject<ImageFitCallback, IDispatch> {
 public:
  explicit ImageFitCallback(std::function<void()> callback) : callback_(std::move(callback)) {}
  void Clear() { callback_ = nullptr; }
  STDMETHOD(GetTypeInfoCount)(UINT* count) override;
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override;
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

 private:
  std::function<void()> callback_;
};

// The picture of an image document fitted into the window, toggled to its natural size and back
// by left clicks on it (its onmouseup is this object), and fitted again when the window changes
// size while it is fitted. One per browser view, reused for each picture page it shows; Detach
// (when the view ends) lets the last page's elements go, and the handlers the page still holds
// then do nothing. On the thread of the view's document events.
class ImageFitter final : public tw::ComObject<ImageFitter, IDispatch> {
 public:
  ImageFitter();
  ~ImageFitter() override;
  // Keeps the body and the picture, hooks the picture's clicks and the body's resizes, and fits
  // it; false when the picture has no style or takes no handler. A picture attached already is
  // left as it is (true).
  bool Attach(IHTMLElement* body, IHTMLElement* image);
  // Fits the picture to the window's content size; whether it is now scaled down.
  bool Fit();
  // The fitted picture at its natural size, the clicked spot in the middle of the window.
  void ShowNaturalSize();
  bool Fitted() const { return fitted_; }
  void Detach();

  STDMETHOD(GetTypeInfoCount)(UINT* count) override;
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override;
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  // The picture's onmouseup: the left button toggles.
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

 private:
  ComPtr<IHTMLEventObj> CurrentEvent() const;
  void SetCursor(const std::u16string& cursor);

  bool fitted_ = false;
  ComPtr<IHTMLElement> body_;
  ComPtr<IHTMLElement> image_;
  ComPtr<IHTMLStyle> style_;
  int naturalWidth_ = 0;
  int naturalHeight_ = 0;
  ComPtr<IHTMLWindow2> window_;
  tw::ComRef<ImageFitCallback> resize_;
};

// The body's client size less its margins: the room the picture has. False without one.
bool GetBodyContentSize(IHTMLElement* body, int* width, int* height);
// The middle of the element's box in the window; false when it cannot be read.
bool GetElementCenter(IHTMLElement* element, ImagePoint* center);

// Takes the document as an image document when its address names a picture and its first
// picture with a style can be attached: true then, and for a page attached already.
bool StartImageFitting(const std::u16string& address, IHTMLDocument2* document, ImageFitter* fitter);
