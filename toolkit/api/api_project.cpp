// Exported toolkit functions: project and files, counts, units, quality
// type, error texts and the version.
#include <cstdio>
#include <new>
#include <deque>
#include <memory>
#include <mutex>

#include "toolkit/api/api_common.h"
#include "toolkit/hydraulics/prefix_reuse.h"
#include "toolkit/hydraulics/hydraulics.h"
#include "toolkit/input/parse_cache.h"
#include "toolkit/quality/quality.h"
#include "toolkit/report/report.h"
#include "toolkit/report/summary.h"

using namespace engine;

namespace {

// Compares the names as written, so two spellings of one path count as different files. A null or
// empty name matches nothing, which lets a caller leave both the report and the output name empty.
bool sameFile(const char* a, const char* b) { return a && b && *a && std::strcmp(a, b) == 0; }

// Brings a project back to the state of having no network. EN_open, EN_close and EN_deleteproject
// all come through here, so it has to work on a project where nothing is open. The solvers and the
// report are closed first, while the network is still in place, and only then is the network moved
// away.
void resetProject(Project& p) {
  if (p.qualityOpen) closeQuality(p);
  p.qualityOpen = false;
  if (p.hydraulics.open) closeHydraulics(p);
  closeReport(p);
  p.open = false;
  // The closed network's storage is kept for the next open to fill again.
  p.spareNetwork = std::move(p.network);
  // A moved-from object is valid but its contents are unspecified, so a fresh network is assigned
  // to make the project plainly empty.
  p.network = Network();
  resetHydraulicState(p);
  p.quality.reset();
  p.inputPath.clear();
  p.reportPath.clear();
  p.outputPath.clear();
}

// Records of deleted projects. One is made over to a new project only
// after this many later deletions, so that a call through a recently
// deleted handle finds a record without a project and returns an error
// code, instead of reaching freed memory or another caller's project.
constexpr size_t kRetiredRecordsKept = 1024;

std::mutex recordsLock;  // guards retiredRecords; taken on create and delete only
// Owned here, so that the records still kept are freed when the library ends.
std::deque<std::unique_ptr<TkProject>> retiredRecords;

// Hands out the oldest retired record once more than kRetiredRecordsKept are waiting, otherwise a
// new one. With 1024 waiting it allocates; with 1025 it takes the front one and leaves 1024. A
// reused record has a null project, because EN_deleteproject clears it before retiring the record.
TkProject* newRecord() {
  std::lock_guard<std::mutex> lock(recordsLock);
  if (retiredRecords.size() <= kRetiredRecordsKept) return new TkProject;
  // Ownership is released before the pop, so pop_front destroys an empty pointer and not the
  // record about to be returned.
  TkProject* record = retiredRecords.front().release();
  retiredRecords.pop_front();
  return record;
}

// Takes ownership of the record. New arrivals go to the back, which keeps the front the longest
// retired, as newRecord expects.
void retireRecord(TkProject* record) {
  std::lock_guard<std::mutex> lock(recordsLock);
  retiredRecords.emplace_back(record);
}

}  // namespace

// Failures answer -1 and not a toolkit error code. The handle is set to null before anything is
// allocated, so a failed call leaves no stale value in it.
TOOLKIT_API EN_createproject(EN_Project* ph) {
  if (!ph) return -1;
  *ph = nullptr;
  // The nothrow form turns a failed allocation of the project into a null pointer, which becomes a
  // return code for the caller.
  Project* project = new (std::nothrow) Project;
  if (!project) return -1;
  TkProject* record = newRecord();
  record->project = project;
  *ph = record;
  return 0;
}

// The default handle is refused because the 2.0-style functions depend on it. Only the project is
// freed here; the record lives on in retiredRecords, so the handle's memory stays valid for late
// calls.
TOOLKIT_API EN_deleteproject(EN_Project ph) {
  if (!isLive(ph) || ph == defaultHandle()) return -1;
  Project* project = ph->project;
  // Cleared before the teardown, so the record no longer points at the project by the time it is
  // deleted and the record is retired.
  ph->project = nullptr;
  resetProject(*project);
  delete project;
  retireRecord(ph);
  return 0;
}

