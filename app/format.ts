// Text shown in the toolbar for a file: its size and a display name.

const KIB = 1024

/**
 * "1023 B", "1.0 KB", "1.3 MB", ... The unit is picked before rounding, so
 * 1,048,575 bytes read "1024.0 KB". n / 1024^k is exact in a double, and
 * toFixed rounds that exact value half-up, which gives the tie rule wanted.
 */
export function formatFileSize(bytes: number): string {
  if (bytes < KIB) return `${bytes} B`
  if (bytes < KIB ** 2) return `${(bytes / KIB).toFixed(1)} KB`
  if (bytes < KIB ** 3) return `${(bytes / KIB ** 2).toFixed(1)} MB`
  return `${(bytes / KIB ** 3).toFixed(1)} GB`
}

/** Last "/"-separated segment of an absolute URL's path; the text itself when it is not one. */
export function fileNameFromUrl(text: string): string {
  let url: URL
  try {
    url = new URL(text)
  } catch {
    return text
  }
  return url.pathname.slice(url.pathname.lastIndexOf('/') + 1)
}

/** Part of a host path after its last "/" or "\" (empty when the path ends with one). */
export function fileNameFromPath(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1)
}

const ROW_COUNT_FORMAT = new Intl.NumberFormat('en-US')

/** "1,234,567": digits grouped by three with commas, whatever the user's locale. */
export function formatRowCount(count: number): string {
  return ROW_COUNT_FORMAT.format(count)
}
