// How many bytes the caches of one open file may hold together: a share of the machine's memory.

const MiB = 1024 * 1024
const GiB = 1024 * MiB

/** Assumed when the host has not said how much memory the machine has. */
export const ASSUMED_MACHINE_BYTES = 8 * GiB
export const MIN_FILE_MEMORY = 128 * MiB
export const MAX_FILE_MEMORY = 1 * GiB

/**
 * The rule: 1/128 of the machine's physical memory, at least 128 MiB and at
 * most 1 GiB (192 MiB on a 24 GiB machine; 128 MiB for one whose memory the
 * host does not report, counted as 8 GiB). The budget counts what is kept between actions;
 * what a computation uses while it runs (the columns it reads, its scratch
 * arrays, the display order it makes) comes on top, and the engine's own
 * heap and the page's code on top of that: a 24 GiB machine's web process
 * stays near 600 MB after a sort, a filter and a grouping over ten million rows.
 */
export function fileMemoryLimitFor(machineBytes: number): number {
  return Math.min(MAX_FILE_MEMORY, Math.max(MIN_FILE_MEMORY, Math.floor(machineBytes / 128)))
}

let machineBytes: number | undefined

/** Tells the page how much memory the machine has (the host answers when asked at start). */
export function setMachineMemory(bytes: number): void {
  if (Number.isFinite(bytes) && bytes > 0) machineBytes = bytes
}

/** The budget of a file opened now. */
export function fileMemoryLimit(): number {
  return fileMemoryLimitFor(machineBytes ?? ASSUMED_MACHINE_BYTES)
}
