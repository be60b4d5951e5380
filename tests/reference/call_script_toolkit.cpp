// Runs a call script (call_scripts.md) on our engine through its
// project-handle functions and prints one line per call, as
// call_script_check.mjs prints them for epanet-js.
// Usage: call_script_toolkit <script> <work folder>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/include/toolkit_api.h"

namespace {

// Twelve significant digits, with trailing zeros dropped by %g: 0.5 prints as 0.5. The output is
// compared as text, so a change here must be made in the other producer too.
std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.12g", v);
  return text;
}

// Binary mode keeps line ends as they are in the file. A path that cannot be opened gives an empty
// string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The network text with option lines (separated by "|") added at the top
// of [OPTIONS].
std::string withOptionLines(std::string text, const std::string& lines) {
  // Each part is trimmed of spaces and blank parts are dropped, so "A 1 | | B 2" adds the two
  // lines " A 1" and " B 2".
  std::string added, line;
  std::istringstream parts(lines);
  while (std::getline(parts, line, '|')) {
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const size_t last = line.find_last_not_of(' ');
    added += " " + line.substr(first, last - first + 1) + "\n";
  }
  // The heading has to stand exactly like this, with the line feed right after the bracket;
  // otherwise the text is returned without the added lines.
  const std::string head = "[OPTIONS]\n";
  const size_t at = text.find(head);
  if (at != std::string::npos) text.insert(at + head.size(), added);
  return text;
}

// State that lasts from one script line to the next: the project handle, the calls waiting for the
// next run, and the number of network copies written so far.
struct Script {
  std::string folder, work;
  EN_Project ph = nullptr;
  bool open = false;
  // A multimap keeps entries of equal key in the order they were inserted, so calls set for the
  // same period are made in script order.
  std::multimap<long, std::vector<std::string>> scheduled;  // "at" calls by period time
  int files = 0;
};

// One call's line: the call as written, its code, then its values when it
// succeeded (a warning below 100 counts as success and prints 0).
void report(const std::string& call, int code, const std::vector<std::string>& values) {
  std::string line = call + " => " + std::to_string(code >= 100 ? code : 0);
  if (code < 100)
    for (const std::string& v : values) line += " " + v;
  std::printf("%s\n", line.c_str());
}

// A word left out counts as 0, here and in real(). A word that does not start with a number makes
// std::stoi or std::stod throw.
int arg(const std::vector<std::string>& w, size_t i) { return i < w.size() ? std::stoi(w[i]) : 0; }
double real(const std::vector<std::string>& w, size_t i) { return i < w.size() ? std::stod(w[i]) : 0.0; }

// Declared ahead because the two functions need each other: call() starts run(), and run() makes
// the scheduled calls through call().
int call(Script& s, const std::vector<std::string>& w, std::vector<std::string>& out);

