/*
 * Tests create_transfer_area and its slots. The area's descriptor is sized to the slot count times
 * the slot size and sealed against shrinking, growing and further sealing. take_slot hands out
 * each slot's address only once until release_slot frees it, and rejects indexes outside the area.
 */
#include "transfer_area.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tabrix {
namespace {

TEST(TransferArea, IsSealedAtItsSize) {
  Result<std::shared_ptr<TransferArea>> made = create_transfer_area(3, 4096);
  ASSERT_TRUE(made.ok()) << made.error;
  TransferArea& area = **made.value;
  struct stat st {};
  ASSERT_EQ(fstat(area.fd, &st), 0);
  EXPECT_EQ(st.st_size, 3 * 4096);
  // Exactly these three seals: no write seal is set, so the contents can still be written.
  EXPECT_EQ(fcntl(area.fd, F_GET_SEALS), F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
  // What a web process holding the descriptor might try.
  EXPECT_NE(ftruncate(area.fd, 0), 0);
  EXPECT_NE(ftruncate(area.fd, 8 * 4096), 0);
}

TEST(TransferArea, SlotsAreTakenOnceAndNamedWithinBounds) {
  std::shared_ptr<TransferArea> made = *create_transfer_area(3, 4096).value;
  TransferArea& area = *made;
  Result<std::uint8_t*> second = take_slot(area, 1);
  ASSERT_TRUE(second.ok());
  // Slot 1 starts at base + 4096: the index times the slot size.
  EXPECT_EQ(*second.value, area.base + 4096);
  EXPECT_EQ(take_slot(area, 1).error, "transfer slot 1 is in use");
  EXPECT_EQ(take_slot(area, 3).error, "no transfer slot 3");
  // The largest uint32 index is rejected by name rather than wrapping around to a valid slot.
  EXPECT_EQ(take_slot(area, 4294967295u).error, "no transfer slot 4294967295");
  release_slot(area, 1);
  EXPECT_TRUE(take_slot(area, 1).ok());
  release_slot(area, 7);  // out of range: ignored
}

}  // namespace
}  // namespace tabrix
