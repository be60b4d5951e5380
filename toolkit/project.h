// A toolkit project: one network, its solvers' state and its report file.
// All engine state lives here, nothing is shared between projects, so
// projects run side by side on separate threads (one thread per project at
// a time). The exported 2.0-style functions act on one default project.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/hydraulics/hydraulic_state.h"
#include "toolkit/network/network.h"
#include "toolkit/network/units.h"

namespace engine {

struct QualityState;  // toolkit/quality/quality_state.h
struct PrefixReuse;   // toolkit/hydraulics/prefix_reuse.h

// The unit factors of a project's options, kept because values are read
// and set one node or link at a time, many times per period; remade only
// when a unit option (flow or pressure units, specific gravity) differs
// from the ones they were made for.
struct UnitFactorCache {
  bool filled = false;
  FlowUnits flowUnits = FlowUnits::Gpm;
  PressureUnits pressureUnits = PressureUnits::Psi;
  double specificGravity = 0.0;
  UnitFactors factors;
};

struct Project {
  bool open = false;            // a network is loaded (ENopen succeeded)
  Network network;
  HydraulicState hydraulics;
  // Storage kept from closed solvers and networks, reused by the next open.
  std::shared_ptr<HydraulicState::Workspace> spareWorkspace;
  Network spareNetwork;
  std::string inputText;  // ENopen's read buffer, kept for its storage
  std::shared_ptr<QualityState> quality;
  bool qualityOpen = false;     // ENopenQ succeeded and ENcloseQ not yet called

  std::string inputPath, reportPath, outputPath;
  std::FILE* report = nullptr;  // report file, created by ENopen
  std::vector<char> reportBuffer;  // its stdio buffer, reused by later opens
  long reportErrors = 0;        // calls of writeReportError, so that one failure is reported once
  bool reportLineOpen = false;  // the last report line awaits its line end (written with the next line)
  std::string* reportCapture = nullptr;  // receives a copy of the report's bytes while set
  // The runs this project solved, followed by a later run with the same
  // calls instead of solving again (toolkit/hydraulics/prefix_reuse.h).
  std::shared_ptr<PrefixReuse> prefixReuse;
  // Kept beside the options it was made from; readers of values refresh it.
  mutable UnitFactorCache unitFactorCache;
};

// The default project used by the exported global functions.
Project& defaultProject();

}  // namespace engine
