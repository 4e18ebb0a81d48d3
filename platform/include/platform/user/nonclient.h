// The declarations of a window's non-client area that a window drawing its own frame handles:
// hit-test codes, system commands, the size records of WM_GETMINMAXINFO and WM_NCCALCSIZE, the
// edges of the size loop, the frame and tracking metrics and the non-client metrics record. Headless windows have no frame of their own,
// so the frame metrics answer 0; SPI_GETNONCLIENTMETRICS answers the fonts of a Japanese desktop
// (9-point "Yu Gothic UI") for a record of either size (with or without iPaddedBorderWidth).
#pragma once

#include "platform/gdi/types.h"
#include "platform/user.h"

#ifndef HTCLIENT
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20
#endif

// The system commands (SC_*) stand with the system menu in platform/user/menu.h.
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SPI_GETNONCLIENTMETRICS 0x0029

// The edge a size loop drags: the low bits of SC_SIZE and wParam of WM_SIZING.
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

// The system-menu request: WM_POPUPSYSTEMMENU (0x313), LPARAM the screen point.
#define WM_POPUPSYSTEMMENU 0x0313

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};
using LPMINMAXINFO = MINMAXINFO*;

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};
using LPNCCALCSIZE_PARAMS = NCCALCSIZE_PARAMS*;

struct NONCLIENTMETRICSW {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTW lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTW lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTW lfMenuFont;
  LOGFONTW lfStatusFont;
  LOGFONTW lfMessageFont;
  int iPaddedBorderWidth;
};
