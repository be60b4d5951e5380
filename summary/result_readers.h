// Readers that load the inventory counts, "MaxMag.txt" and the result file
// set back from a results folder into plain arrays for the summary.
//
// Every reader opens, reads and closes its own file within the call and
// reports its own problem (caption "Error"):
//   "Error opening <file>"            the file cannot be opened;
//   "Error reading <file> at line N"  line N is missing (the file is short),
//                                     does not parse, or does not fit the
//                                     reader's line buffer.
// A reader that reported returns false and hands out no values; it never
// stops its caller, which decides what to do with the failure.
#pragma once

#include <vector>

namespace velmo {

// Counts read back from the inventory files and "MaxMag.txt".
struct InventoryCounts {
  int pipeCount = 0;
  int pumpCount = 0;
  int nodeCount = 0;
  int demandNodeCount = 0;
  int maxMag = 0;  // highest stress magnitude of the analysis
};

// Number of line ends in the file (a last line without one is not counted).
// count is 0 when the file cannot be opened.
bool countLines(const char* folder, const char* fileName, int& count);

// Reads "NumPipes.txt", "NumPumps.txt", "NumNodes.txt", "NumDemandNodes.txt"
// and "MaxMag.txt" in this order, each with one "%i" conversion, stopping at
// the first file that cannot be opened or read (a negative count does not
// read as a count). Only a complete read replaces the process-wide record;
// counts is always set to the record, so a failed read hands out the last
// complete one (all zero before any).
bool readInventoryCounts(const char* folder, InventoryCounts& counts);

// The process-wide record of the last complete inventory read. It must
// outlive the call (a summary whose inventory files went missing falls back
// on the counts the previous one read), so it is process-wide; only the
// summary export reads and writes it, under the exports' lock.
InventoryCounts lastInventoryCounts();
// Sets the record back to all zero, its state at load time.
void resetInventoryRecord();

// n lines of one value each, parsed with "%i" or "%f".
bool readIntColumn(const char* folder, const char* fileName, int n, std::vector<int>& values);
bool readFloatColumn(const char* folder, const char* fileName, int n, std::vector<float>& values);

// n lines of "StressMags.txt" ("%i %i %i %i"), keeping column 1 to 4.
bool readStressMagColumn(const char* folder, int n, int column, std::vector<int>& values);

// rows lines of a status file, each holding at least elementCount
// tab-separated "%i" fields; the line buffer holds 2 x elementCount + 1
// characters, the layout the writers produce for single-digit statuses.
bool readStatusMatrix(const char* folder, const char* fileName, int rows, int elementCount,
                      std::vector<std::vector<int>>& matrix);

}  // namespace velmo
