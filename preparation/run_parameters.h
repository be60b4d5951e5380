// The run-parameter files of an analysis, written by Velmo_SaveInputs; the
// one place their format is fixed (Velmo_RunMultiple writes "MaxMag.txt"
// and "Seed.txt" again through writeMaxMagFile and writeSeedFile).
#pragma once

namespace velmo {

struct RunParameters {
  int seedOption = 0;  // "Seed.txt" only when 2
  int seed = 0;
  int numRandom = 0;
  float limContam = 0.0f;
  float limPressure = 0.0f;  // metres, written unchanged
  int contamRate = 0;
  float demIncrease = 0.0f;
  int systemFailDur = 0;
  int systemFailStart = 0;
  int systemFailMode = 0;
  int analysisType = 0;
  int simDuration = 0;
  const char* nameWDS = "";
  const char* nameRun = "";
  int maxMag = 0;
};

// Writes the thirteen files (fourteen with the seed) in their fixed order,
// each closed before the next. A file that cannot be created or written is
// skipped; the first such file is named in one message (caption "Error") at
// the end: "Error creating <path>", "Path too long: <path>", or "Error
// writing <path>: <reason>". Returns 0 when every file was written, else -1.
int saveRunParameters(const char* resultsFolder, const RunParameters& parameters);

// "MaxMag.txt" ("%i\n") and "Seed.txt" ("%d\n"); 0 on success, -1 when the
// file could not be created or written, after its one message.
int writeMaxMagFile(const char* resultsFolder, int maxMag);
int writeSeedFile(const char* resultsFolder, int seed);

}  // namespace velmo
