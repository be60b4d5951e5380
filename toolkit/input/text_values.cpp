// Lexical helpers of the input reader.
#include "toolkit/input/text_values.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace engine {

void splitTokens(std::string_view line, std::vector<std::string>& tokens) {
  size_t count = 0;
  auto add = [&](std::string_view token) {
    if (count < tokens.size()) tokens[count].assign(token.data(), token.size());
    else tokens.emplace_back(token);
    ++count;
  };
  size_t i = 0;
  const size_t n = line.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (i < n) {
    while (i < n && blank(line[i])) ++i;
    if (i >= n) break;
    if (line[i] == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) end = n;
      add(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      size_t start = i;
      while (i < n && !blank(line[i]) && line[i] != '"') ++i;
      add(line.substr(start, i - start));
    }
  }
  tokens.resize(count);
}

std::vector<std::string> splitTokens(std::string_view line) {
  std::vector<std::string> tokens;
  splitTokens(line, tokens);
  return tokens;
}

static char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool matchesKeyword(std::string_view token, std::string_view keyword) {
  if (keyword.empty() || token.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i)
    if (upper(token[i]) != upper(keyword[i])) return false;
  return true;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && matchesKeyword(a, b);
}

std::string toUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

bool parseNumber(const std::string& token, double& value) {
  if (token.empty()) return false;
  const char* begin = token.c_str();
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(begin, &end);
  if (end == begin || *end != '\0' || !std::isfinite(v)) return false;
  value = v;
  return true;
}

double parseHours(const std::string& time, const std::string& units) {
  // Colon-separated fields, empty ones passed over: hours, minutes and
  // seconds; fields beyond the third are not looked at. (EPANET 2.3.5 also
  // takes in a fourth number, past the end of its three fields: a zero or
  // a non-number passes, anything else corrupts its memory.)
  double field[3] = {0.0, 0.0, 0.0};
  int count = 0;
  size_t start = 0;
  while (start <= time.size() && count < 3) {
    const size_t colon = time.find(':', start);
    const size_t end = colon == std::string::npos ? time.size() : colon;
    if (end > start) {
      if (!parseNumber(time.substr(start, end - start), field[count])) return -1.0;
      ++count;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (count == 1) {
    if (units.empty()) return field[0];
    if (matchesKeyword(units, "SEC")) return field[0] / 3600.0;
    if (matchesKeyword(units, "MIN")) return field[0] / 60.0;
    if (matchesKeyword(units, "HOU")) return field[0];
    if (matchesKeyword(units, "DAY")) return field[0] * 24.0;
  }
  const double hours = count > 1 ? field[0] + field[1] / 60.0 + field[2] / 3600.0 : field[0];
  if (units.empty()) return hours;
  // Clock times: 12 AM is midnight, 12 PM is noon.
  if (matchesKeyword(units, "AM")) {
    if (hours >= 13.0) return -1.0;
    return hours >= 12.0 ? hours - 12.0 : hours;
  }
  if (matchesKeyword(units, "PM")) {
    if (hours >= 13.0) return -1.0;
    return hours >= 12.0 ? hours : hours + 12.0;
  }
  return -1.0;
}

long hoursToSeconds(double hours) {
  // Clamped to what a 32-bit long holds (the Windows build), about 68 years.
  double s = 3600.0 * hours + 0.5;
  if (!(s >= 0.0)) return 0;
  if (s > 2147483647.0) return 2147483647L;
  return static_cast<long>(s);
}

}  // namespace engine
