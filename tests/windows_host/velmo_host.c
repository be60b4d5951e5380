/* A host program that drives Velmocode the way the desktop front end does:
   it loads the library by file name, looks up the six exports by name and
   calls them through __cdecl function pointers whose argument lists are
   written out here (not taken from velmocode.h), so a mismatch in order,
   type or calling convention shows up as a wrong result or a broken stack.

   One whole analysis of a network:
     Velmo_TestRun, then for each results folder Velmo_SaveInputs and
     Velmo_Initialise (inventory files), then
     A: Velmo_RunSingle (pipe failures),
     B: Velmo_RunMultiple (seeded, up to the largest magnitude given),
     C: Velmo_RunSingle (contaminant intrusion at every node),
     D: Velmo_RunSingle (demand increase at the demand nodes),
     and Velmo_ExtractSummary on each folder. The three reals of each call
   have distinct values, so that any two swapped show in the results.

   usage: velmo_host <network.inp> <output folder> [Velmocode library]
   The output folder and its subfolders A to D are made when missing. On Windows the
   library is "Velmocode.dll", found in the program's folder by the system's
   search, and Velmocode finds "epanet2.dll" the same way. On POSIX the
   default is libVelmocode.so beside the program.

   Exit code 0 when every call returned what a successful analysis returns
   and the completion markers and summary files are there; 1 otherwise. */
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#define HOST_CDECL __cdecl
#define HOST_SEPARATOR "\\"
#else
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#define HOST_CDECL
#define HOST_SEPARATOR "/"
#endif

typedef int(HOST_CDECL* TestRunFn)(const char* networkFile, void* reserved, const char* reportFile);
typedef int(HOST_CDECL* SaveInputsFn)(int seedOption, int seed, int numRandom, float limContam, float limPressure,
                                      int contamRate, float demIncrease, int systemFailDur, int systemFailStart,
                                      int systemFailMode, int analysisType, int reserved12,
                                      const char* resultsFolder, int reserved14, int simDuration,
                                      const char* nameWDS, const char* nameRun, int maxMag);
typedef int(HOST_CDECL* InitialiseFn)(int writeInventory, int stressMode, int analysisType, const char* networkFile,
                                      const char* resultsFolder, const char* reportFile, int simDuration,
                                      int numRandom, float limPressure, int maxMag, int nodeLimit, int linkLimit);
typedef int(HOST_CDECL* RunSingleFn)(int stressMode, int analysisType, const char* networkFile,
                                     const char* resultsFolder, const char* reportFile, int simDuration,
                                     float limPressure, int systemFailStart, int systemFailDur, float limContam,
                                     float demIncrease, int contamRate);
typedef int(HOST_CDECL* RunMultipleFn)(int seedMode, int seed, int reserved, int stressMode, int analysisType,
                                       const char* networkFile, const char* resultsFolder, const char* reportFile,
                                       int simDuration, int numRandom, float limPressure, int systemFailStart,
                                       int systemFailDur, float limContam, float demIncrease, int contamRate,
                                       int maxMag);
typedef int(HOST_CDECL* ExtractSummaryFn)(const char* runTitle, const char* resultsFolder, int stressMode,
                                          int numRandom);

/* The analysis: 24 hours, failures from hour 6 for 12 hours, 20 pressure
   units required; the seeded multiple-failure run draws 3 random
   combinations per magnitude up to magnitude 3 (analysis type 3). */
enum { kSimDuration = 24, kFailStart = 6, kFailDuration = 12, kSeed = 7, kNumRandom = 3, kMaxMag = 3 };
static const float kLimPressure = 20.0f;
static const float kLimContam = 0.25f;
static const float kDemIncrease = 187.5f;
static const int kContamRate = 100;

static int failures = 0;

static void expectResult(const char* call, const char* folder, int actual, int expected) {
  printf("%-22s %-2s returned %d\n", call, folder, actual);
  if (actual != expected) {
    fprintf(stderr, "FAIL: %s in %s returned %d, expected %d\n", call, folder, actual, expected);
    ++failures;
  }
}