// A hydraulic run: per period "H t tstep", the node pressures and the link
// flows; the scheduled calls of a period go between ENrunH and ENnextH.
int run(Script& s, std::vector<std::string>& out) {
  int nodes = 0, links = 0;
  EN_getcount(s.ph, EN_NODECOUNT, &nodes);
  EN_getcount(s.ph, EN_LINKCOUNT, &links);
  int code = EN_openH(s.ph);
  // When opening fails this is skipped, the loop below does not start, and control goes straight
  // to EN_closeH with the failing code kept for the return.
  if (code < 100) code = EN_initH(s.ph, EN_NOSAVE);
  long t = 0, step = 0;
  while (code < 100) {
    code = EN_runH(s.ph, &t);
    if (code >= 100) break;
    // Pressures and flows are read before the scheduled calls are made, so a period's lines show
    // the state those calls had not yet touched.
    std::string p = "p", q = "q";
    for (int i = 1; i <= nodes; ++i) {
      double v = 0.0;
      EN_getnodevalue(s.ph, i, EN_PRESSURE, &v);
      p += " " + number(v);
    }
    for (int j = 1; j <= links; ++j) {
      double v = 0.0;
      EN_getlinkvalue(s.ph, j, EN_FLOW, &v);
      q += " " + number(v);
    }
    // The match is on the exact second: a call scheduled for a time at which no period starts is
    // not made.
    auto range = s.scheduled.equal_range(t);
    std::vector<std::string> lines;
    for (auto it = range.first; it != range.second; ++it) {
      // Values read by a scheduled call are dropped; its indented line carries only the call and
      // its code.
      std::vector<std::string> values;
      std::string text;
      for (const std::string& x : it->second) text += (text.empty() ? "" : " ") + x;
      const int c = call(s, it->second, values);
      std::string line = "  " + text + " => " + std::to_string(c >= 100 ? c : 0);
      // The lines are held back because the H line has to come first, and it needs the step that
      // EN_nextH returns only after these calls.
      lines.push_back(line);
    }
    code = EN_nextH(s.ph, &step);
    std::printf("H %ld %ld\n%s\n%s\n", t, step, p.c_str(), q.c_str());
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    // A step of 0 marks the end of the run. The last period has been printed by then, also when
    // EN_nextH failed.
    if (code >= 100 || step <= 0) break;
  }
  EN_closeH(s.ph);
  // Scheduled calls serve one run only. Those whose time never came are dropped here too, so they
  // cannot turn up in a later run.
  s.scheduled.clear();
  // The run has printed its periods itself, so its own report line, which follows them, holds just
  // the code.
  out.clear();
  return code;
}

