// Helpers of the toolkit API tests: fixture paths and a network kept open
// for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "toolkit/include/toolkit_api.h"
#include "tests/scratch_folder.h"

inline std::string fixture(const std::string& name) { return std::string(TOOLKIT_FIXTURES_DIR) + "/" + name; }

inline std::string reportPath(const char* test) {
  return velmo_test::scratchDir() + std::string("toolkit_api_") + test + ".rpt";
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Opens a fixture network for one test and closes it at the end.
struct OpenNetwork {
  explicit OpenNetwork(const std::string& name, const char* test = "open") : report(reportPath(test)) {
    code = ENopen(fixture(name).c_str(), report.c_str(), "");
  }
  ~OpenNetwork() { ENclose(); }
  int code = 0;
  std::string report;
};

inline int nodeIndex(const char* id) {
  int i = 0;
  EXPECT_EQ(ENgetnodeindex(id, &i), 0) << id;
  return i;
}

inline int linkIndex(const char* id) {
  int i = 0;
  EXPECT_EQ(ENgetlinkindex(id, &i), 0) << id;
  return i;
}
