// The account plug-in's own windows: a borderless popup bound to an object that handles its
// messages, shown modelessly or in a modal loop of its own that disables the owner meanwhile.
// Escape anywhere in a modal form cancels it. UI thread; the object owns its window.
#pragma once

#include <string>

#include "platform/gdi.h"
#include "platform/user.h"

class TVaultLinkForm {
 public:
  TVaultLinkForm() = default;
  virtual ~TVaultLinkForm();
  TVaultLinkForm(const TVaultLinkForm&) = delete;
  TVaultLinkForm& operator=(const TVaultLinkForm&) = delete;

  // Makes the window (hidden) once; false when it cannot be made.
  bool CreateForm(HWND owner, DWORD exStyle, DWORD style, const RECT& bounds, const std::u16string& caption);
  HWND Handle() const { return handle_; }
  HWND Owner() const { return owner_; }
  // Runs until Close; the modal result (IDCANCEL when the window went away).
  int ShowModal();
  // Ends a modal run with the result, or hides a modeless form.
  void Close(int modalResult);
  bool Modal() const { return modal_; }
  int ModalResult() const { return modalResult_; }

 protected:
  // The form's messages; the default window procedure's answer unless overridden.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Called after the window is hidden by Close.
  virtual void OnClosed() {}
  // A child control of the form, with the form's font.
  HWND AddControl(LPCWSTR className, const std::u16string& text, DWORD style, int id, const RECT& bounds);
  void SetFormFont(HFONT font) { font_ = font; }
  HFONT FormFont() const { return font_; }

 private:
  static LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND handle_ = nullptr;
  HWND owner_ = nullptr;
  HFONT font_ = nullptr;  // borrowed
  bool modal_ = false;
  int modalResult_ = 0;
};

// A window's whole text.
std::u16string WindowText(HWND window);
// The UI font of the core as a new font the caller deletes; the system's message font without it.
HFONT CreateUiFont(class IServiceCoreWrap* wrap);
// Moves the rectangle onto the desktop's work area: right, down, left and up, in that order.
RECT KeepRectOnDesktop(RECT rect);
