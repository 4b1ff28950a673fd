// Copy forms of a block of rows: tab-separated (as spreadsheets paste it),
// CSV (RFC 4180) and typed JSON, on a DuckDB-written file with nulls, texts
// holding tabs, line breaks and quotes, exact decimals, 64-bit integers,
// date-times and nested values, plus the reading of rows by display position
// through a sort order.

import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { memoryByteSource } from '../../parquet/source'
import { readRowRange, type RowRecord } from '../access'
import { createTableDataStore } from '../controller'
import { copyPositions, copyText, copyTextInSteps, csvField, overLimitMessage, tsvField, type CopyColumn } from '../copy'
import { jsonValue } from '../format'
import { buildDisplayList } from '../grid/displayList'
import { computed, duckFiles, waitForState, type DuckFiles } from './controllerFixtures'

const TYPED_SQL = `
  SELECT * FROM (VALUES
    (1::INTEGER, 'plain', 12.50::DECIMAL(38,2), 9007199254740993::BIGINT, true, DATE '2024-02-29',
     TIMESTAMP '2024-01-31 12:00:00.25', [1, 2]::INTEGER[], {'a': 1, 'b': 'x'}, 1.1::FLOAT, 'ab'::BLOB),
    (2, 'tab' || chr(9) || 'and' || chr(10) || 'line', -0.05, -1, false, DATE '1970-01-01',
     TIMESTAMP '1970-01-01 00:00:00', [], {'a': NULL, 'b': 'say "hi"'}, -2.5, ''::BLOB),
    (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    (4, 'comma, "quoted"', 0.00, 0, true, DATE '2000-12-31', TIMESTAMP '2000-12-31 23:59:59',
     [NULL, 3], {'a': 7, 'b': ''}, 0, '\\x00\\xFF'::BLOB)
  ) t(id, txt, dec, big, flag, day, ts, ints, rec, f, bin)`

let duck: DuckDBFilesRows
interface DuckDBFilesRows {
  files: DuckFiles
  columns: CopyColumn[]
  rows: RowRecord[]
}

beforeAll(async () => {
  const files = await duckFiles()
  const { bytes } = await files.write('typed', TYPED_SQL)
  const { metadata, rows } = await readRowRange(memoryByteSource(bytes.buffer as ArrayBuffer))
  duck = { files, columns: metadata.columns.map((c) => ({ name: c.name, type: c.valueType })), rows }
})
afterAll(() => duck?.files.close())

describe('fields', () => {
  it.each([
    ['plain', 'plain', 'plain'],
    ['a\tb', '"a\tb"', 'a\tb'],
    ['a\nb', '"a\nb"', '"a\nb"'],
    ['a\r\nb', '"a\r\nb"', '"a\r\nb"'],
    ['say "hi"', '"say ""hi"""', '"say ""hi"""'],
    ['a,b', 'a,b', '"a,b"'],
    ['', '', ''],
  ])('%j is %j in TSV and %j in CSV', (text, tsv, csv) => {
    expect(tsvField(text)).toBe(tsv)
    expect(csvField(text)).toBe(csv)
  })
})

describe('a typed file with nulls, tabs, line breaks and nested values', () => {
  it('copies as tab-separated text, each value whole as the grid writes it, nulls as ∅', () => {
    expect(copyText('tsv', duck.columns, duck.rows).split('\n')).toEqual([
      '1\tplain\t12.50\t9007199254740993\ttrue\t2024-02-29\t2024-01-31 12:00:00.25\t[1, 2]\t"{a: 1, b: ""x""}"\t1.1\tab',
      '2\t"tab\tand',
      'line"\t-0.05\t-1\tfalse\t1970-01-01\t1970-01-01 00:00:00\t[]\t"{a: null, b: ""say \\""hi\\""""}"\t-2.5\t',
      '3\t∅\t∅\t∅\t∅\t∅\t∅\t∅\t∅\t∅\t∅',
      '4\t"comma, ""quoted"""\t0.00\t0\ttrue\t2000-12-31\t2000-12-31 23:59:59\t[null, 3]\t"{a: 7, b: """"}"\t0\t0x00FF',
    ])
  })

  it('adds the column names as a first line with headers', () => {
    const text = copyText('tsv-headers', duck.columns.slice(0, 3), duck.rows.slice(0, 1))
    expect(text).toBe('id\ttxt\tdec\n1\tplain\t12.50')
  })

  it('copies as RFC 4180 CSV: header line, CRLF, quoted fields, empty for null', () => {
    const columns = duck.columns.filter((c) => ['id', 'txt', 'dec', 'rec'].includes(c.name))
    expect(copyText('csv', columns, duck.rows)).toBe(
      [
        'id,txt,dec,rec',
        '1,plain,12.50,"{a: 1, b: ""x""}"',
        '2,"tab\tand\nline",-0.05,"{a: null, b: ""say \\""hi\\""""}"',
        '3,,,',
        '4,"comma, ""quoted""",0.00,"{a: 7, b: """"}"',
      ].join('\r\n') + '\r\n',
    )
  })

  it('copies as JSON with typed values: numbers, exact decimals and 64-bit integers as text, nested as arrays and objects', () => {
    const parsed = JSON.parse(copyText('json', duck.columns, duck.rows)) as Record<string, unknown>[]
    expect(parsed[0]).toEqual({
      id: 1,
      txt: 'plain',
      dec: '12.50',
      big: '9007199254740993',
      flag: true,
      day: '2024-02-29',
      ts: '2024-01-31 12:00:00.25',
      ints: [1, 2],
      rec: { a: 1, b: 'x' },
      f: 1.1,
      // Bytes that are valid UTF-8 with no type of their own are read as text, as the grid shows them.
      bin: 'ab',
    })
    expect(parsed[1]).toMatchObject({ txt: 'tab\tand\nline', dec: '-0.05', big: '-1', flag: false, ints: [], rec: { a: null, b: 'say "hi"' }, f: -2.5 })
    expect(parsed[2]).toEqual({ id: 3, txt: null, dec: null, big: null, flag: null, day: null, ts: null, ints: null, rec: null, f: null, bin: null })
    expect(parsed[3]).toMatchObject({ ints: [null, 3], dec: '0.00', big: '0', bin: '0x00FF' })
  })
})

