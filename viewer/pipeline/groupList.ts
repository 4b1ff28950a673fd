// Reading and changing a list of groups held in arrays (see GroupList).
import type { GroupInfo, GroupList } from './types'
import { valueKey } from './valueKey'

/** No groups: the rows are not grouped. */
export const NO_GROUPS: GroupList = { length: 0, starts: new Uint32Array(1), keyAt: () => null, expanded: [] }

/** Where `g` is among the open groups, or where it would go (as −1 − that place) when it is closed. */
function openIndex(groups: GroupList, g: number): number {
  const { expanded } = groups
  let low = 0
  let high = expanded.length - 1
  while (low <= high) {
    const mid = (low + high) >>> 1
    const e = expanded[mid] as number
    if (e === g) return mid
    if (e < g) low = mid + 1
    else high = mid - 1
  }
  return -1 - low
}

export function isExpanded(groups: GroupList, g: number): boolean {
  return openIndex(groups, g) >= 0
}

export function groupCount(groups: GroupList, g: number): number {
  return (groups.starts[g + 1] as number) - (groups.starts[g] as number)
}

/** Group g as a record; undefined past the end. */
export function groupAt(groups: GroupList, g: number): GroupInfo | undefined {
  if (g < 0 || g >= groups.length) return undefined
  const key = groups.keyAt(g)
  return { key, label: valueKey(key), count: groupCount(groups, g), start: groups.starts[g] as number, expanded: isExpanded(groups, g) }
}

/** Every group as a record (for small lists and tests). */
export function groupInfos(groups: GroupList): GroupInfo[] {
  return Array.from({ length: groups.length }, (_, g) => groupAt(groups, g) as GroupInfo)
}

/**
 * Rows of a group placed as it opens (see placeRows): more than a screen
 * shows at once. The grid asks for the places of the rows it is about to
 * draw, which places the rest as the group is scrolled through.
 */
export const OPEN_PLACED = 1024

/** The same groups with group g opened or closed; an opened group's first rows are placed. */
export function toggledGroup(groups: GroupList, g: number): GroupList {
  if (g < 0 || g >= groups.length) return groups
  const at = openIndex(groups, g)
  const expanded = groups.expanded.slice()
  if (at >= 0) expanded.splice(at, 1)
  else {
    const start = groups.starts[g] as number
    groups.placeRows?.(start, Math.min(groups.starts[g + 1] as number, start + OPEN_PLACED))
    expanded.splice(-1 - at, 0, g)
  }
  return { ...groups, expanded }
}