static int makeFolder(const char* path) {
#if defined(_WIN32)
  return CreateDirectoryA(path, NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
#else
  return mkdir(path, 0777) == 0 || errno == EEXIST;
#endif
}

static int join(char* out, size_t size, const char* folder, const char* name) {
  const int n = snprintf(out, size, "%s" HOST_SEPARATOR "%s", folder, name);
  return n > 0 && (size_t)n < size;
}

/* The whole file is exactly `content`, read in text mode (line ends as "\n"). */
static void expectFileContent(const char* folder, const char* name, const char* content) {
  char path[1024], buffer[64];
  FILE* f;
  size_t n;
  if (!join(path, sizeof path, folder, name) || (f = fopen(path, "r")) == NULL) {
    fprintf(stderr, "FAIL: cannot open %s in %s\n", name, folder);
    ++failures;
    return;
  }
  n = fread(buffer, 1, sizeof buffer - 1, f);
  fclose(f);
  buffer[n] = '\0';
  if (strcmp(buffer, content) != 0) {
    fprintf(stderr, "FAIL: %s in %s holds \"%s\", expected \"%s\"\n", name, folder, buffer, content);
    ++failures;
  }
}

/* The file exists and has at least `minLines` lines. */
static void expectLines(const char* folder, const char* name, int minLines) {
  char path[1024];
  FILE* f;
  int c, lines = 0;
  if (!join(path, sizeof path, folder, name) || (f = fopen(path, "r")) == NULL) {
    fprintf(stderr, "FAIL: cannot open %s in %s\n", name, folder);
    ++failures;
    return;
  }
  while ((c = fgetc(f)) != EOF) lines += c == '\n';
  fclose(f);
  if (lines < minLines) {
    fprintf(stderr, "FAIL: %s in %s has %d lines, expected at least %d\n", name, folder, lines, minLines);
    ++failures;
  }
}

typedef struct {
  TestRunFn testRun;
  SaveInputsFn saveInputs;
  InitialiseFn initialise;
  RunSingleFn runSingle;
  RunMultipleFn runMultiple;
  ExtractSummaryFn extractSummary;
} Exports;

static void* lookUp(void* library, const char* name) {
#if defined(_WIN32)
  void* f = (void*)GetProcAddress((HMODULE)library, name);
#else
  void* f = dlsym(library, name);
#endif
  if (!f) fprintf(stderr, "FAIL: %s is not exported\n", name);
  return f;
}

static void* loadVelmocode(const char* argv0, const char* explicitPath) {
  void* library;
#if defined(_WIN32)
  (void)argv0;
  library = (void*)LoadLibraryA(explicitPath ? explicitPath : "Velmocode.dll");
  if (!library) fprintf(stderr, "FAIL: LoadLibraryA failed (%lu)\n", (unsigned long)GetLastError());
#else
  char path[1024];
  const char* slash = strrchr(argv0, '/');
  if (explicitPath) {
    snprintf(path, sizeof path, "%s", explicitPath);
  } else if (slash) {
    snprintf(path, sizeof path, "%.*s/libVelmocode.so", (int)(slash - argv0), argv0);
  } else {
    snprintf(path, sizeof path, "libVelmocode.so");
  }
  library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) fprintf(stderr, "FAIL: dlopen failed: %s\n", dlerror());
#endif
  return library;
}

/* SaveInputs and the inventory files for one results folder. */
static void prepare(const Exports* x, const char* label, const char* network, const char* folder,
                    const char* report, int stressMode, int analysisType, int numRandom, int maxMag,
                    const char* nameRun, int seedOption) {
  expectResult("Velmo_SaveInputs", label,
               x->saveInputs(seedOption, kSeed, numRandom, kLimContam, kLimPressure, kContamRate, kDemIncrease,
                             kFailDuration,
                             kFailStart, stressMode, analysisType, 0, folder, 0, kSimDuration, "Hillside", nameRun,
                             maxMag),
               0);
  expectResult("Velmo_Initialise", label,
               x->initialise(1, stressMode, analysisType, network, folder, report, kSimDuration, numRandom,
                             kLimPressure, maxMag, 100000, 100000),
               1);
}

#if defined(_WIN32)
/* Velmocode loads "epanet2.dll" from its own folder first, releasing it at
   the end of each call. With both DLLs in the program's folder (the default
   layout), the system's search from here finds the same file, so this
   LoadLibraryA shows which engine the analysis ran on: it must be the one
   in this program's folder. A library given by path is checked by the
   caller's layout instead (see scripts/windows.sh). */
