// The physics of one touch slide: where the strip of page pictures is, where the finger wants
// it, and which page it moves to, frame by frame. Pure state; the slide thread owns it during a
// slide, and the slider window guards what the UI thread reads of it.
#pragma once

#include "platform/base.h"

namespace tab {

// Adds 0.5 to a positive value, subtracts 0.5 otherwise, and truncates toward zero.
double RoundHalfAwayFromZero(double value);

struct TouchSlideFrameInput {
  bool pressed = false;  // the right button (or its shared-state bits) is down
  bool touched = false;  // a finger is on the glass
  int pointerX = 0;      // the cursor, or the last touch point while touched
  DWORD now = 0;         // GetTickCount
  int fps = 30;          // frames per second measured since the slide began (0 for unknown)
  bool digitizer = false;
  bool indicatorShown = false;
  bool pullNewTab = false;  // the strip's drawing found the last page pulled far enough
};

struct TouchSlideMotion {
  int pageStep = 1;  // W: page-area width + gap width - 18
  int lastIndex = 0;
  int currentIndex = 0;
  int targetIndex = 0;
  double position = 0;
  double targetPosition = 0;
  double grabPosition = 0;
  double velocity = 0;
  int startX = 0;
  DWORD pressTick = 0;
  DWORD slideStartTick = 0;
  bool wasPressed = true;

  // Anchors the strip on the current page; a scroll total left from starting gives the first
  // step (and is used up).
  void Begin(int current, int last, int step, int startPointX, DWORD now, int* scrollTotal);
  // One frame. A released pull past the last page appends a page: the answer is then true, the
  // caller opens the new tab and has already made room for the page (lastIndex grew by one).
  bool Frame(const TouchSlideFrameInput& input, int* scrollTotal);
  // Whether the strip rests: the button is up, it barely moves and it is on its page.
  bool Settled(bool buttonDown) const;
  // Whether the drawing shows the last page pulled left by more than a quarter step.
  bool PullsNewTab() const;
};

}  // namespace tab