// Makes one call, chosen by its first word, so w must not be empty. Values are put into out even
// when the call fails; report() then leaves them out, going by the returned code.
int call(Script& s, const std::vector<std::string>& w, std::vector<std::string>& out) {
  const std::string& name = w[0];
  if (name == "open") {
    std::string line;
    // The line was split at blanks, so the words after the network name are joined again before
    // withOptionLines splits them at "|".
    for (size_t i = 2; i < w.size(); ++i) line += (line.empty() ? "" : " ") + w[i];
    const std::string inp = s.work + "/net" + std::to_string(++s.files) + ".inp";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // EN_open reads the file. The network beside the script stays unchanged, as each open writes a
    // new numbered copy, net1.inp, then net2.inp.
    std::ofstream(inp, std::ios::binary) << withOptionLines(readFile(s.folder + "/" + w[1]), line);
    const int code = EN_open(s.ph, inp.c_str(), (s.work + "/net.rpt").c_str(), "");
    // Warnings, with codes below 100, still leave a network open, which main() has to close at the
    // end.
    s.open = code < 100;
    return code;
  }
  if (name == "close") {
    s.open = false;
    return EN_close(s.ph);
  }
  if (name == "run") return run(s, out);
  if (name == "getoption" || name == "getflowunits" || name == "getcount") {
    double v = 0.0;
    int n = 0;
    const int code = name == "getoption"      ? EN_getoption(s.ph, arg(w, 1), &v)
                     : name == "getflowunits" ? EN_getflowunits(s.ph, &n)
                                              : EN_getcount(s.ph, arg(w, 1), &n);
    out = {name == "getoption" ? number(v) : std::to_string(n)};
    return code;
  }
  if (name == "setoption") return EN_setoption(s.ph, arg(w, 1), real(w, 2));
  if (name == "getnodevalue" || name == "getlinkvalue") {
    double v = 0.0;
    const int code = name == "getnodevalue" ? EN_getnodevalue(s.ph, arg(w, 1), arg(w, 2), &v)
                                            : EN_getlinkvalue(s.ph, arg(w, 1), arg(w, 2), &v);
    out = {number(v)};
    return code;
  }
  if (name == "setnodevalue") return EN_setnodevalue(s.ph, arg(w, 1), arg(w, 2), real(w, 3));
  if (name == "getrule") {
    int a = 0, b = 0, c = 0;
    double priority = 0.0;
    const int code = EN_getrule(s.ph, arg(w, 1), &a, &b, &c, &priority);
    out = {std::to_string(a), std::to_string(b), std::to_string(c), number(priority)};
    return code;
  }
  if (name == "getruleid") {
    // One more than the longest ID for the terminator, and empty at the start so that it is a
    // valid string whatever the call returns.
    char id[TK_MAX_ID + 1] = "";
    const int code = EN_getruleID(s.ph, arg(w, 1), id);
    out = {id};
    return code;
  }
  if (name == "getpremise") {
    // The order of the six slots is the order of the call's output arguments and also that of the
    // printed values.
    int v[6] = {0, 0, 0, 0, 0, 0};
    double value = 0.0;
    const int code = EN_getpremise(s.ph, arg(w, 1), arg(w, 2), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &value);
    out.clear();
    for (int x : v) out.push_back(std::to_string(x));
    out.push_back(number(value));
    return code;
  }
  if (name == "getthenaction" || name == "getelseaction") {
    int link = 0, status = 0;
    double setting = 0.0;
    const int code = name == "getthenaction"
                         ? EN_getthenaction(s.ph, arg(w, 1), arg(w, 2), &link, &status, &setting)
                         : EN_getelseaction(s.ph, arg(w, 1), arg(w, 2), &link, &status, &setting);
    out = {std::to_string(link), std::to_string(status), number(setting)};
    return code;
  }
  if (name == "getruleenabled" || name == "getcontrolenabled") {
    int enabled = 0;
    const int code = name == "getruleenabled" ? EN_getruleenabled(s.ph, arg(w, 1), &enabled)
                                              : EN_getcontrolenabled(s.ph, arg(w, 1), &enabled);
    out = {std::to_string(enabled)};
    return code;
  }
  if (name == "setruleenabled") return EN_setruleenabled(s.ph, arg(w, 1), arg(w, 2));
  if (name == "setcontrolenabled") return EN_setcontrolenabled(s.ph, arg(w, 1), arg(w, 2));
  if (name == "getcontrol") {
    int type = 0, link = 0, node = 0;
    double setting = 0.0, level = 0.0;
    const int code = EN_getcontrol(s.ph, arg(w, 1), &type, &link, &setting, &node, &level);
    out = {std::to_string(type), std::to_string(link), number(setting), std::to_string(node), number(level)};
    return code;
  }
  if (name == "setcontrol")
    return EN_setcontrol(s.ph, arg(w, 1), arg(w, 2), arg(w, 3), real(w, 4), arg(w, 5), real(w, 6));
  std::fprintf(stderr, "call_script_toolkit: unknown call '%s'\n", name.c_str());
  // Ends the whole run, so a mistyped call name cannot pass as a line of output.
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: call_script_toolkit <script> <work folder>\n");
    return 2;
  }
  Script s;
  const std::string script = argv[1];
  // Networks are looked up beside the script, not in the current folder; a script path without a
  // slash means ".".
  const size_t slash = script.find_last_of('/');
  s.folder = slash == std::string::npos ? "." : script.substr(0, slash);
  s.work = argv[2];
  if (EN_createproject(&s.ph) != 0) return 2;
  std::istringstream lines(readFile(script));
  for (std::string line; std::getline(lines, line);) {
    // A script with CRLF line ends leaves a carriage return on each line, which would otherwise
    // end up in text that is matched or echoed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == "at") {
      // at <seconds> <call...>: made in the next run, at that period
      s.scheduled.emplace(std::stol(w.at(1)), std::vector<std::string>(w.begin() + 2, w.end()));
      continue;
    }
    std::vector<std::string> out;
    std::string text;
    for (const std::string& x : w) text += (text.empty() ? "" : " ") + x;
    // out is passed by reference, so report() sees the values call() has filled in, whatever the
    // order in which the arguments are evaluated.
    report(text, call(s, w, out), out);
  }
  if (s.open) EN_close(s.ph);
  EN_deleteproject(s.ph);
  return 0;
}
