/* Public interface of the Velmocode toolkit engine: the EPANET 2 toolkit
 * functions with the published codes, in two forms. The project-handle
 * form of EPANET 2.2 (EN_ names: a project handle first, double-precision
 * values, long times) runs any number of projects, one per thread at a
 * time; the 2.0-style form (EN names without the underscore,
 * single-precision values) acts on one default project. Plain C, so that C
 * callers and binding code can include it.
 */
#ifndef VELMO_TOOLKIT_API_H
#define VELMO_TOOLKIT_API_H

#if defined(_WIN32)
#  if defined(TOOLKIT_BUILDING)
#    define TOOLKIT_EXPORT __declspec(dllexport)
#  else
#    define TOOLKIT_EXPORT __declspec(dllimport)
#  endif
#  if !defined(_WIN64)
#    define TOOLKIT_CALL __stdcall
#  else
#    define TOOLKIT_CALL
#  endif
#else
#  define TOOLKIT_EXPORT __attribute__((visibility("default")))
#  define TOOLKIT_CALL
#endif

#ifdef __cplusplus
#define TOOLKIT_API extern "C" TOOLKIT_EXPORT int TOOLKIT_CALL
#else
#define TOOLKIT_API extern TOOLKIT_EXPORT int TOOLKIT_CALL
#endif

/* Longest ID, without the terminating NUL. */
#define TK_MAX_ID 31

/* Object counts (ENgetcount) */
enum TkCountCode { EN_NODECOUNT = 0, EN_TANKCOUNT = 1, EN_LINKCOUNT = 2, EN_PATCOUNT = 3,
                   EN_CURVECOUNT = 4, EN_CONTROLCOUNT = 5, EN_RULECOUNT = 6 };

/* Node properties (ENgetnodevalue / ENsetnodevalue) */
enum TkNodeProperty {
  EN_ELEVATION = 0, EN_BASEDEMAND = 1, EN_PATTERN = 2, EN_EMITTER = 3, EN_INITQUAL = 4,
  EN_SOURCEQUAL = 5, EN_SOURCEPAT = 6, EN_SOURCETYPE = 7, EN_TANKLEVEL = 8, EN_DEMAND = 9,
  EN_HEAD = 10, EN_PRESSURE = 11, EN_QUALITY = 12, EN_SOURCEMASS = 13, EN_INITVOLUME = 14,
  EN_MIXMODEL = 15, EN_MIXZONEVOL = 16, EN_TANKDIAM = 17, EN_MINVOLUME = 18, EN_VOLCURVE = 19,
  EN_MINLEVEL = 20, EN_MAXLEVEL = 21, EN_MIXFRACTION = 22, EN_TANK_KBULK = 23, EN_TANKVOLUME = 24,
  EN_MAXVOLUME = 25, EN_CANOVERFLOW = 26, EN_DEMANDDEFICIT = 27, EN_NODE_INCONTROL = 28,
  EN_EMITTERFLOW = 29, EN_LEAKAGEFLOW = 30, EN_DEMANDFLOW = 31, EN_FULLDEMAND = 32
};

/* Link properties (ENgetlinkvalue / ENsetlinkvalue) */
enum TkLinkProperty {
  EN_DIAMETER = 0, EN_LENGTH = 1, EN_ROUGHNESS = 2, EN_MINORLOSS = 3, EN_INITSTATUS = 4,
  EN_INITSETTING = 5, EN_KBULK = 6, EN_KWALL = 7, EN_FLOW = 8, EN_VELOCITY = 9, EN_HEADLOSS = 10,
  EN_STATUS = 11, EN_SETTING = 12, EN_ENERGY = 13, EN_LINKQUAL = 14, EN_LINKPATTERN = 15,
  EN_PUMP_STATE = 16, EN_PUMP_EFFIC = 17, EN_PUMP_POWER = 18, EN_PUMP_HCURVE = 19,
  EN_PUMP_ECURVE = 20, EN_PUMP_ECOST = 21, EN_PUMP_EPAT = 22, EN_LINK_INCONTROL = 23,
  EN_GPV_CURVE = 24, EN_PCV_CURVE = 25, EN_LEAK_AREA = 26, EN_LEAK_EXPAN = 27, EN_LINK_LEAKAGE = 28,
  EN_VALVE_TYPE = 29
};

