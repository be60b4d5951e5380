// The extended suite: tests over the networks in ../shared/networks
// (VELMO_NETWORKS_DIR). They run where that folder exists and skip
// themselves, saying so, where it does not (a fresh clone).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velmo_test {

inline bool sharedNetworksPresent() {
  std::error_code error;
  return std::filesystem::is_directory(VELMO_NETWORKS_DIR, error);
}

inline std::string sharedNetwork(const std::string& name) { return std::string(VELMO_NETWORKS_DIR) + "/" + name; }

}  // namespace velmo_test

// In a test body or SetUp: skips the test when the shared networks are absent.
#define VELMO_SKIP_WITHOUT_SHARED_NETWORKS()                                          \
  do {                                                                                \
    if (!velmo_test::sharedNetworksPresent())                                         \
      GTEST_SKIP() << "skipped: ../shared/networks not found (" VELMO_NETWORKS_DIR ")"; \
  } while (0)
