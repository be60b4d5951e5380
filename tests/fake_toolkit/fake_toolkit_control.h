/* Control interface of the fake toolkit (tests only): the FakeToolkit_
   functions exported beside the toolkit functions of libfake_toolkit.
   Tests link the library, so these calls reach the same instance that
   Velmocode loads through setToolkitPathOverride(FAKE_TOOLKIT_PATH).

   The scripted networks (node and link indices are 1-based):
     standard (variant 0), 6 nodes, 6 links, 2 controls:
       nodes  1 J1 (base demand 10.0), 2 J2 (5.0), 3 J3 (0.0), 4 J4 (2.5),
              5 J5 (-1.0), 6 R1 (reservoir, 0.0)
       links  1 P1 pipe R1-J1, 2 PU1 pump R1-J1, 3 P2 pipe J1-J2,
              4 CV1 check-valve pipe J2-J3, 5 P3 pipe J3-J4, 6 V1 PRV J4-J5
       controls 1: type 0, link 2, setting 1.0, node 4, level 30.0
                2: type 1, link 2, setting 0.0, node 4, level 45.0
     no pumps (variant 1): the standard network without PU1 (links P1, P2,
       CV1, P3, V1 = indices 1..5) and without controls
     no pipes (variant 2): links 1 PU1 pump R1-J1, 2 CV1 J1-J2, 3 CV2 J2-J3,
       4 CV3 J3-J4, 5 V1 J4-J5; the two controls on link 1
     ten pipes (variant 3): links 1..10 P1..P10, all pipes (P1 R1-J1, then
       two each along J1-J2 .. J4-J5 and J5), no pumps, no controls
   Flow units default to 5 (LPS); the duration in the "file" is 6 hours;
   hydraulic and quality steps are hourly, so ENnextH/ENnextQ give 3600
   until the duration is reached, then 0.

   Simulated values (deterministic):
     pressure(n) = base pressure (J1 50, J2 45, J3 40, J4 35, J5 30, R1 0)
                   - 0.25 * (hour % 4)
                   - the drop of every closed link upstream of n
                     (P1 10, PU1 20, P2/CV1/P3/V1 15; chain R1-J1-...-J5)
                   - 0.1 * (sum of base demands now - sum in the file)
     demand(n)   = current base demand (reservoir: minus the junction sum)
     quality(n)  = largest source quality of a source node at or upstream of
                   n times its pattern multiplier (hourly pattern steps),
                   during a quality run; 0 otherwise
   Controls are data only (they are reported and stored, they do not act);
   so are rules (none unless added) and pump speed patterns (0, none,
   unless set): ENgetlinkvalue reports status (11) and speed pattern (15),
   ENsetlinkvalue stores a pump's speed pattern (15). ENgetoption answers
   the specific gravity (12, 1.0) and, once set, the pressure units (25);
   until then it refuses 25 with 251, as a 2.0-era toolkit does.

   Call log: one entry per toolkit call, "name(arg,arg,...)" with the input
   arguments only: integers as %d, reals with at least one decimal
   ("0.0", "1.5", "28.3168"), texts in double quotes, e.g.
   "ENsetlinkvalue(3,11,0.0)", "ENopen(\"a.inp\",\"r.txt\",\"\")", "ENrunH()". */
#ifndef FAKE_TOOLKIT_CONTROL_H
#define FAKE_TOOLKIT_CONTROL_H

#if defined(_WIN32) && defined(FAKE_TOOLKIT_BUILDING)
#define FAKE_TOOLKIT_CONTROL_API __declspec(dllexport)
#elif defined(_WIN32)
#define FAKE_TOOLKIT_CONTROL_API __declspec(dllimport)
#else
#define FAKE_TOOLKIT_CONTROL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  FAKE_TOOLKIT_STANDARD = 0,
  FAKE_TOOLKIT_NO_PUMPS = 1,
  FAKE_TOOLKIT_NO_PIPES = 2,
  FAKE_TOOLKIT_TEN_PIPES = 3
};

/* Back to the start: standard network, LPS, no injected codes, empty log,
   call counts 0, no report text, no network open. */
