import { fileNameFromPath } from './format'
import { hostFileByteSource } from './hostFileByteSource'
import type { OpenedSource } from './OpenedSource'
import { FileOpenError, openProblemOf } from './openProblem'

/** A host path as an opened source, or a FileOpenError naming the file. */
export async function openHostFile(path: string): Promise<OpenedSource> {
  const name = fileNameFromPath(path) || path
  try {
    const source = await hostFileByteSource(path)
    return { source, name, size: source.byteLength }
  } catch (error) {
    throw new FileOpenError(openProblemOf(name, error))
  }
}
