// The module's DPI and the scaling of sizes designed for 96 DPI, which every size of the strip,
// its windows and its layout goes through. UI thread; not locked.
#pragma once

// The module DPI, measured from the screen when it is 0 (rounded up to 96, 120, 144 or 192).
int GetModuleDpi();
// Stored as given, not rounded to a step; 0 measures again on next use.
void SetModuleDpi(int dpi);
// trunc(n * DPI / 96); n itself at 96 DPI.
int ScaleInt(int n);
int ScaleFloat(double x);
// The step a screen's pixels per inch are used as: the first of 96, 120, 144, 192 at least as
// great, 192 above that.
int DpiStepFor(int pixelsPerInch);