/* Time parameters (ENgettimeparam / ENsettimeparam) */
enum TkTimeParameter {
  EN_DURATION = 0, EN_HYDSTEP = 1, EN_QUALSTEP = 2, EN_PATTERNSTEP = 3, EN_PATTERNSTART = 4,
  EN_REPORTSTEP = 5, EN_REPORTSTART = 6, EN_RULESTEP = 7, EN_STATISTIC = 8, EN_PERIODS = 9,
  EN_STARTTIME = 10, EN_HTIME = 11, EN_QTIME = 12, EN_HALTFLAG = 13, EN_NEXTEVENT = 14,
  EN_NEXTEVENTTANK = 15
};

/* Analysis options (ENgetoption / ENsetoption) */
enum TkOption {
  EN_TRIALS = 0, EN_ACCURACY = 1, EN_TOLERANCE = 2, EN_EMITEXPON = 3, EN_DEMANDMULT = 4,
  EN_HEADERROR = 5, EN_FLOWCHANGE = 6, EN_HEADLOSSFORM = 7, EN_GLOBALEFFIC = 8, EN_GLOBALPRICE = 9,
  EN_GLOBALPATTERN = 10, EN_DEMANDCHARGE = 11, EN_SP_GRAVITY = 12, EN_SP_VISCOS = 13,
  EN_UNBALANCED = 14, EN_CHECKFREQ = 15, EN_MAXCHECK = 16, EN_DAMPLIMIT = 17, EN_SP_DIFFUS = 18,
  EN_BULKORDER = 19, EN_WALLORDER = 20, EN_TANKORDER = 21, EN_CONCENLIMIT = 22, EN_DEMANDPATTERN = 23,
  EN_EMITBACKFLOW = 24, EN_PRESS_UNITS = 25, EN_STATUS_REPORT = 26
};

/* Pressure units (EN_PRESS_UNITS) and status report levels (EN_STATUS_REPORT) */
enum TkPressureUnits { EN_PSI = 0, EN_KPA = 1, EN_METERS = 2, EN_BAR = 3, EN_FEET = 4 };
enum TkStatusReport { EN_NO_REPORT = 0, EN_NORMAL_REPORT = 1, EN_FULL_REPORT = 2 };

enum TkNodeType { EN_JUNCTION = 0, EN_RESERVOIR = 1, EN_TANK = 2 };
enum TkLinkType { EN_CVPIPE = 0, EN_PIPE = 1, EN_PUMP = 2, EN_PRV = 3, EN_PSV = 4, EN_PBV = 5,
                  EN_FCV = 6, EN_TCV = 7, EN_GPV = 8 };
enum TkQualityType { EN_NONE = 0, EN_CHEM = 1, EN_AGE = 2, EN_TRACE = 3 };
enum TkSourceType { EN_CONCEN = 0, EN_MASS = 1, EN_SETPOINT = 2, EN_FLOWPACED = 3 };
enum TkFlowUnits { EN_CFS = 0, EN_GPM = 1, EN_MGD = 2, EN_IMGD = 3, EN_AFD = 4, EN_LPS = 5,
                   EN_LPM = 6, EN_MLD = 7, EN_CMH = 8, EN_CMD = 9 };
enum TkControlType { EN_LOWLEVEL = 0, EN_HILEVEL = 1, EN_TIMER = 2, EN_TIMEOFDAY = 3 };
enum TkMixModel { EN_MIX1 = 0, EN_MIX2 = 1, EN_FIFO = 2, EN_LIFO = 3 };
enum TkLinkStatus { EN_CLOSED = 0, EN_OPEN = 1 };
enum TkInitHydFlag { EN_NOSAVE = 0, EN_SAVE = 1, EN_INITFLOW = 10, EN_SAVE_AND_INIT = 11 };

