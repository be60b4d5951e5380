// Helpers of the engine tests that compare files and reports between runs:
// a file's bytes, a report without the lines that carry the clock, and the
// parse-cache switch.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The report without its page header and its dated begun/ended lines.
inline std::string reportWithoutDates(const std::string& path) {
  std::istringstream in(readBytes(path));
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.find("Page 1") == std::string::npos && line.find("Analysis begun") == std::string::npos &&
        line.find("Analysis ended") == std::string::npos)
      kept += line + "\n";
  return kept;
}

// Sets VELMO_ENGINE_PARSE_CACHE, or clears it with nullptr.
inline void setCacheSwitch(const char* value) {
#if defined(_WIN32)
  _putenv_s("VELMO_ENGINE_PARSE_CACHE", value ? value : "");
#else
  if (value) setenv("VELMO_ENGINE_PARSE_CACHE", value, 1);
  else unsetenv("VELMO_ENGINE_PARSE_CACHE");
#endif
}