// Whatever the project held is closed first, so a call that then fails leaves no network open, not
// the former one. The open flag is set only at the end, after the input has been read without
// error.
TOOLKIT_API EN_open(EN_Project ph, const char* inpFile, const char* rptFile, const char* outFile) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  startHistory(p);
  resetProject(p);
  const char* inp = inpFile ? inpFile : "";
  const char* rpt = rptFile ? rptFile : "";
  const char* out = outFile ? outFile : "";
  // Checked before openReport, so the input is never opened as its own report. For example
  // "net.inp" with two empty names passes, while "net.inp" given as both input and report returns
  // kErrSameFiles.
  if (sameFile(inp, rpt) || sameFile(inp, out) || sameFile(rpt, out)) return kErrSameFiles;
  // Opened only to see whether it can be read. Doing this before openReport means that a missing
  // input leaves the report file untouched. An absent name has become "" and fails here too.
  if (std::FILE* f = std::fopen(inp, "rb")) {
    std::fclose(f);
  } else {
    return kErrInputOpen;
  }
  if (int e = openReport(p, rpt)) return e;
  p.inputPath = inp;
  p.outputPath = out;
  // resetProject has just moved the former network into spareNetwork; moving it back gives the
  // reader its storage. It may still hold the old contents, so the reader must replace them and
  // not add to them.
  p.network = std::move(p.spareNetwork);
  std::uint64_t source = 0;
  InputResult result = readInputFileCached(inp, p.network, p.inputText, source);
  // Written before the result code is looked at, so the reader's lines reach the report whether or
  // not the input is accepted.
  for (const std::string& line : result.reportLines) writeReportLine(p, line);
  // Any nonzero code fails the open, unlike in the solvers, where codes up to 100 are warnings.
  // The partly read network is dropped and the open flag stays false, so later calls answer
  // kErrNoNetwork.
  if (result.code) {
    writeReportEnd(p, reportMessage(result.code));
    p.network = Network();
    return result.code;
  }
  if (p.network.options.summaryReport) writeInputSummary(p);
  flushReport(p);  // the input summary is readable before any run
  p.open = true;
  historyOpened(p, source);
  return 0;
}

// Succeeds even when no network is open, so closing twice does no harm. The call is logged before
// the reset, and the handle can be used for another EN_open afterwards.
TOOLKIT_API EN_close(EN_Project ph) {
  if (!isLive(ph)) return kErrNoNetwork;
  logCall(*ph->project, LoggedCall::Close);
  resetProject(*ph->project);
  return 0;
}

TOOLKIT_API EN_getversion(int* version) {
  if (!version) return kErrNumber;
  *version = 20305;
  return 0;
}

// Copies as much of the text as fits and terminates it. Code 0 gives an empty text and succeeds; a
// code without a text empties the buffer and returns kErrParameter.
TOOLKIT_API EN_geterror(int errcode, char* errmsg, int maxLen) {
  if (!errmsg || maxLen <= 0) return kErrNumber;
  std::string text = errcode == 0 ? std::string() : apiMessage(errcode);
  if (errcode != 0 && *errorText(errcode) == '\0') {
    errmsg[0] = '\0';
    return kErrParameter;
  }
  // One byte is held back for the terminator, which memcpy does not add. A 30-character text with
  // maxLen 16 copies 15 bytes and puts the zero at errmsg[15]; maxLen 1 copies nothing.
  size_t n = text.size() < static_cast<size_t>(maxLen - 1) ? text.size() : static_cast<size_t>(maxLen - 1);
  std::memcpy(errmsg, text.data(), n);
  errmsg[n] = '\0';
  return 0;
}

// The call is logged before the open check, so refused calls are logged as well. A null line
// writes an empty one, and the flush makes each line readable at once.
TOOLKIT_API EN_writeline(EN_Project ph, const char* line) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::WriteLine, line);
  if (!p.open) return kErrNoNetwork;
  writeReportLine(p, line ? line : "");
  flushReport(p);
  return 0;
}

// The engine writes no results tables; the report holds the banner, input
// errors, solver messages and the status log.
TOOLKIT_API EN_report(EN_Project ph) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::Report);
  if (!p.open) return kErrNoNetwork;
  if (!p.hydraulics.saved) {
    writeReportError(p, kErrNoResults);
    flushReport(p);
    return kErrNoResults;
  }
  flushReport(p);
  return 0;
}

// The count is zeroed before the open check, so a closed project or an unknown code leaves 0 and
// not an old value.
TOOLKIT_API EN_getcount(EN_Project ph, int code, int* count) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!count) return kErrNumber;
  *count = 0;
  if (!p.open) return kErrNoNetwork;
  const Network& n = p.network;
  switch (code) {
    case EN_NODECOUNT: *count = static_cast<int>(n.nodes.size()); break;
    case EN_TANKCOUNT: *count = static_cast<int>(n.tanks.size()); break;
    case EN_LINKCOUNT: *count = static_cast<int>(n.links.size()); break;
    case EN_PATCOUNT: *count = static_cast<int>(n.patterns.size()); break;
    case EN_CURVECOUNT: *count = static_cast<int>(n.curves.size()); break;
    case EN_CONTROLCOUNT: *count = static_cast<int>(n.controls.size()); break;
    case EN_RULECOUNT: *count = static_cast<int>(n.rules.size()); break;
    default: return kErrParameter;
  }
  return 0;
}