describe('JSON values of types a double would change', () => {
  it.each([
    [Number.NaN, undefined, 'NaN'],
    [Number.POSITIVE_INFINITY, undefined, 'Infinity'],
    [2n ** 63n - 1n, undefined, '9223372036854775807'],
    ['{"k": [1, true]}', { kind: 'json' } as const, { k: [1, true] }],
    ['not json', { kind: 'json' } as const, 'not json'],
    [JSON.parse('{"__proto__": 1}') as never, undefined, JSON.parse('{"__proto__": 1}')],
  ])('%s', (value, type, expected) => {
    expect(jsonValue(value, type)).toEqual(expected)
  })
})

describe('copy plans', () => {
  it('takes the data rows of a range, skipping group header lines', () => {
    // Lines: header, rows 2 and 3, header of a collapsed group (rows 4 … 6), header, row 7.
    const list = buildDisplayList({ length: 3, starts: Uint32Array.from([2, 4, 7, 8]), keyAt: (g) => g, expanded: [0, 2] })
    expect(copyPositions(0, 5, list)).toEqual([2, 3, 7])
    expect(copyPositions(2, 4, list)).toEqual([3])
    expect(copyPositions(2, 3, null)).toEqual([2, 3])
  })

  it.each([
    [1000, 1000, null],
    [1_000_001, 1, 'The selection holds 1,000,001 cells (1,000,001 rows × 1 columns); a copy takes at most 1,000,000. Select fewer rows or columns.'],
    [500_001, 2, 'The selection holds 1,000,002 cells (500,001 rows × 2 columns); a copy takes at most 1,000,000. Select fewer rows or columns.'],
  ])('%i rows × %i columns', (rows, columns, message) => {
    expect(overLimitMessage(rows, columns)).toBe(message)
  })
})

describe('reading rows for a copy by display position', () => {
  it('reads rows not loaded through the current sort order, in order, with progress', async () => {
    const { bytes } = await duck.files.write('many', 'SELECT i::INTEGER AS id, (7000 - i)::INTEGER AS rev FROM range(7000) t(i)', 1000)
    const store = createTableDataStore({ data: bytes })
    await waitForState(store, computed)
    store.setSort([{ column: 'rev', direction: 'asc' }])
    await waitForState(store, (s) => computed(s) && s.displayOrder !== null)
    const progress: number[] = []
    const positions = [0, 1, 6999, 3500, 4999]
    const rows = await store.readRows(positions, (done) => progress.push(done))
    // Sorted by rev ascending: display position p holds id 6999 - p.
    expect(rows.map((row) => row.id)).toEqual([6999, 6998, 0, 3499, 2000])
    expect(progress.at(-1)).toBe(5)
    const all = await store.readRows(Array.from({ length: 7000 }, (_, i) => i))
    expect(all.every((row, i) => row.id === 6999 - i)).toBe(true)
    store.dispose()
  })
})

describe('writing in steps', () => {
  it.each(['tsv', 'tsv-headers', 'csv', 'json'] as const)('gives the same %s text as writing at once, over several steps', async (form) => {
    const rows = Array.from({ length: 12_001 }, (_, i) => duck.rows[i % duck.rows.length]!)
    expect(await copyTextInSteps(form, duck.columns, rows)).toBe(copyText(form, duck.columns, rows))
  })

  it('writes JSON as JSON.stringify indents it, and an empty selection as []', () => {
    expect(copyText('json', duck.columns, duck.rows)).toBe(
      JSON.stringify(JSON.parse(copyText('json', duck.columns, duck.rows)), null, 2),
    )
    expect(copyText('json', duck.columns, [])).toBe('[]')
  })
})
