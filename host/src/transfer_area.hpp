// Shared memory the host reads files into on behalf of the web process. WebKit
// carries a multi-megabyte message by copying it into a fresh shared-memory
// segment and again into fresh heap memory, and on this kind of machine the
// page faults of that fresh memory cost more than the copying: 4 MiB replies
// reached ~150 MB/s. The area is made once and mapped once on each side, so a
// read into it costs one copy here and one in the web process.
//
// The page's web process picks a free slot for each read and names it in the
// message; the host checks the number and that the slot is not in use, reads
// into it, and answers with the count. The host never reads the area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "result.hpp"

namespace tabrix {

// The page reads a slice per column at once; a read that finds every slot busy
// travels in its reply instead. A read asking for more than a slot gets a
// slot's worth and the page asks again.
inline constexpr std::uint32_t kTransferSlots = 8;
inline constexpr std::size_t kTransferSlotBytes = 4 * 1024 * 1024;

struct TransferArea {
  int fd = -1;  // a sealed memfd: its size cannot change, so a mapping never loses pages
  std::uint8_t* base = nullptr;
  std::uint32_t slots = 0;
  std::size_t slot_bytes = 0;
  std::vector<bool> busy;  // main thread only

  TransferArea() = default;
  TransferArea(const TransferArea&) = delete;
  TransferArea& operator=(const TransferArea&) = delete;
  ~TransferArea();
};

// Shared by the reads in flight, which keep it mapped until they end.
Result<std::shared_ptr<TransferArea>> create_transfer_area(std::uint32_t slots, std::size_t slot_bytes);

// The slot's memory, now marked busy; an error text for a bad or busy slot.
Result<std::uint8_t*> take_slot(TransferArea& area, std::uint32_t slot);
void release_slot(TransferArea& area, std::uint32_t slot);

}  // namespace tabrix