/* Rule-based controls (EN_getpremise, EN_getthenaction). A premise's
 * logical operator is TK_RULE_AND for its IF and AND clauses, TK_RULE_OR
 * for OR; its relational operator is one of EN_R_EQ to EN_R_GT (IS, NOT,
 * BELOW and ABOVE read as their symbols). A premise or action on a status
 * gives its value or setting as EN_MISSING; an action that sets a setting
 * gives status -1. */
enum TkRuleLogic { TK_RULE_IF = 1, TK_RULE_AND = 2, TK_RULE_OR = 3 };
enum TkRuleObject { EN_R_NODE = 6, EN_R_LINK = 7, EN_R_SYSTEM = 8 };
enum TkRuleVariable {
  EN_R_DEMAND = 0, EN_R_HEAD = 1, EN_R_GRADE = 2, EN_R_LEVEL = 3, EN_R_PRESSURE = 4, EN_R_FLOW = 5,
  EN_R_STATUS = 6, EN_R_SETTING = 7, EN_R_POWER = 8, EN_R_TIME = 9, EN_R_CLOCKTIME = 10,
  EN_R_FILLTIME = 11, EN_R_DRAINTIME = 12
};
enum TkRuleOperator { EN_R_EQ = 0, EN_R_NE = 1, EN_R_LE = 2, EN_R_GE = 3, EN_R_LT = 4, EN_R_GT = 5,
                      EN_R_IS = 6, EN_R_NOT = 7, EN_R_BELOW = 8, EN_R_ABOVE = 9 };
enum TkRuleStatus { EN_R_IS_OPEN = 1, EN_R_IS_CLOSED = 2, EN_R_IS_ACTIVE = 3 };
#define EN_MISSING (-1.0e10)

/* Project handles. A project made by EN_createproject holds no network
 * until EN_open; projects share no state, so separate threads may each run
 * their own (a project is used by one thread at a time). A null handle, or
 * one deleted within the last 1024 deletions, makes a call return 102
 * (no network data); EN_createproject(NULL) and EN_deleteproject of such a
 * handle return -1, as EPANET's do when they fail. */
typedef struct TkProject* EN_Project;

TOOLKIT_API EN_createproject(EN_Project* ph);
TOOLKIT_API EN_deleteproject(EN_Project ph);

/* Project and files (EN_getversion and EN_geterror take no project) */
TOOLKIT_API EN_open(EN_Project ph, const char* inpFile, const char* rptFile, const char* outFile);
TOOLKIT_API EN_close(EN_Project ph);
TOOLKIT_API EN_getversion(int* version);
TOOLKIT_API EN_geterror(int errcode, char* errmsg, int maxLen);
TOOLKIT_API EN_writeline(EN_Project ph, const char* line);
TOOLKIT_API EN_report(EN_Project ph);
TOOLKIT_API EN_getcount(EN_Project ph, int object, int* count);
TOOLKIT_API EN_getflowunits(EN_Project ph, int* units);
TOOLKIT_API EN_getqualtype(EN_Project ph, int* qualType, int* traceNode);
TOOLKIT_API EN_setqualtype(EN_Project ph, int qualType, const char* chemName, const char* chemUnits,
                           const char* traceNode);

/* Nodes */
TOOLKIT_API EN_getnodeindex(EN_Project ph, const char* id, int* index);
TOOLKIT_API EN_getnodeid(EN_Project ph, int index, char* id);
TOOLKIT_API EN_getnodetype(EN_Project ph, int index, int* nodeType);
TOOLKIT_API EN_getnodevalue(EN_Project ph, int index, int property, double* value);
TOOLKIT_API EN_setnodevalue(EN_Project ph, int index, int property, double value);
TOOLKIT_API EN_getnumdemands(EN_Project ph, int nodeIndex, int* numDemands);
TOOLKIT_API EN_getbasedemand(EN_Project ph, int nodeIndex, int demandIndex, double* baseDemand);
TOOLKIT_API EN_setbasedemand(EN_Project ph, int nodeIndex, int demandIndex, double baseDemand);
TOOLKIT_API EN_getdemandpattern(EN_Project ph, int nodeIndex, int demandIndex, int* patIndex);
TOOLKIT_API EN_getcoord(EN_Project ph, int index, double* x, double* y);

