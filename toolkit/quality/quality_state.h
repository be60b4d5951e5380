// The state of the water-quality solver of one project: the water parcels
// (segments) in every pipe and tank, the quality at every node, and the
// hydraulic period currently being routed. Concentrations are held in
// internal units: mass per cubic foot for a chemical, hours for water age,
// percent for a source trace.
#pragma once

#include <cstddef>
#include <vector>

#include "toolkit/hydraulics/saved_periods.h"
#include "toolkit/network/network.h"

namespace engine {

// One parcel of water of uniform quality. Segments of a chain are linked
// from its first (outlet) end to its last (inlet) end.
struct Segment {
  double volumeFt3 = 0.0;
  double conc = 0.0;
  int next = -1;  // toward the last end of the chain, -1 at the last segment
};

struct SegmentChain {
  int first = -1;  // outlet end (pipes: the downstream node's end)
  int last = -1;   // inlet end
};

// All segments live in one pool with a free list, so a run allocates only
// while the pool grows to its working size.
struct SegmentPool {
  std::vector<Segment> items;
  int freeList = -1;
};

// Quality state of one entry of Network::tanks.
struct TankQuality {
  bool reservoir = false;
  MixModel model = MixModel::Mixed;
  double conc = 0.0;           // quality of the water leaving the tank
  double mixZoneMaxFt3 = 0.0;  // 2COMP: volume of the inlet/outlet zone when full
  double maxVolumeFt3 = 0.0;   // the tank's volume when full
  double bulkRate = 0.0;       // bulk coefficient per second (file concentration units)
  // The hydraulic run left the tank full (its last volume at the maximum):
  // a filling FIFO tank then lets out as much as comes in at every step.
  bool fullAtHydraulicEnd = false;
  // Segments: MIXED one; 2COMP the stagnant zone first and the mixing zone
  // last; FIFO oldest water first; LIFO newest water first (top of stack).
  SegmentChain chain;
};

// The constituent's mass balance over a quality run, in internal mass
// units (concentration times cubic feet), as EPANET's status report
// writes it.
struct MassBalance {
  double initial = 0.0;  // stored in pipes and tanks at the start
  double inflow = 0.0;   // added by sources and supplied by reservoirs
  double outflow = 0.0;  // drawn by demands, taken in by reservoirs, spilled by full tanks
  double reacted = 0.0;  // lost to reactions (negative when gained: water age)
  double final = 0.0;    // stored at the last evaluation
  double ratio = 0.0;    // (outflow + final [+ reacted]) / (initial + inflow [- reacted])
  long initialParcels = 0;  // parcels at the start; EPANET counts those added since,
  long tankParcelsUsed = 0;  // less those used up in pipes (not in tanks)
};

struct QualityState {
  bool open = false;          // ENopenQ done
  bool initialized = false;   // ENinitQ done
  QualityType type = QualityType::None;
  int traceNode = -1;

  long qualityTime = 0;       // s, time reached by the quality solution
  long hydraulicTime = 0;     // s, end of the hydraulic period being routed
  long qualityStep = 300;     // s
  long duration = 0;          // s
  std::size_t nextPeriod = 0; // index of the next HydraulicState::periods entry
  SavedPeriod period;         // the period being routed, as read back

  // Unit handling
  double concToUser = 1.0;    // user quality = internal * concToUser
  double lengthToUser = 1.0;  // ft -> user length unit
  double tolerance = 0.0;     // segments closer than this in quality merge
  double limitConc = 0.0;     // limiting potential, internal units
  double bulkOrder = 1.0, wallOrder = 1.0, tankOrder = 1.0;
  // Bulk rates, in file units, times these give internal units.
  double pipeBulkUnits = 1.0, tankBulkUnits = 1.0;
  double schmidt = 0.0;       // viscosity / diffusivity; 0 ignores mass transfer
  double diffusivity = 0.0;   // ft2/s
  double viscosity = 0.0;     // ft2/s
  bool reactive = false;      // any reaction (water age always ages)

  // Network topology: links incident on each node, in the order the
  // routing visits them (compressed rows).
  std::vector<int> adjacencyStart;
  std::vector<int> adjacencyLink;

  // Per link
  std::vector<double> linkVolumeFt3;
  std::vector<double> bulkRate;   // per second (file concentration units)
  std::vector<double> wallCoeff;  // per second, user length or area units
  std::vector<double> wallRate;   // this period: first order 1/s, zero order mass-transfer ft/s
  std::vector<double> flowCfs;    // this period (0 when closed)
  std::vector<signed char> direction;  // +1 from->to, -1 to->from, 0 stagnant
  std::vector<int> downstream;    // this period: the node the flow runs to (the end node when stagnant)
  std::vector<SegmentChain> linkSegments;

  // Per node
  std::vector<double> nodeQual;  // reported: junctions and reservoirs the water they release
  std::vector<double> demandCfs;  // this period
  std::vector<double> sourceMass; // mass each source has added since ENinitQ
  std::vector<int> sortedNodes;   // routing order of this period

  std::vector<TankQuality> tanks;
  SegmentPool pool;
  MassBalance mass;

  // Scratch for the node ordering, kept to avoid allocation per period.
  std::vector<int> inDegree, stack;
};

}  // namespace engine
