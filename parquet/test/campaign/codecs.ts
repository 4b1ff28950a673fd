// The codec table every campaign read gets: the one place to pass the
// program's decompressors (a `compressors` table by codec name). Empty, the
// reader knows Snappy alone, and files of other codecs end early in
// "parquet unsupported compression codec".

import type { DecompressorTable } from '../../decode/page'

export const campaignCompressors: DecompressorTable | undefined = undefined