/* Links */
TOOLKIT_API EN_getlinkindex(EN_Project ph, const char* id, int* index);
TOOLKIT_API EN_getlinkid(EN_Project ph, int index, char* id);
TOOLKIT_API EN_getlinktype(EN_Project ph, int index, int* linkType);
TOOLKIT_API EN_getlinknodes(EN_Project ph, int index, int* node1, int* node2);
TOOLKIT_API EN_getlinkvalue(EN_Project ph, int index, int property, double* value);
TOOLKIT_API EN_setlinkvalue(EN_Project ph, int index, int property, double value);
TOOLKIT_API EN_getpumptype(EN_Project ph, int linkIndex, int* pumpType);
TOOLKIT_API EN_getheadcurveindex(EN_Project ph, int linkIndex, int* curveIndex);
TOOLKIT_API EN_getvertexcount(EN_Project ph, int index, int* count);
TOOLKIT_API EN_getvertex(EN_Project ph, int index, int vertex, double* x, double* y);

/* Time parameters and options */
TOOLKIT_API EN_gettimeparam(EN_Project ph, int param, long* value);
TOOLKIT_API EN_settimeparam(EN_Project ph, int param, long value);
TOOLKIT_API EN_getoption(EN_Project ph, int option, double* value);
TOOLKIT_API EN_setoption(EN_Project ph, int option, double value);

/* Patterns and curves */
TOOLKIT_API EN_addpattern(EN_Project ph, const char* id);
TOOLKIT_API EN_getpatternindex(EN_Project ph, const char* id, int* index);
TOOLKIT_API EN_getpatternid(EN_Project ph, int index, char* id);
TOOLKIT_API EN_getpatternlen(EN_Project ph, int index, int* len);
TOOLKIT_API EN_getpatternvalue(EN_Project ph, int index, int period, double* value);
TOOLKIT_API EN_setpatternvalue(EN_Project ph, int index, int period, double value);
TOOLKIT_API EN_setpattern(EN_Project ph, int index, double* values, int len);
TOOLKIT_API EN_getaveragepatternvalue(EN_Project ph, int index, double* value);
TOOLKIT_API EN_addcurve(EN_Project ph, const char* id);
TOOLKIT_API EN_getcurveindex(EN_Project ph, const char* id, int* index);
TOOLKIT_API EN_getcurveid(EN_Project ph, int index, char* id);
TOOLKIT_API EN_getcurvelen(EN_Project ph, int index, int* len);
TOOLKIT_API EN_getcurvevalue(EN_Project ph, int curveIndex, int pointIndex, double* x, double* y);
TOOLKIT_API EN_setcurvevalue(EN_Project ph, int curveIndex, int pointIndex, double x, double y);
TOOLKIT_API EN_setcurve(EN_Project ph, int index, double* xValues, double* yValues, int nPoints);

/* Simple controls */
TOOLKIT_API EN_getcontrol(EN_Project ph, int index, int* type, int* linkIndex, double* setting, int* nodeIndex,
                          double* level);
TOOLKIT_API EN_setcontrol(EN_Project ph, int index, int type, int linkIndex, double setting, int nodeIndex,
                          double level);
/* A control switched off (0) takes no part in the simulation; 1 switches
 * it back on. EN_setcontrol with a link switches it on too. */
TOOLKIT_API EN_getcontrolenabled(EN_Project ph, int index, int* enabled);
TOOLKIT_API EN_setcontrolenabled(EN_Project ph, int index, int enabled);

/* Rule-based controls (rule count: EN_getcount with EN_RULECOUNT). A rule
 * switched off neither acts nor takes its ELSE actions. */