// The enumerator's number is handed out unchanged, so the values of the flow unit enumeration are
// part of the public interface.
TOOLKIT_API EN_getflowunits(EN_Project ph, int* units) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!units) return kErrNumber;
  *units = 0;
  if (!p.open) return kErrNoNetwork;
  *units = static_cast<int>(p.network.options.flowUnits);
  return 0;
}

TOOLKIT_API EN_getqualtype(EN_Project ph, int* qualType, int* traceNode) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!qualType || !traceNode) return kErrNumber;
  *qualType = 0;
  *traceNode = 0;
  if (!p.open) return kErrNoNetwork;
  const Options& o = p.network.options;
  *qualType = static_cast<int>(o.qualityType);
  // Nodes are held 0-based and reported 1-based, so a held 4 reads as 5. For other quality types
  // the 0 set above stands for no trace node.
  if (o.qualityType == QualityType::Trace) *traceNode = o.traceNode + 1;
  return 0;
}

// All checks, including the search for the trace node, come before the first write to the options,
// so a refused call leaves the former quality settings intact.
TOOLKIT_API EN_setqualtype(EN_Project ph, int qualType, const char* chemName, const char* chemUnits,
                           const char* traceNode) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::SetQualType, qualType, chemName, chemUnits, traceNode);
  if (!p.open) return kErrNoNetwork;
  if (p.qualityOpen) return kErrSolverActive;
  // This range check is what makes the later cast to QualityType valid. It relies on the codes
  // from EN_NONE to EN_TRACE being contiguous and numbered like the enumeration.
  if (qualType < EN_NONE || qualType > EN_TRACE) return kErrParameter;
  Options& o = p.network.options;
  int trace = -1;
  if (qualType == EN_TRACE) {
    const int found = p.network.nodeIndex.find(traceNode ? traceNode : "");
    if (found < 0) return kErrTraceNode;
    trace = found;
  }
  o.qualityType = static_cast<QualityType>(qualType);
  // EN_NONE matches none of these branches, so the chemical name and units keep their earlier
  // values. Names given by the caller are cut to TK_MAX_ID bytes.
  if (qualType == EN_CHEM) {
    o.chemicalName = chemName ? chemName : "";
    o.chemicalUnits = chemUnits ? chemUnits : "";
    if (o.chemicalName.size() > TK_MAX_ID) o.chemicalName.resize(TK_MAX_ID);
    if (o.chemicalUnits.size() > TK_MAX_ID) o.chemicalUnits.resize(TK_MAX_ID);
  } else if (qualType == EN_AGE) {
    o.chemicalName = "Age";
    o.chemicalUnits = "hrs";
  } else if (qualType == EN_TRACE) {
    o.chemicalName = "Trace";
    o.chemicalUnits = "%";
  }
  // For types other than EN_TRACE this writes -1, which clears a trace node left by an earlier
  // call.
  o.traceNode = trace;
  return 0;
}

// The 2.0-style functions: the same on the default project.

TOOLKIT_API ENopen(const char* inpFile, const char* rptFile, const char* outFile) {
  return EN_open(defaultHandle(), inpFile, rptFile, outFile);
}

TOOLKIT_API ENclose(void) {
  return EN_close(defaultHandle());
}

TOOLKIT_API ENgetversion(int* version) {
  return EN_getversion(version);
}

TOOLKIT_API ENgeterror(int errcode, char* errmsg, int maxLen) {
  return EN_geterror(errcode, errmsg, maxLen);
}

TOOLKIT_API ENwriteline(const char* line) {
  return EN_writeline(defaultHandle(), line);
}

TOOLKIT_API ENreport(void) {
  return EN_report(defaultHandle());
}

TOOLKIT_API ENgetcount(int code, int* count) {
  return EN_getcount(defaultHandle(), code, count);
}

TOOLKIT_API ENgetflowunits(int* units) {
  return EN_getflowunits(defaultHandle(), units);
}

TOOLKIT_API ENgetqualtype(int* qualType, int* traceNode) {
  return EN_getqualtype(defaultHandle(), qualType, traceNode);
}

TOOLKIT_API ENsetqualtype(int qualType, const char* chemName, const char* chemUnits, const char* traceNode) {
  return EN_setqualtype(defaultHandle(), qualType, chemName, chemUnits, traceNode);
}
