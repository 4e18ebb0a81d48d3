// Decides once per process whether the render layer may draw with Direct2D, and guards that
// choice with the marker file "d2d.tmp" in the user's client settings folder: the marker lives
// from a yes until the first Direct2D frame has ended, so a marker found at start means the
// last process died while drawing with Direct2D, and Direct2D is switched off in the settings.
// UI thread only; the decision is process-wide and has no lock.
#pragma once

#include <string>

bool ShouldUseDirect2D();
// After a Direct2D frame has ended (and when a Direct2D target goes): removes the marker and
// records that Direct2D works. Runs once per process.
void ConfirmDirect2DWorks();
// Empty when DirectoryService or its folder is missing.
std::u16string GetDirect2DMarkerPath();

// Forgets the decision and the confirmation, as a new process would start.
void ResetDirect2DProbeForTesting();
