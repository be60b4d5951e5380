// Window test of the stress routines; times are compared in 64 bits so that
// no hour value can overflow the seconds.
#include "stress/failure_window.h"

#include <climits>

namespace velmo {
namespace {

long long previousTime(const int* stepTimes, int step) {
  return step > 0 ? stepTimes[step - 1] : LLONG_MIN;
}

}  // namespace

bool isFailureStart(int systemFailStart, const int* stepTimes, int step) {
  const long long t = stepTimes[step];
  if (systemFailStart == 0) return t == 0;
  const long long start = 3600LL * systemFailStart;
  return systemFailStart > 0 && t >= start && previousTime(stepTimes, step) < start;
}

WindowEvents failureWindowEvents(int systemFailStart, int systemFailDur,
                                 const int* stepTimes, int step) {
  WindowEvents events;
  events.starts = isFailureStart(systemFailStart, stepTimes, step);
  const long long end = 3600LL * (static_cast<long long>(systemFailStart) + systemFailDur);
  const long long t = stepTimes[step];
  events.ends = t >= end && previousTime(stepTimes, step) < end;
  return events;
}

}  // namespace velmo
