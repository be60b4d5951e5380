/* Velmocode: stress-test resilience analysis of water distribution networks.
   The public C interface of the Velmocode library (libVelmocode.so,
   Velmocode.dll). Every export is a plain C function with the C calling
   convention; integers are 32-bit, reals single precision, texts narrow
   zero-terminated strings that the caller owns.

   The functions may be called from several threads: one process-wide lock
   runs them one at a time (a call made while another runs waits for it).
   The two run functions and the summary take an advisory lock on the
   results folder ("Velmocode.lock" in it, released by the system when the
   process ends): a second analysis or summary into a folder in use, from
   this process or another, shows one message and writes nothing.
   A result file that cannot be written shows one message naming it and the
   system's reason ("Error writing <path>: No space left on device") and
   stops the call; memory that runs out shows "Out of memory in <function>".
   Result files are written after every scenario, so a run that is killed
   keeps every scenario it finished, all files with the same number of
   lines. */
#ifndef VELMOCODE_H
#define VELMOCODE_H

#if defined(_WIN32)
/* Names are fixed (undecorated) by interface/Velmocode.def. */
#define VELMO_API
#define VELMO_CALL __cdecl
#else
#define VELMO_API __attribute__((visibility("default")))
#define VELMO_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Installation test: loads the toolkit, binds its analysis entry points and
   runs the network through a full hydraulic and quality simulation.
   0 passed; 1 the toolkit does not load or lacks an entry point (shows the
   installation message); 2 a toolkit call failed (shows its message).
   `reserved` is accepted and not used. */
VELMO_API int VELMO_CALL Velmo_TestRun(const char* networkFile, void* reserved, const char* reportFile);

/* Writes the run-parameter files into resultsFolder ("Seed.txt" only when
   seedOption is 2). 0 when every file was written; otherwise non-zero after
   one message naming the first file that could not be written.
   reserved12 and reserved14 are accepted and not used. */
VELMO_API int VELMO_CALL Velmo_SaveInputs(int seedOption, int seed, int numRandom, float limContam,
                                          float limPressure, int contamRate, float demIncrease,
                                          int systemFailDur, int systemFailStart, int systemFailMode,
                                          int analysisType, int reserved12, const char* resultsFolder,
                                          int reserved14, int simDuration, const char* nameWDS,
                                          const char* nameRun, int maxMag);

/* Single-failure analysis: the unstressed network, then every element of
   the stress mode (1 pipes, 2 pumps, 3 demand nodes, 4 all nodes) failed
   alone, each written to the result file set in resultsFolder; then
   "Complete.txt" (the byte "1") in every case. Returns 0 when everything
   was written; 1 when "Complete.txt" could not be written; 2 when a result
   file could not be written or memory ran out (message shown, the marker
   still written); 3 when another analysis holds the folder (nothing
   written). analysisType is accepted and has no effect. */
VELMO_API int VELMO_CALL Velmo_RunSingle(int stressMode, int analysisType, const char* networkFile,
                                         const char* resultsFolder, const char* reportFile,
                                         int simDuration, float limPressure, int systemFailStart,
                                         int systemFailDur, float limContam, float demIncrease,
                                         int contamRate);

/* Multiple-failure analysis: stress magnitudes 0 up to the effective maximum
   (1 for analysisType 1, N for 2, maxMag held to N for 3), written to
   "MaxMag.txt"; extensions of the carried-forward combinations and numRandom
   random combinations at each magnitude between 1 and N. seedMode 1 seeds
   the generator with seed and writes "Seed.txt". Writes "Complete.txt" when
   it returns; results as Velmo_RunSingle's. `reserved` is accepted and not
   used. */
VELMO_API int VELMO_CALL Velmo_RunMultiple(int seedMode, int seed, int reserved, int stressMode,
                                           int analysisType, const char* networkFile,
                                           const char* resultsFolder, const char* reportFile,
                                           int simDuration, int numRandom, float limPressure,
                                           int systemFailStart, int systemFailDur,
                                           float limContam, float demIncrease, int contamRate,
                                           int maxMag);

/* Prepares an analysis: the network's inventory against nodeLimit and
   linkLimit, the magnitude warning, the number of simulations needed and a
   timed run of one simulation. writeInventory 1 writes the inventory files
   into resultsFolder and shows nothing more; 0 shows the estimate
   ("Initialisation report") and writes no file; other values do neither.
   Returns 1 when it ran to the end, 0 after a failure (its message shown). */
VELMO_API int VELMO_CALL Velmo_Initialise(int writeInventory, int stressMode, int analysisType,
                                          const char* networkFile, const char* resultsFolder,
                                          const char* reportFile, int simDuration, int numRandom,
                                          float limPressure, int maxMag, int nodeLimit, int linkLimit);

/* Reads the result files of an analysis back from resultsFolder and writes
   the response curves ("RESPONSECURVEDATA_Pressure.txt", "_Supply.txt",
   "_Contamination.txt") and the eighteen "Statuses_*.txt" files. Returns 0
   after a normal run; non-zero when a file could not be read (each problem
   shown, no summary file written) or written, or when an analysis holds the
   folder (one message, nothing written). A value that was never
   computed (no run without failure at a magnitude, nothing to average) is
   printed as -1. */
VELMO_API int VELMO_CALL Velmo_ExtractSummary(const char* runTitle, const char* resultsFolder, int stressMode,
                                              int numRandom);

#ifdef __cplusplus
}
#endif

#endif
