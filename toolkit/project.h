// A toolkit project: one network, its solvers' state and its report file.
// All engine state lives here; the exported 2.0-style functions act on one
// default project, so several projects could run side by side.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "toolkit/hydraulics/hydraulic_state.h"
#include "toolkit/network/network.h"

namespace engine {

struct QualityState;  // toolkit/quality/quality_state.h

struct Project {
  bool open = false;            // a network is loaded (ENopen succeeded)
  Network network;
  HydraulicState hydraulics;
  std::shared_ptr<QualityState> quality;
  bool qualityOpen = false;     // ENopenQ succeeded and ENcloseQ not yet called

  std::string inputPath, reportPath, outputPath;
  std::FILE* report = nullptr;  // report file, created by ENopen
  long reportErrors = 0;        // calls of writeReportError, so that one failure is reported once
  bool reportLineOpen = false;  // the last report line awaits its line end (written with the next line)
};

// The default project used by the exported global functions.
Project& defaultProject();

}  // namespace engine
