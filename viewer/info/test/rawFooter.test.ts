// The footer walk that picks out the raw statistics bounds, against the full
// Thrift decode of the same footers (every parquet-testing file whose footer
// the reader decodes), and on footers cut short or forged.

import { readdirSync, readFileSync } from 'node:fs'
import { describe, expect, it } from 'vitest'
import { decodeFileMetadata } from '../../../parquet/metadata'
import { PARQUET_TESTING_DATA } from '../../../parquet/test/parquetTestingDir'
import { decodeThriftStruct } from '../../../parquet/thrift'
import type { ThriftRecord, ThriftValue } from '../../../parquet/types'
import { rawFooterOf } from '../rawFooter'

const files = readdirSync(PARQUET_TESTING_DATA).filter((name) => name.endsWith('.parquet'))

function footerOf(name: string): Uint8Array | undefined {
  const bytes = new Uint8Array(readFileSync(PARQUET_TESTING_DATA + name))
  try {
    const metadata = decodeFileMetadata(bytes)
    return bytes.subarray(bytes.length - metadata.metadata_length - 8)
  } catch {
    return undefined // a file the reader refuses has no view to show
  }
}

const asRecord = (value: ThriftValue | undefined) => value as ThriftRecord | undefined
const asList = (value: ThriftValue | undefined) => (Array.isArray(value) ? value : [])

/** The bounds as the full decode gives them: min_value/max_value, else min/max. */
function boundsByFullDecode(footer: Uint8Array) {
  const view = new DataView(footer.buffer, footer.byteOffset, footer.length - 8)
  const record = decodeThriftStruct({ view, offset: 0 })
  return asList(record.field_4).map((group) =>
    asList(asRecord(group)?.field_1).map((chunk) => {
      const statistics = asRecord(asRecord(asRecord(chunk)?.field_3)?.field_12)
      if (statistics === undefined) return undefined
      const min = (statistics.field_6 ?? statistics.field_2) as Uint8Array | undefined
      const max = (statistics.field_5 ?? statistics.field_1) as Uint8Array | undefined
      return min === undefined && max === undefined ? undefined : { min, max }
    }),
  )
}

describe('rawFooterOf', () => {
  it.each(files)('finds the bounds the full decode finds in %s', (name) => {
    const footer = footerOf(name)
    if (footer === undefined) return
    expect(rawFooterOf(footer)).toEqual({ bounds: boundsByFullDecode(footer), encryption: undefined })
  })

  it('fails with the offset, never hangs or reads past the end, on a footer cut anywhere', () => {
    const footer = footerOf('alltypes_tiny_pages.parquet')!
    for (let cut = 1; cut < footer.length - 8; cut += 7) {
      const short = new Uint8Array(cut + 8)
      short.set(footer.subarray(0, cut))
      expect(() => rawFooterOf(short), `cut at ${cut}`).toThrow(/parquet footer/)
    }
  })

  it('names the encryption algorithm of a plaintext footer', () => {
    // FileMetaData { 8: EncryptionAlgorithm { 2: AesGcmCtrV1 {} } }
    //   0x8c = field delta 8, struct; 0x2c = field delta 2, struct; 0x00 stop ×3
    const footer = new Uint8Array([0x8c, 0x2c, 0x00, 0x00, 0x00, 5, 0, 0, 0, 0x50, 0x41, 0x52, 0x31])
    expect(rawFooterOf(footer)).toEqual({ bounds: [], encryption: 'AES_GCM_CTR_V1' })
  })
})
