/*
 * Builds the report page as one string and writes it to disk. renderReport appends the sections in
 * reading order to a single stream, taking run data from the result folder and the prepared rows,
 * curves and image lists from ReportContent. Text cells go through td, which escapes them, and
 * images go through figure, which embeds their bytes by way of dataUri and base64. The style sheet
 * and the sort script are constants pasted into the page, so their class names and the markup
 * written here must change together.
 */
#include "cli/report/html_report.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/curve_table.h"

namespace velmo::cli::report {
namespace {

// The selectors wrap, params, sortable, failed, id and note match classes set in renderReport and
// td; renaming one on either side silently drops its styling. The print rules remove the scroll
// boxes, which would cut off wide tables on paper, and hide the sort arrows.
const char* kStyle = R"(
body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,Helvetica,Arial,sans-serif;margin:0 auto;max-width:1100px;padding:12px;color:#1a1a1a;line-height:1.4}
h1{font-size:1.6em;margin:.3em 0}h2{font-size:1.25em;border-bottom:2px solid #ddd;padding-bottom:.2em;margin-top:1.6em}
.wrap{overflow-x:auto;-webkit-overflow-scrolling:touch}
table{border-collapse:collapse;font-size:.9em;margin:.5em 0}
th,td{border:1px solid #ccc;padding:3px 7px;text-align:right;white-space:nowrap}
th{background:#f0f0f0}td.id,th.id{text-align:left}table.params td{white-space:normal}
table.sortable th{cursor:pointer}table.sortable th:after{content:" \2195";color:#999}
tr.failed td{color:#a00}
img{max-width:100%;height:auto;border:1px solid #eee}
figure{margin:1em 0}figcaption{font-size:.9em;color:#444}
pre{background:#f7f7f7;padding:8px;overflow-x:auto;font-size:.85em}
.note{color:#444;font-size:.9em}
@media print{body{max-width:none;padding:0}.wrap{overflow:visible}table.sortable th:after{content:""}h2{page-break-after:avoid}figure,tr{page-break-inside:avoid}}
)";

// Sorts a table by the clicked column, largest first on the first click
// (the worst, for a measure), then the other way: numbers as numbers,
// empty cells last.
const char* kSortScript = R"(
document.querySelectorAll('table.sortable').forEach(function(table){
  table.querySelectorAll('th').forEach(function(th,col){
    th.addEventListener('click',function(){
      var body=table.tBodies[0],rows=Array.prototype.slice.call(body.rows);
      var up=th.getAttribute('data-dir')==='down';
      th.setAttribute('data-dir',up?'up':'down');
      rows.sort(function(a,b){
        var x=a.cells[col].textContent,y=b.cells[col].textContent;
        if(x===''&&y!=='')return 1;if(y===''&&x!=='')return -1;
        var nx=parseFloat(x),ny=parseFloat(y);
        var c=(!isNaN(nx)&&!isNaN(ny))?nx-ny:x.localeCompare(y);
        return up?c:-c;
      });
      rows.forEach(function(r){body.appendChild(r);});
    });
  });
});
)";

// Each 3 bytes become 4 digits of 6 bits, and a shorter tail is padded with equals signs to a full
// group of 4. The single byte 'M' (77) gives digit 77 >> 2 = 19, 'T', then the low two bits
// shifted up, 16, 'Q', and so "TQ==".
std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned char matter where char is signed: a byte of 128 or more would
    // otherwise extend its sign into the bits of its neighbours.
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += digits[v >> 18], out += digits[(v >> 12) & 63], out += digits[(v >> 6) & 63],
        out += digits[v & 63];
  }
  // One or two bytes are left. With one, the third digit is padding too; with two, it carries the
  // last 4 bits of the second byte.
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += digits[v >> 18], out += digits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Escapes its text, so callers must pass it raw; text escaped beforehand would show its entities
// on the page. The id flag picks the left-aligned cell style used for names.
std::string td(const std::string& text, bool id = false) {
  return std::string(id ? "<td class=\"id\">" : "<td>") + htmlEscape(text) + "</td>";
}

// Dividing by 3600.0 keeps the fraction: 5400 seconds give "1.50", where integer division would
// give 1.
std::string hours(int seconds) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2f", seconds / 3600.0);
  return s;
}

std::string joined(const std::vector<std::string>& ids) {
  std::string text;
  for (size_t i = 0; i < ids.size(); ++i) text += (i ? " " : "") + ids[i];
  return text;
}

// Pairs of parameter key and printed label, in the order of the table rows. The key must match the
// one in the folder's parameters exactly, or the row is left out.
const char* kParameterNames[][2] = {
    {"NameRun", "Run title"},
    {"NameWDS", "System name"},
    {"SystemFailMode", "Stress mode"},
    {"AnalysisType", "Analysis type"},
    {"MaxMag", "Highest stress magnitude"},
    {"NumRandom", "Random combinations per magnitude"},
    {"Seed", "Seed"},
    {"SimDuration", "Simulation duration (h)"},
    {"SystemFailStart", "Failure start (h)"},
    {"SystemFailDur", "Failure duration (h)"},
    {"LimPressure", "Required pressure"},
    {"LimContam", "Contamination limit (mg/L)"},
    {"DemIncrease", "Demand increase (%)"},
    {"ContamRate", "Contaminant source strength"},
};

// Vector images print sharply; a large network's SVG is many megabytes,
// so above kLargestInlineSvg its PNG beside it stands in.
constexpr std::uintmax_t kLargestInlineSvg = 2 * 1024 * 1024;

// Embeds one image with its caption, which also serves as the alternative text. A file that cannot
// be read is skipped without an error, so one missing picture does not stop the report.
void figure(std::ostringstream& out, const ReportImage& image) {
  std::string file = image.file;
  // The length test comes first because substr would throw on a name shorter than the suffix.
  bool svg = file.size() > 4 && file.substr(file.size() - 4) == ".svg";
  std::error_code ec;
  // file_size returns the largest possible number on error, which would pass the size test, so ec
  // is checked as well. A 3 MiB plot.svg is replaced by plot.png if that exists; otherwise the
  // large SVG is embedded after all.
  if (svg && std::filesystem::file_size(file, ec) > kLargestInlineSvg && !ec) {
    std::string png = file.substr(0, file.size() - 4) + ".png";
    if (std::filesystem::exists(png, ec)) file = png, svg = false;
  }
  std::string uri = dataUri(file, svg ? "image/svg+xml" : "image/png");
  if (uri.empty()) return;
  out << "<figure><img src=\"" << uri << "\" alt=\"" << htmlEscape(image.caption)
      << "\"><figcaption>" << htmlEscape(image.caption) << "</figcaption></figure>\n";
}

}  // namespace

// Replaces both kinds of quote as well, so the result also fits inside an attribute value such as
// an image's alt text. It goes through the input once, so the ampersands it inserts are not
// escaped again.
std::string htmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Holds the whole file in memory, then its encoded text, which is a third longer: an SVG at the 2
// MiB limit becomes about 2.8 million characters. An empty but readable file still yields the
// prefix, so only a failed open gives an empty result.
std::string dataUri(const std::string& path, const std::string& mime) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  return "data:" + mime + ";base64," + base64(bytes);
}

// The folder pointer must be set, as it is dereferenced at once. The other parts may be empty:
// each section then shows a fallback text, an empty table or nothing.
std::string renderReport(const ReportContent& c) {
  const ResultFolder& f = *c.folder;
  // A missing key reads as an empty string, so callers treat absent and blank parameters alike.
  auto param = [&](const char* key) {
    auto it = f.parameters.find(key);
    return it == f.parameters.end() ? std::string() : it->second;
  };
  const std::string noun = elementNoun(f.stressMode);
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      << "<title>" << htmlEscape("Velmocode report: " + param("NameRun")) << "</title><style>"
      << kStyle << "</style></head><body>\n";
  out << "<h1>" << htmlEscape(param("NameRun").empty() ? "Velmocode report" : param("NameRun"))
      << "</h1>\n<p>" << htmlEscape(param("NameWDS")) << ": " << htmlEscape(noun)
      << " stress, results folder <code>" << htmlEscape(f.folder) << "</code>";
  if (!c.network.empty()) out << ", network <code>" << htmlEscape(c.network) << "</code>";
  out << ".</p>\n";
  // The links must match the id attributes of the headings below. The one for worst combinations
  // is left out under the same condition as its section, so that no link leads nowhere.
  out << "<nav class=\"note\">Contents: <a href=\"#parameters\">run parameters</a> &middot; "
         "<a href=\"#estimate\">installation test and estimate</a> &middot; "
         "<a href=\"#curves\">response curves</a> &middot; <a href=\"#critical\">critical "
      << htmlEscape(noun) << "s</a> &middot; "
      << (c.worst.empty() ? "" : "<a href=\"#worst\">worst combinations</a> &middot; ")
      << "<a href=\"#maps\">network maps</a> &middot; <a href=\"#failed\">failed "
         "simulations</a></nav>\n";

  out << "<h2 id=\"parameters\">Run parameters</h2><div class=\"wrap\"><table class=\"params\">"
         "<tbody>\n";
  for (const auto& [key, label] : kParameterNames) {
    std::string value = param(key);
    if (value.empty()) continue;
    // The codes of the mode and the type, with their meaning.
    static const char* modes[] = {"", "pipe failure", "pump failure", "demand increase",
                                  "contaminant intrusion"};
    // Index 0 is a blank filler in both lists, so a code can be used as the index directly.
    static const char* types[] = {"", "single failures", "every magnitude",
                                  "up to the highest magnitude"};
    // atoi gives 0 for text that is no number, and the range checks below then leave the value as
    // it stands. They also keep the index inside the lists: "2" for the stress mode prints as "2
    // (pump failure)", while "9" stays "9".
    const int code = std::atoi(value.c_str());
    // Wrapping the key in a string compares the characters; comparing two char pointers would
    // compare addresses.
    if (std::string(key) == "SystemFailMode" && code >= 1 && code <= 4)
      value += std::string(" (") + modes[code] + ")";
    if (std::string(key) == "AnalysisType" && code >= 1 && code <= 3)
      value += std::string(" (") + types[code] + ")";
    out << "<tr>" << td(label, true) << td(value) << "</tr>\n";
  }
  out << "</tbody></table></div>\n";

  out << "<h2 id=\"estimate\">Installation test and estimate</h2>\n";
  out << "<p>"
      << (c.installationTest.empty() ? "Not recorded in this folder."
                                     : htmlEscape(c.installationTest))
      << "</p>\n";
  // The estimate is text with its own line breaks, which the pre element keeps.
  if (!c.estimate.empty()) out << "<pre>" << htmlEscape(c.estimate) << "</pre>\n";

  out << "<h2 id=\"curves\">Response curves</h2>\n<p class=\"note\">Volumes in litres, durations "
         "in hours "
         "(the files hold seconds); n/a: not computed.</p>\n";
  for (const ResponseCurve& curve : c.curves) {
    out << "<h3>" << htmlEscape(curve.effectLine.empty() ? curve.aspect : curve.effectLine)
        << "</h3><div class=\"wrap\"><table><thead><tr><th>Magnitude</th>"
           "<th>Min volume</th><th>Mean volume</th><th>Max volume</th>"
           "<th>Min fraction</th><th>Mean fraction</th><th>Max fraction</th>"
           "<th>Min duration</th><th>Mean duration</th><th>Max duration</th></tr></thead><tbody>\n";
    for (const ResponseRow& r : curve.rows) {
      out << "<tr><td>" << r.magnitude << "</td>";
      for (double v : r.volume) out << td(cell(v, "%.1f"));
      for (double v : r.fraction) out << td(cell(v, "%.4f"));
      // A negative duration means "not computed" and is passed on as -1 instead of being scaled to
      // hours; 5400 seconds become 1.5.
      for (double v : r.durationSec) out << td(cell(v < 0 ? -1 : v / 3600, "%.2f"));
      out << "</tr>\n";
    }
    out << "</tbody></table></div>\n";
  }
  for (const ReportImage& plot : c.curvePlots) figure(out, plot);

  out << "<h2 id=\"critical\">Critical " << htmlEscape(noun) << "s</h2>\n<p class=\"note\">Each "
      << htmlEscape(noun)
      << " failed alone (magnitude 1). Rank 1 is the worst by that measure; equal values keep the "
         "inventory order; runs whose simulation failed are not ranked. Click a heading to sort. "
         "Volumes in litres, durations in "
         "hours. The same rows are in <code>Criticality.csv</code>.</p>\n";
  out << "<div class=\"wrap\"><table class=\"sortable\" id=\"ranking\"><thead><tr>"
         "<th class=\"id\">ID</th><th>Rank P</th><th>Rank S</th><th>Rank Q</th>"
         "<th>Low pressure</th><th>Not supplied</th><th>Contaminated</th>"
         "<th>Fraction P</th><th>Fraction S</th><th>Fraction Q</th>"
         "<th>Duration P</th><th>Duration Q</th><th>Run</th><th>Failed</th></tr></thead><tbody>\n";
  // The ranking arrives in inventory order, so it is put worst first here, by the same call the
  // CSV uses. That makes the page's first view and the rows of Criticality.csv agree.
  for (const CriticalElement& row : byRank(c.ranking, primaryMeasure(f.stressMode))) {
    const RunMetrics& m = row.metrics;
    out << (m.failed ? "<tr class=\"failed\">" : "<tr>") << td(row.id, true);
    // Rank 0 becomes an empty cell, which the sort script keeps at the bottom in both directions.
    // The script picks cells by column position, so the cells must follow the order of the
    // headings above.
    for (int k = 0; k < 3; ++k) out << td(row.rank[k] ? std::to_string(row.rank[k]) : "");
    out << td(volumeText(m.volP)) << td(volumeText(m.volS)) << td(volumeText(m.volQ))
        << td(fractionText(m.fracP)) << td(fractionText(m.fracS)) << td(fractionText(m.fracQ))
        << td(hours(m.durPressureSec)) << td(hours(m.durQualitySec)) << td(std::to_string(m.run))
        << td(m.failed ? "yes" : "") << "</tr>\n";
  }
  out << "</tbody></table></div>\n";

  // Skipped as a whole when there are no rows, as after a single analysis.
  if (!c.worst.empty()) {
    out << "<h2 id=\"worst\">Worst combination per magnitude</h2>\n<p class=\"note\">Among the "
           "combinations "
           "saved with their elements (every single failure, and the combinations carried "
           "forward); the largest of all sound runs is the response curve's maximum, which may "
           "come from a random draw.</p>\n<div class=\"wrap\"><table><thead><tr><th>Magnitude"
           "</th><th class=\"id\">Measure</th><th>Volume</th><th>Run</th><th class=\"id\">"
           "Elements</th><th>Largest of all sound runs</th></tr></thead><tbody>\n";
    // Three cases: a run was found and all cells are filled; noFailure shows volume 0.0000 with
    // the phrase and no run; no saved sound run shows "n/a" and leaves run and elements blank.
    for (const WorstCombination& w : c.worst)
      out << "<tr><td>" << w.magnitude << "</td>" << td(measureTitle(w.measure), true)
          << td(w.run >= 0 || w.noFailure ? volumeText(w.volume) : "n/a")
          << td(w.run >= 0 ? std::to_string(w.run) : "") << td(w.noFailure ? "(no failure by this measure)" : joined(w.ids), true)
          << td(w.largestOfAllRuns >= 0 ? volumeText(w.largestOfAllRuns) : "n/a") << "</tr>\n";
    out << "</tbody></table></div>\n";
  }

  out << "<h2 id=\"maps\">Network maps</h2>\n";
  // The note stands in for the pictures only when the list is empty; a listed map that cannot be
  // read simply leaves no figure.
  if (c.maps.empty()) out << "<p>" << htmlEscape(c.mapNote) << "</p>\n";
  for (const ReportImage& map : c.maps) figure(out, map);

  out << "<h2 id=\"failed\">Failed simulations</h2>\n";
  int failedCount = 0;
  // The rows are collected apart because the sentence with their count has to come before the
  // table.
  std::ostringstream rows;
  for (const RunMetrics& r : f.runs) {
    if (!r.failed) continue;
    ++failedCount;
    // An empty list has two meanings, told apart by the magnitude: run with nothing stressed (0),
    // or a combination whose elements were not saved.
    std::vector<std::string> ids = elementIdsOfRun(f, r.run);
    rows << "<tr><td>" << r.run << "</td><td>" << r.magnitude << "</td>"
         << td(ids.empty() ? (r.magnitude == 0 ? "(none: unstressed)" : "(not saved)")
                           : joined(ids),
               true)
         << td(hours(r.endTimeSec)) << "</tr>\n";
  }
  if (failedCount == 0) {
    out << "<p>None: every simulation ran to its end.</p>\n";
  } else {
    // The total counts every run of the folder, unstressed ones included, not just the single
    // failures ranked above.
    out << "<p>" << failedCount << " of " << f.runs.size()
        << " simulations failed (FailedSims.txt). They are left out of the response curves and "
           "the ranking, and are often the worst cases.</p>\n<div class=\"wrap\"><table><thead>"
           "<tr><th>Run</th><th>Magnitude</th><th class=\"id\">Elements</th><th>Ended at (h)</th>"
           "</tr></thead><tbody>\n"
        << rows.str() << "</tbody></table></div>\n";
  }
  // The script looks up the sortable tables as soon as it runs, so it has to come after them in
  // the page.
  out << "<script>" << kSortScript << "</script>\n</body></html>\n";
  return out.str();
}

// The open is not tested separately: a stream that failed to open ignores the writes and stays
// failed, so the one check after close covers opening, writing and the final flush. An existing
// report at the path is overwritten.
bool writeReport(const std::string& path, const ReportContent& content, std::string& error) {
  std::ofstream out(path, std::ios::binary);
  out << renderReport(content);
  out.close();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace velmo::cli::report
