// The failure-window test shared by the stress routines and the probe run:
// the failure starts at the first period whose time reaches
// systemFailStart x 3600 s and ends at the first that reaches
// (systemFailStart + systemFailDur) x 3600 s.
#pragma once

namespace velmo {

struct WindowEvents {
  bool starts = false;
  bool ends = false;
};

// True when period `step` is the one at which the failure starts. A failure
// that starts at hour 0 starts at the period with time 0.
bool isFailureStart(int systemFailStart, const int* stepTimes, int step);

// Start and end tests for period `step`. Period 0 has no previous period; it
// counts as lying before the window, so a window of 0 hours at hour 0 starts
// and ends at period 0 (the change never reaches a hydraulic solution).
WindowEvents failureWindowEvents(int systemFailStart, int systemFailDur,
                                 const int* stepTimes, int step);

}  // namespace velmo