static void checkEngineBesideProgram(void) {
  char program[MAX_PATH], engine[MAX_PATH];
  HMODULE module = LoadLibraryA("epanet2.dll");
  char* slash;
  if (!module || !GetModuleFileNameA(NULL, program, sizeof program) ||
      !GetModuleFileNameA(module, engine, sizeof engine)) {
    fprintf(stderr, "FAIL: epanet2.dll does not load\n");
    ++failures;
    if (module) FreeLibrary(module);
    return;
  }
  FreeLibrary(module);
  printf("epanet2.dll found at %s\n", engine);
  slash = strrchr(program, '\\');
  if (!slash || _strnicmp(program, engine, (size_t)(slash - program + 1)) != 0 ||
      strchr(engine + (slash - program + 1), '\\') != NULL) {
    fprintf(stderr, "FAIL: epanet2.dll found at %s, not in the folder of %s\n", engine, program);
    ++failures;
  }
}
#endif

/* The first line of the file is `line` (without its line end). */
static void expectFirstLine(const char* folder, const char* name, const char* line) {
  char path[1024], buffer[256];
  FILE* f;
  if (!join(path, sizeof path, folder, name) || (f = fopen(path, "r")) == NULL) {
    fprintf(stderr, "FAIL: cannot open %s in %s\n", name, folder);
    ++failures;
    return;
  }
  if (!fgets(buffer, sizeof buffer, f)) buffer[0] = '\0';
  fclose(f);
  buffer[strcspn(buffer, "\r\n")] = '\0';
  if (strcmp(buffer, line) != 0) {
    fprintf(stderr, "FAIL: %s in %s starts with \"%s\", expected \"%s\"\n", name, folder, buffer, line);
    ++failures;
  }
}

/* Every argument of Velmo_SaveInputs arrived where it belongs (folder D:
   stress mode 3, analysis type 1, maximum magnitude 1, seed option 2). */
static void checkRunParameters(const char* folder) {
  expectFileContent(folder, "MaxMag.txt", "1\n");
  expectFileContent(folder, "AnalysisType.txt", "1\n");
  expectFileContent(folder, "SimDuration.txt", "24\n");
  expectFileContent(folder, "SystemFailMode.txt", "3\n");
  expectFileContent(folder, "NameWDS.txt", "Hillside");
  expectFileContent(folder, "NameRun.txt", "Single demand\n");
  expectFileContent(folder, "SystemFailStart.txt", "6\n");
  expectFileContent(folder, "SystemFailDur.txt", "12\n");
  expectFileContent(folder, "DemIncrease.txt", "187.5000\n");
  expectFileContent(folder, "ContamRate.txt", "100\n");
  expectFileContent(folder, "LimContam.txt", "0.25000000\n");
  expectFileContent(folder, "LimPressure.txt", "20.0000\n");
  expectFileContent(folder, "NumRandom.txt", "0\n");
  expectFileContent(folder, "Seed.txt", "7\n");
}

static void checkAnalysisFiles(const char* folder, const char* statusFile) {
  expectFileContent(folder, "Complete.txt", "1");
  /* The unstressed network (run 0) simulates to its end. */
  expectFirstLine(folder, "FailedSims.txt", "0");
  expectLines(folder, "FailedSims.txt", 2);
  expectLines(folder, statusFile, 2);
  expectLines(folder, "RESPONSECURVEDATA_Pressure.txt", 2);
  expectLines(folder, "Statuses_P_Mag1Min.txt", 1);
}

