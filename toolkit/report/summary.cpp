// Input summary of the report file.
#include "toolkit/report/summary.h"

#include <cstdarg>
#include <cstdio>

#include "toolkit/network/units.h"
#include "toolkit/report/report.h"

namespace engine {
namespace {

// Writes the network's size and its analysis options to the report as a block of dotted label and
// value lines. One pass over the tanks and links gathers the counts, then the options follow in a
// fixed order, some of them only when they are set. Values are turned from stored units into
// display units on the way out. Formatted lines pass through a 256-byte buffer that cuts longer
// text, such as a very long input path, and end up in writeReportLine(), which does nothing when
// no report is open.
void line(Project& p, const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  writeReportLine(p, buf);
}

// The enum value is the index, so the strings must keep the order of FlowUnits, and a new unit
// needs its text at the same position.
const char* flowUnitText(FlowUnits u) {
  static const char* kText[] = {"cfs", "gpm", "mgd", "Imgd", "afd", "L/s", "Lpm", "MLD", "m3/h", "m3/d"};
  return kText[static_cast<int>(u)];
}

}  // namespace

void writeInputSummary(Project& p) {
  const Network& net = p.network;
  const Options& o = net.options;
  const UnitFactors f = unitFactors(o);
  int reservoirs = 0, pumps = 0, valves = 0, pipes = 0;
  // Reservoirs are held in the tank list and told apart by a flag, which is why the tank count
  // below subtracts them.
  for (const Tank& t : net.tanks) reservoirs += t.isReservoir ? 1 : 0;
  for (const Link& l : net.links) {
    // Check-valve pipes count as pipes; whatever is neither pump nor pipe counts as a valve.
    if (l.type == LinkType::Pump) ++pumps;
    else if (l.type == LinkType::Pipe || l.type == LinkType::CvPipe) ++pipes;
    else ++valves;
  }
  // Titles are cut to 70 bytes; shorter ones pass whole.
  for (const std::string& title : net.titleLines) writeReportLine(p, title.substr(0, 70));
  // A single space is not empty text, so this line still gets the report's indent, unlike a truly
  // blank one.
  writeReportLine(p, " ");
  line(p, "    Input Data File ................... %s", p.inputPath.c_str());
  line(p, "    Number of Junctions................ %d", net.junctionCount());
  line(p, "    Number of Reservoirs............... %d", reservoirs);
  line(p, "    Number of Tanks ................... %d", net.tankCount() - reservoirs);
  line(p, "    Number of Pipes ................... %d", pipes);
  line(p, "    Number of Pumps ................... %d", pumps);
  line(p, "    Number of Valves .................. %d", valves);
  // Indexed by the headloss enum, so the order must match it.
  static const char* kHeadloss[] = {"Hazen-Williams", "Darcy-Weisbach", "Chezy-Manning"};
  line(p, "    Headloss Formula .................. %s", kHeadloss[static_cast<int>(o.headloss)]);
  line(p, "    Nodal Demand Model ................ %s", o.demandModel == DemandModel::Pda ? "PDA" : "DDA");
  // Times are whole seconds; the floating divisor keeps fractions, so 1800 prints as 0.50 hrs.
  line(p, "    Hydraulic Timestep ................ %-.2f hrs", net.times.hydraulicStep / 3600.0);
  line(p, "    Hydraulic Accuracy ................ %-.6f", o.accuracy);
  // This limit and the next are printed only when above zero, scaled to the user's units.
  if (o.headError > 0.0) line(p, "    Headloss Error Limit .............. %-.6f %s", o.headError * f.length, f.si ? "m" : "ft");
  if (o.flowChange > 0.0) line(p, "    Flow Change Limit ................. %-.6f %s", o.flowChange * f.flow, flowUnitText(o.flowUnits));
  line(p, "    Status Check Frequency ............ %-d", o.checkFrequency);
  line(p, "    Maximum Trials Checked ............ %-d", o.maxCheck);
  line(p, "    Damping Limit Threshold ........... %-.6f", o.dampLimit);
  line(p, "    Maximum Trials .................... %-d", o.maxTrials);
  if (o.qualityType == QualityType::None) {
    line(p, "    Quality Analysis .................. None");
  } else {
    // Default for a chemical run; the trace and age branches replace it before the tolerance line
    // uses it.
    const char* units = o.chemicalUnits.c_str();
    if (o.qualityType == QualityType::Trace) {
      line(p, "    Quality Analysis .................. Trace From Node %s", net.nodes[o.traceNode].id.c_str());
      units = "% from";
    } else if (o.qualityType == QualityType::Age) {
      line(p, "    Quality Analysis .................. Age");
      units = "hrs";
    } else {
      line(p, "    Quality Analysis .................. %s", o.chemicalName.c_str());
    }
    line(p, "    Water Quality Time Step ........... %-.2f min", net.times.qualityStep / 60.0);
    line(p, "    Water Quality Tolerance ........... %-.2f %s", o.qualityTolerance, units);
  }
  line(p, "    Specific Gravity .................. %-.2f", o.specificGravity);
  // Shown relative to the reference constant, so 1.00 means equal to it.
  line(p, "    Relative Kinematic Viscosity ...... %-.2f", o.viscosity / kWaterViscosityFt2s);
  line(p, "    Relative Chemical Diffusivity ..... %-.2f", o.diffusivity / kChlorineDiffusivityFt2s);
  line(p, "    Demand Multiplier ................. %-.2f", o.demandMultiplier);
  line(p, "    Total Duration .................... %-.2f hrs", net.times.duration / 3600.0);
  line(p, "    Reporting Criteria:");
  static const char* kNodes[] = {"No Nodes", "All Nodes", "Selected Nodes"};
  static const char* kLinks[] = {"No Links", "All Links", "Selected Links"};
  // The setting is used directly as an index and must be 0, 1 or 2.
  line(p, "       %s", kNodes[o.reportNodes]);
  line(p, "       %s", kLinks[o.reportLinks]);
  writeReportLine(p, " ");
}

}  // namespace engine