TOOLKIT_API EN_getrule(EN_Project ph, int index, int* nPremises, int* nThenActions, int* nElseActions,
                       double* priority);
TOOLKIT_API EN_getruleID(EN_Project ph, int index, char* id);
TOOLKIT_API EN_getpremise(EN_Project ph, int ruleIndex, int premiseIndex, int* logop, int* object, int* objIndex,
                          int* variable, int* relop, int* status, double* value);
TOOLKIT_API EN_getthenaction(EN_Project ph, int ruleIndex, int actionIndex, int* linkIndex, int* status,
                             double* setting);
TOOLKIT_API EN_getelseaction(EN_Project ph, int ruleIndex, int actionIndex, int* linkIndex, int* status,
                             double* setting);
TOOLKIT_API EN_getruleenabled(EN_Project ph, int index, int* enabled);
TOOLKIT_API EN_setruleenabled(EN_Project ph, int index, int enabled);

/* Hydraulic analysis */
TOOLKIT_API EN_solveH(EN_Project ph);
TOOLKIT_API EN_saveH(EN_Project ph);
TOOLKIT_API EN_openH(EN_Project ph);
TOOLKIT_API EN_initH(EN_Project ph, int initFlag);
TOOLKIT_API EN_runH(EN_Project ph, long* currentTime);
TOOLKIT_API EN_nextH(EN_Project ph, long* tStep);
TOOLKIT_API EN_closeH(EN_Project ph);

/* Water quality analysis */
TOOLKIT_API EN_solveQ(EN_Project ph);
TOOLKIT_API EN_openQ(EN_Project ph);
TOOLKIT_API EN_initQ(EN_Project ph, int saveFlag);
TOOLKIT_API EN_runQ(EN_Project ph, long* currentTime);
TOOLKIT_API EN_nextQ(EN_Project ph, long* tStep);
TOOLKIT_API EN_stepQ(EN_Project ph, long* timeLeft);
TOOLKIT_API EN_closeQ(EN_Project ph);

/* The 2.0-style functions, on the default project */

/* Project and files */
TOOLKIT_API ENopen(const char* inpFile, const char* rptFile, const char* outFile);
TOOLKIT_API ENclose(void);
TOOLKIT_API ENgetversion(int* version);
TOOLKIT_API ENgeterror(int errcode, char* errmsg, int maxLen);
TOOLKIT_API ENwriteline(const char* line);
TOOLKIT_API ENreport(void);
TOOLKIT_API ENgetcount(int code, int* count);
TOOLKIT_API ENgetflowunits(int* units);
TOOLKIT_API ENgetqualtype(int* qualType, int* traceNode);
TOOLKIT_API ENsetqualtype(int qualType, const char* chemName, const char* chemUnits, const char* traceNode);

/* Nodes */
TOOLKIT_API ENgetnodeindex(const char* id, int* index);
TOOLKIT_API ENgetnodeid(int index, char* id);
TOOLKIT_API ENgetnodetype(int index, int* nodeType);
TOOLKIT_API ENgetnodevalue(int index, int property, float* value);
TOOLKIT_API ENsetnodevalue(int index, int property, float value);
TOOLKIT_API ENgetnumdemands(int nodeIndex, int* numDemands);
TOOLKIT_API ENgetbasedemand(int nodeIndex, int demandIndex, float* baseDemand);
TOOLKIT_API ENsetbasedemand(int nodeIndex, int demandIndex, float baseDemand);
TOOLKIT_API ENgetdemandpattern(int nodeIndex, int demandIndex, int* patIndex);
TOOLKIT_API ENgetcoord(int index, double* x, double* y);