int main(int argc, char** argv) {
  char folderA[1024], folderB[1024], folderC[1024], folderD[1024];
  char reportA[1024], reportB[1024], reportC[1024], reportD[1024];
  char testReport[1024];
  Exports x;
  void* library;
  const char* network;
  const char* output;

  if (argc < 3) {
    fprintf(stderr, "usage: velmo_host <network.inp> <output folder> [Velmocode library]\n");
    return 2;
  }
  network = argv[1];
  output = argv[2];
  if (!join(folderA, sizeof folderA, output, "A") || !join(folderB, sizeof folderB, output, "B") ||
      !join(folderC, sizeof folderC, output, "C") || !join(folderD, sizeof folderD, output, "D") ||
      !join(reportA, sizeof reportA, folderA, "report.rpt") || !join(reportD, sizeof reportD, folderD, "report.rpt") ||
      !join(reportB, sizeof reportB, folderB, "report.rpt") ||
      !join(reportC, sizeof reportC, folderC, "report.rpt") ||
      !join(testReport, sizeof testReport, output, "testrun.rpt")) {
    fprintf(stderr, "output folder path too long\n");
    return 2;
  }
  if (!makeFolder(output) || !makeFolder(folderA) || !makeFolder(folderB) || !makeFolder(folderC) ||
      !makeFolder(folderD)) {
    fprintf(stderr, "cannot make the results folders in %s\n", output);
    return 2;
  }

  library = loadVelmocode(argv[0], argc > 3 ? argv[3] : NULL);
  if (!library) return 1;
  x.testRun = (TestRunFn)lookUp(library, "Velmo_TestRun");
  x.saveInputs = (SaveInputsFn)lookUp(library, "Velmo_SaveInputs");
  x.initialise = (InitialiseFn)lookUp(library, "Velmo_Initialise");
  x.runSingle = (RunSingleFn)lookUp(library, "Velmo_RunSingle");
  x.runMultiple = (RunMultipleFn)lookUp(library, "Velmo_RunMultiple");
  x.extractSummary = (ExtractSummaryFn)lookUp(library, "Velmo_ExtractSummary");
  if (!x.testRun || !x.saveInputs || !x.initialise || !x.runSingle || !x.runMultiple || !x.extractSummary)
    return 1;

  expectResult("Velmo_TestRun", "", x.testRun(network, NULL, testReport), 0);

  prepare(&x, "A", network, folderA, reportA, 1, 1, 0, 1, "Single pipes", 1);
  prepare(&x, "B", network, folderB, reportB, 1, 3, kNumRandom, kMaxMag, "Multiple pipes", 1);
  prepare(&x, "C", network, folderC, reportC, 4, 1, 0, 1, "Single contaminant", 1);
  prepare(&x, "D", network, folderD, reportD, 3, 1, 0, 1, "Single demand", 2);
  checkRunParameters(folderD);

  expectResult("Velmo_RunSingle", "A",
               x.runSingle(1, 1, network, folderA, reportA, kSimDuration, kLimPressure, kFailStart, kFailDuration,
                           kLimContam, kDemIncrease, kContamRate),
               0);
  expectResult("Velmo_RunMultiple", "B",
               x.runMultiple(1, kSeed, 0, 1, 3, network, folderB, reportB, kSimDuration, kNumRandom, kLimPressure,
                             kFailStart, kFailDuration, kLimContam, kDemIncrease, kContamRate, kMaxMag),
               0);
  expectResult("Velmo_RunSingle", "C",
               x.runSingle(4, 1, network, folderC, reportC, kSimDuration, kLimPressure, kFailStart, kFailDuration,
                           kLimContam, kDemIncrease, kContamRate),
               0);

  expectResult("Velmo_RunSingle", "D",
               x.runSingle(3, 1, network, folderD, reportD, kSimDuration, kLimPressure, kFailStart, kFailDuration,
                           kLimContam, kDemIncrease, kContamRate),
               0);

  expectResult("Velmo_ExtractSummary", "A", x.extractSummary("Hillside single", folderA, 1, 0), 0);
  expectResult("Velmo_ExtractSummary", "B", x.extractSummary("Hillside multiple", folderB, 1, kNumRandom), 0);
  expectResult("Velmo_ExtractSummary", "C", x.extractSummary("Hillside contaminant", folderC, 4, 0), 0);
  expectResult("Velmo_ExtractSummary", "D", x.extractSummary("Hillside demand", folderD, 3, 0), 0);

#if defined(_WIN32)
  if (argc <= 3) checkEngineBesideProgram();
#endif
  checkAnalysisFiles(folderA, "FailureStatus_pipes.txt");
  checkAnalysisFiles(folderB, "FailureStatus_pipes.txt");
  checkAnalysisFiles(folderC, "FailureStatus_contamnodes.txt");
  checkAnalysisFiles(folderD, "FailureStatus_demandnodes.txt");
  expectFileContent(folderB, "Seed.txt", "7\n");

  if (failures) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  printf("host analysis complete\n");
  return 0;
}