FAKE_TOOLKIT_CONTROL_API void FakeToolkit_reset(void);
/* Network played from the next ENopen on. */
FAKE_TOOLKIT_CONTROL_API void FakeToolkit_setVariant(int variant);
/* Flow units code reported by ENgetflowunits from the next ENopen on. */
FAKE_TOOLKIT_CONTROL_API void FakeToolkit_setFlowUnits(int flowUnitsCode);

/* Pressure units code (0 psi .. 4 feet) that ENgetoption reports for code
   25; -1 (the default) refuses the code. */
FAKE_TOOLKIT_CONTROL_API void FakeToolkit_setPressureUnits(int pressureUnitsCode);
/* Speed pattern index of pump link `link` from the next ENopen on. */
FAKE_TOOLKIT_CONTROL_API void FakeToolkit_setSpeedPattern(int link, int pattern);
/* A rule from the next ENopen on (rule indices in the order added): one THEN
   action on thenLink with rule status thenStatus (1 open, 2 closed, 3
   active), an ELSE action likewise (elseLink 0: none), and its enabled flag. */
FAKE_TOOLKIT_CONTROL_API void FakeToolkit_addRule(int thenLink, int thenStatus, int elseLink,
                                                  int elseStatus, int enabled);
/* The open network's speed pattern of a link and enabled flag of a rule;
   -1 outside the network. */
FAKE_TOOLKIT_CONTROL_API int FakeToolkit_speedPattern(int link);
FAKE_TOOLKIT_CONTROL_API int FakeToolkit_ruleEnabled(int rule);

/* The nth call (1-based, counted since the last reset, in each project
   on its own; a project API call counts under its legacy name) of the
   toolkit function `name` returns `code`; with `andAfter` non-zero every later call
   does too. A code of 100 or more is an error: the call does nothing else.
   A code from 1 to 99 is a warning: the call does its work, then returns
   the code. Several rules may be active at once. */
FAKE_TOOLKIT_CONTROL_API void FakeToolkit_failCall(const char* name, int nth, int code, int andAfter);

/* Once a project (the legacy functions' network, or one of the project API)
   has link `link` closed together with at least closedAtLeast - 1 others
   (checked at each ENsetlinkvalue(..., 11, 0.0)), its next call of `name`
   returns `code`, once: an error that follows one combination whichever
   worker runs it. */
FAKE_TOOLKIT_CONTROL_API void FakeToolkit_failAfterClosing(const char* name, int link,
                                                          int closedAtLeast, int code);
/* Projects made by EN_createproject since the last reset; projects not yet
   deleted. */
FAKE_TOOLKIT_CONTROL_API int FakeToolkit_projectsCreated(void);
FAKE_TOOLKIT_CONTROL_API int FakeToolkit_projectsLive(void);

/* Text written to the report file at ENopen: at every ENopen when
   openNumber is 0, else only at the openNumber-th ENopen (1-based). Every
   ENopen creates or empties the report file first. */
FAKE_TOOLKIT_CONTROL_API void FakeToolkit_setReportText(int openNumber, const char* text);

/* Calls of `name` since the last reset (the legacy functions' network;
   the log below is that network's too). */
FAKE_TOOLKIT_CONTROL_API int FakeToolkit_callCount(const char* name);
FAKE_TOOLKIT_CONTROL_API int FakeToolkit_logSize(void);
/* Entry i (0-based) of the log, "" outside the log. Valid until the next reset. */
FAKE_TOOLKIT_CONTROL_API const char* FakeToolkit_logEntry(int i);
/* The hydraulic period (0-based count of ENrunH calls since ENinitH, -1
   before the first) and the hydraulic clock (s) when entry i was made. */
FAKE_TOOLKIT_CONTROL_API int FakeToolkit_logPeriod(int i);
FAKE_TOOLKIT_CONTROL_API long FakeToolkit_logTime(int i);
/* First index >= start whose entry equals `entry` exactly; -1 when none. */
FAKE_TOOLKIT_CONTROL_API int FakeToolkit_findLog(const char* entry, int start);
FAKE_TOOLKIT_CONTROL_API void FakeToolkit_clearLog(void);

/* 1 while a network is open (between a successful ENopen and ENclose). */
FAKE_TOOLKIT_CONTROL_API int FakeToolkit_isOpen(void);

#ifdef __cplusplus
}
#endif

#endif
