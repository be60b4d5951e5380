// A node's demand list: the first demand held in place, the rest in a vector,
// in the order given, through clearing and copying.
#include "toolkit/network/network.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Exercises a demand list as it grows from empty to three demands, is copied, cleared and
// refilled. The helper reads the base demands back by iteration, so comparing its result checks
// both their order and the step from the in-place demand into the vector.
std::vector<double> bases(const DemandList& list) {
  std::vector<double> out;
  for (const Demand& d : list) out.push_back(d.baseCfs);
  return out;
}

TEST(DemandList, KeepsOrderFromOneToMany) {
  DemandList list;
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
  list.push_back(Demand{1.0, 1, "first"});
  ASSERT_EQ(list.size(), 1u);
  list.push_back(Demand{2.0, 2, "second"});
  list.push_back(Demand{3.0, 3, ""});
  EXPECT_EQ(bases(list), (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(list.front().category, "first");
  EXPECT_EQ(list[1].category, "second");
  EXPECT_EQ(list.back().pattern, 3);
  EXPECT_THROW(list.at(3), std::out_of_range);

  // Taken before the clear, so the later check on it shows that clearing and refilling the
  // original leaves the copy untouched.
  const DemandList copy = list;
  list.clear();
  EXPECT_TRUE(list.empty());
  list.push_back(Demand{4.0, 0, ""});
  EXPECT_EQ(bases(list), (std::vector<double>{4.0}));
  list.push_back(Demand{5.0, 0, ""});
  EXPECT_EQ(bases(list), (std::vector<double>{4.0, 5.0}));
  EXPECT_EQ(bases(copy), (std::vector<double>{1.0, 2.0, 3.0}));

  // A single demand never reaches the vector, so this covers copying the in-place one alone.
  DemandList one;
  one.push_back(Demand{6.0, 0, "only"});
  const DemandList oneCopy = one;
  one.front().baseCfs = 7.0;
  EXPECT_EQ(bases(oneCopy), (std::vector<double>{6.0}));
  EXPECT_EQ(oneCopy.front().category, "only");
}

}  // namespace
}  // namespace engine
