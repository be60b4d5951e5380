// The ID index: every ID found at its position after the table has grown,
// no match for IDs that differ in case or length, a repeated ID refused.
#include "toolkit/network/id_index.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(IdIndex, FindsEveryIdAfterGrowth) {
  IdIndex index;
  const int count = 5000;  // grows the slot table nine times
  for (int i = 0; i < count; ++i) ASSERT_TRUE(index.insert("J" + std::to_string(i), i));
  ASSERT_EQ(index.size(), static_cast<std::size_t>(count));
  const IdIndex copy = index;
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(index.find("J" + std::to_string(i)), i);
    ASSERT_EQ(copy.find("J" + std::to_string(i)), i);
  }
  for (const char* absent : {"J5000", "J-1", "j1", "J01", "J", "", "1"}) EXPECT_EQ(index.find(absent), -1) << absent;
  EXPECT_THROW(index.at("J5000"), std::out_of_range);
}

TEST(IdIndex, IdsCompareByteForByte) {
  IdIndex index;
  const char* ids[] = {"J1", "j1", "J10", "J1 ", "P-1", "p-1"};
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(index.insert(ids[i], i)) << ids[i];
  for (int i = 0; i < 6; ++i) EXPECT_EQ(index.at(ids[i]), i) << ids[i];
}

TEST(IdIndex, RepeatedIdKeepsItsFirstPositionUnlessAssigned) {
  IdIndex index;
  ASSERT_TRUE(index.insert("T1", 3));
  EXPECT_FALSE(index.insert("T1", 7));
  EXPECT_EQ(index.find("T1"), 3);
  index.assign("T1", 7);
  index.assign("T2", 8);
  EXPECT_EQ(index.find("T1"), 7);
  EXPECT_EQ(index.find("T2"), 8);
  EXPECT_EQ(index.size(), 2u);
}

}  // namespace
}  // namespace engine
