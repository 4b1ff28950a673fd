// How many bytes the caches of one open file may hold together: a share of the machine's memory.

const MiB = 1024 * 1024
const GiB = 1024 * MiB

/** The budget when the host has not said how much memory the machine has. */
export const DEFAULT_FILE_MEMORY = 128 * MiB
export const MIN_FILE_MEMORY = 64 * MiB
export const MAX_FILE_MEMORY = 1 * GiB

/**
 * The rule: 1/192 of the machine's physical memory, at least 64 MiB and at
 * most 1 GiB (128 MiB on a 24 GiB machine, 42 → 64 MiB on 8 GiB, 1 GiB from
 * 192 GiB up); 128 MiB when the host does not report the machine's memory.
 * The budget counts what is kept between actions;
 * what a computation uses while it runs (the columns it reads, its scratch
 * arrays, the display order it makes) comes on top, and the engine's own
 * heap and the page's code on top of that (about 300 MB with a file open):
 * so that a 24 GiB machine's web process stays within 600 MB after a sort,
 * a filter and a grouping over ten million rows.
 */
export function fileMemoryLimitFor(machineBytes: number): number {
  return Math.min(MAX_FILE_MEMORY, Math.max(MIN_FILE_MEMORY, Math.floor(machineBytes / 192)))
}

let machineBytes: number | undefined

/** Tells the page how much memory the machine has (the host answers when asked at start). */
export function setMachineMemory(bytes: number): void {
  if (Number.isFinite(bytes) && bytes > 0) machineBytes = bytes
}

/** The budget of a file opened now. */
export function fileMemoryLimit(): number {
  return machineBytes === undefined ? DEFAULT_FILE_MEMORY : fileMemoryLimitFor(machineBytes)
}