/* Links */
TOOLKIT_API ENgetlinkindex(const char* id, int* index);
TOOLKIT_API ENgetlinkid(int index, char* id);
TOOLKIT_API ENgetlinktype(int index, int* linkType);
TOOLKIT_API ENgetlinknodes(int index, int* node1, int* node2);
TOOLKIT_API ENgetlinkvalue(int index, int property, float* value);
TOOLKIT_API ENsetlinkvalue(int index, int property, float value);
TOOLKIT_API ENgetpumptype(int linkIndex, int* pumpType);
TOOLKIT_API ENgetheadcurveindex(int linkIndex, int* curveIndex);
TOOLKIT_API ENgetvertexcount(int index, int* count);
TOOLKIT_API ENgetvertex(int index, int vertex, double* x, double* y);

/* Time parameters and options */
TOOLKIT_API ENgettimeparam(int param, long* value);
TOOLKIT_API ENsettimeparam(int param, long value);
TOOLKIT_API ENgetoption(int option, float* value);
TOOLKIT_API ENsetoption(int option, float value);

/* Patterns and curves */
TOOLKIT_API ENaddpattern(const char* id);
TOOLKIT_API ENgetpatternindex(const char* id, int* index);
TOOLKIT_API ENgetpatternid(int index, char* id);
TOOLKIT_API ENgetpatternlen(int index, int* len);
TOOLKIT_API ENgetpatternvalue(int index, int period, float* value);
TOOLKIT_API ENsetpatternvalue(int index, int period, float value);
TOOLKIT_API ENsetpattern(int index, float* values, int len);
TOOLKIT_API ENgetaveragepatternvalue(int index, float* value);
TOOLKIT_API ENaddcurve(const char* id);
TOOLKIT_API ENgetcurveindex(const char* id, int* index);
TOOLKIT_API ENgetcurveid(int index, char* id);
TOOLKIT_API ENgetcurvelen(int index, int* len);
TOOLKIT_API ENgetcurvevalue(int curveIndex, int pointIndex, float* x, float* y);
TOOLKIT_API ENsetcurvevalue(int curveIndex, int pointIndex, float x, float y);
TOOLKIT_API ENsetcurve(int index, float* xValues, float* yValues, int nPoints);

/* Simple controls */
TOOLKIT_API ENgetcontrol(int index, int* type, int* linkIndex, float* setting, int* nodeIndex, float* level);
TOOLKIT_API ENsetcontrol(int index, int type, int linkIndex, float setting, int nodeIndex, float level);
TOOLKIT_API ENgetcontrolenabled(int index, int* enabled);
TOOLKIT_API ENsetcontrolenabled(int index, int enabled);

/* Rule-based controls */
TOOLKIT_API ENgetrule(int index, int* nPremises, int* nThenActions, int* nElseActions, float* priority);
TOOLKIT_API ENgetruleID(int index, char* id);
TOOLKIT_API ENgetpremise(int ruleIndex, int premiseIndex, int* logop, int* object, int* objIndex, int* variable,
                         int* relop, int* status, float* value);
TOOLKIT_API ENgetthenaction(int ruleIndex, int actionIndex, int* linkIndex, int* status, float* setting);
TOOLKIT_API ENgetelseaction(int ruleIndex, int actionIndex, int* linkIndex, int* status, float* setting);
TOOLKIT_API ENgetruleenabled(int index, int* enabled);
TOOLKIT_API ENsetruleenabled(int index, int enabled);

/* Hydraulic analysis */
TOOLKIT_API ENsolveH(void);
TOOLKIT_API ENsaveH(void);
TOOLKIT_API ENopenH(void);
TOOLKIT_API ENinitH(int initFlag);
TOOLKIT_API ENrunH(long* currentTime);
TOOLKIT_API ENnextH(long* tStep);
TOOLKIT_API ENcloseH(void);

/* Water quality analysis */
TOOLKIT_API ENsolveQ(void);
TOOLKIT_API ENopenQ(void);
TOOLKIT_API ENinitQ(int saveFlag);
TOOLKIT_API ENrunQ(long* currentTime);
TOOLKIT_API ENnextQ(long* tStep);
TOOLKIT_API ENstepQ(long* timeLeft);
TOOLKIT_API ENcloseQ(void);

#endif /* VELMO_TOOLKIT_API_H */
