// The per-run files of the result file set: each holds one line per
// simulation, so every complete analysis leaves them all the same length.
#pragma once

namespace velmo_test {

const char* const kPerRunFiles[] = {
    "StressMags.txt",    "FailureDur_pressure.txt", "FailureDur_quality.txt",
    "TotalDemand.txt",   "PFailPeriodDemand.txt",   "QFailPeriodDemand.txt",
    "AffectedVolP.txt",  "AffectedVolS.txt",        "AffectedVolQ.txt",
    "EndTime.txt",       "FailedSims.txt",          "AffectedFracP.txt",
    "AffectedFracS.txt", "AffectedFracQ.txt"};

}  // namespace velmo_test
