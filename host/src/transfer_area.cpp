/*
 * Creates the shared memory behind the transfer area and tracks which slots are in use.
 * create_transfer_area makes a memfd, sizes and seals it, then maps it read-write, returning a
 * failure text at the first step that fails. The destructor unmaps and closes whatever was set up,
 * so a half-built area is cleaned up when its last pointer goes. take_slot and release_slot set
 * and clear a slot's busy flag.
 */
#include "transfer_area.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tabrix {
namespace {

std::string os_error(const char* what) { return std::string("transfer area: ") + what + ": " + std::strerror(errno); }

}  // namespace

TransferArea::~TransferArea() {
  if (base) munmap(base, slots * slot_bytes);
  if (fd >= 0) close(fd);
}

Result<std::shared_ptr<TransferArea>> create_transfer_area(std::uint32_t slots, std::size_t slot_bytes) {
  auto area = std::make_shared<TransferArea>();
  area->fd = memfd_create("tabrix-transfer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (area->fd < 0) return failure(os_error("memfd_create"));
  // With kTransferSlots and kTransferSlotBytes, 8 × 4 MiB gives a 32 MiB file.
  const std::size_t size = slots * slot_bytes;
  if (ftruncate(area->fd, static_cast<off_t>(size)) != 0) return failure(os_error("ftruncate"));
  // Sealed before anyone else holds the descriptor: a web process that shrank
  // the file would make the host's next write into the area fault (SIGBUS).
  if (fcntl(area->fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    return failure(os_error("sealing"));
  }
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, area->fd, 0);
  if (base == MAP_FAILED) return failure(os_error("mmap"));
  area->base = static_cast<std::uint8_t*>(base);
  area->slots = slots;
  area->slot_bytes = slot_bytes;
  area->busy.assign(slots, false);
  return success(std::move(area));
}

Result<std::uint8_t*> take_slot(TransferArea& area, std::uint32_t slot) {
  if (slot >= area.slots) return failure("no transfer slot " + std::to_string(slot));
  if (area.busy[slot]) return failure("transfer slot " + std::to_string(slot) + " is in use");
  area.busy[slot] = true;
  return success(area.base + slot * area.slot_bytes);
}

void release_slot(TransferArea& area, std::uint32_t slot) {
  // Numbers out of range are ignored, since take_slot never handed them out.
  if (slot < area.slots) area.busy[slot] = false;
}

}  // namespace tabrix
