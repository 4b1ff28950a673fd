// The codec table every campaign read gets: the program's own decompressors,
// so that damaged pages of every codec are decoded, not refused early.

import { standardDecompressors } from '../../codecs'
import type { DecompressorTable } from '../../decode/page'

export const campaignCompressors: DecompressorTable | undefined = standardDecompressors
