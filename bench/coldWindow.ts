// The cold read of a window of rows, as bench/readWindows.ts measures its (b):
// 500 rows of every column through the reader, on a source that has read
// nothing yet (the footer, read before, aside). The program's jumps are put
// beside it in the same run.
import { open } from 'node:fs/promises'
import { readFileMetadata } from '../parquet/metadata'
import { readParquetData } from '../parquet/decode/read'
import { fileSource } from './fileSource'

const WINDOW = 500

/** Best of `runs` cold reads of the 500 rows from each of `rowStarts`, ms. */
export async function coldWindowMs(path: string, rowStarts: readonly number[], runs = 3): Promise<number[]> {
  const handle = await open(path)
  try {
    const size = (await handle.stat()).size
    const metadata = await readFileMetadata(fileSource(handle, size))
    const read = async (rowStart: number) => {
      let count = 0
      await readParquetData({ file: fileSource(handle, size), metadata, rowStart, rowEnd: rowStart + WINDOW, onComplete: (rows) => { count = rows.length } })
      if (count !== WINDOW) throw new Error(`window from ${rowStart} gave ${count} rows`)
    }
    const figures: number[] = []
    for (const rowStart of rowStarts) {
      let best = Infinity
      for (let run = 0; run < runs; run++) {
        const start = performance.now()
        await read(rowStart)
        best = Math.min(best, performance.now() - start)
      }
      figures.push(best)
    }
    return figures
  } finally {
    await handle.close()
  }
}
