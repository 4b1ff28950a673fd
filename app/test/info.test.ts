// The file information view in the built page: its figures against DuckDB's
// parquet_file_metadata, parquet_schema, parquet_metadata and
// parquet_kv_metadata for the same files, and how it behaves beside the grid
// (Ctrl+I and the toolbar button, Escape, tree folding, a row group's click
// taking the grid to its first row, the grid keeping its state, copying).

import { readFileSync } from 'node:fs'
import type { Browser, Page } from 'playwright-core'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { PARQUET_TESTING_DATA } from '../../parquet/test/parquetTestingDir'
import { fixtureWriter, type FixtureWriter } from './gridFixtures'
import { activeCell, gridSelector, openCliFile, rowTexts, waitForRows } from './gridView'
import { button, ensurePageBuilt, launchChromium, openPage, screenshot, settle, standInHost, type OpenedPage } from './harness'

let browser: Browser
let opened: OpenedPage | undefined
let fixtures: FixtureWriter
let groups: Uint8Array

const GROUP_ROWS = 2048
const GROUP_COUNT = 6

beforeAll(async () => {
  fixtures = await fixtureWriter()
  // k runs backwards, so sorting by it reverses the file order.
  groups = await fixtures.write(
    'groups.parquet',
    `SELECT i::INTEGER AS i, (-i)::INTEGER AS k, {'a': i, 'b': {'c': 'x' || i}} AS s FROM range(${GROUP_ROWS * GROUP_COUNT}) t(i)`,
    `ROW_GROUP_SIZE ${GROUP_ROWS}`,
  )
  await ensurePageBuilt()
  browser = await launchChromium()
})
afterEach(async () => {
  await opened?.close()
  opened = undefined
})
afterAll(async () => {
  await browser?.close()
  fixtures?.close()
})

const panel = '[data-info-panel]'

async function openFile(path: string, bytes: Uint8Array, height = 760): Promise<Page> {
  opened = await openCliFile(browser, path, bytes)
  await opened.page.setViewportSize({ width: 1280, height })
  return opened.page
}

/** The file opened until its footer is read: the rows of a file in a codec this branch does not read never come. */
async function openFooter(path: string, bytes: Uint8Array, height = 760): Promise<Page> {
  const host = standInHost({ files: { [path]: bytes }, cliFilePath: path })
  opened = await openPage(browser, host)
  await opened.page.setViewportSize({ width: 1280, height })
  await opened.page.locator('[data-file-stats]').waitFor()
  return opened.page
}

async function openInfo(page: Page): Promise<void> {
  await page.keyboard.press('Control+i')
  await page.locator(panel).waitFor()
  await page.locator(`${panel} [data-field="rows"]`).waitFor()
  // The encryption line is known once the footer has been walked for the bounds.
  await page.waitForFunction(() => document.querySelector('[data-info-panel] [data-field="encryption"]')?.textContent !== '…')
}

async function showTab(page: Page, name: RegExp | string): Promise<void> {
  await page.getByRole('tab', { name }).click()
  await settle(page)
}

/** Every row of an information table, scrolled through from top to bottom: field → text per row. */
async function readTable(page: Page, label: string): Promise<Record<string, string>[]> {
  const table = page.locator(`${panel} [role="table"][aria-label="${label}"]`)
  const rows = new Map<number, Record<string, string>>()
  await table.evaluate((element) => (element.scrollTop = 0))
  for (;;) {
    await settle(page)
    const seen = await table.evaluate((element) =>
      [...element.querySelectorAll('[role="row"][data-index]')].map((row) => ({
        index: Number(row.getAttribute('data-index')),
        cells: Object.fromEntries(
          [...row.querySelectorAll('[data-field]')].map((cell) => [cell.getAttribute('data-field'), cell.textContent ?? '']),
        ),
      })),
    )
    for (const row of seen) rows.set(row.index, row.cells)
    const done = await table.evaluate((element) => {
      if (element.scrollTop + element.clientHeight >= element.scrollHeight - 1) return true
      element.scrollTop += element.clientHeight - 40
      return false
    })
    if (done) break
  }
  await settle(page)
  return [...rows.entries()].sort(([a], [b]) => a - b).map(([, cells]) => cells)
}

/** A schema row's name without its fold button. */
const nameOf = (row: Record<string, string>) => row.name!.replace(/^[▸▾]/, '')

const num = (value: unknown) => (value === null || value === undefined ? '' : Number(value).toLocaleString('en-US'))

describe.each(['alltypes_tiny_pages.parquet', 'nested_structs.rust.parquet', 'data_index_bloom_encoding_stats.parquet', 'list_columns.parquet'])(
  '%s: the view shows what DuckDB reads',
  (name) => {
    const path = PARQUET_TESTING_DATA + name

    it('overview, schema, row groups and chunks, key-value metadata', async () => {
      const page = await openFooter('/data/' + name, new Uint8Array(readFileSync(path)), 2000)
      await openInfo(page)
      const [file] = await fixtures.rows(`SELECT * FROM parquet_file_metadata('${path}')`)
      const figure = (field: string) => page.locator(`${panel} [data-field="${field}"]`).textContent()
      expect({
        size: await figure('size'),
        rows: await figure('rows'),
        rowGroups: await figure('rowGroups'),
        version: await figure('version'),
        createdBy: await figure('createdBy'),
        encryption: await figure('encryption'),
      }).toEqual({
        size: expect.stringContaining(Number(file!.file_size_bytes) >= 1024 ? `${num(file!.file_size_bytes)} B` : `${file!.file_size_bytes} B`),
        rows: num(file!.num_rows),
        rowGroups: num(file!.num_row_groups),
        version: String(file!.format_version),
        createdBy: (file!.created_by as string | null) ?? '—',
        encryption: 'none',
      })
      const [sums] = await fixtures.rows(
        `SELECT sum(total_compressed_size) c, sum(total_uncompressed_size) u FROM parquet_metadata('${path}')`,
      )
      expect(await figure('compressed')).toContain(Number(sums!.c) >= 1024 ? `${num(sums!.c)} B` : `${sums!.c} B`)
      expect(await figure('uncompressed')).toContain(Number(sums!.u) >= 1024 ? `${num(sums!.u)} B` : `${sums!.u} B`)
      expect(await figure('ratio')).toBe(`${(Number(sums!.u) / Number(sums!.c)).toFixed(2)}×`)

      // Schema: every node, groups expanded.
      await showTab(page, 'Schema')
      const expandAll = page.getByRole('button', { name: 'Expand all' })
      if (await expandAll.isEnabled()) await expandAll.click()
      const schema = await readTable(page, 'Schema')
      const duckSchema = (await fixtures.rows(`SELECT * FROM parquet_schema('${path}')`)).slice(1)
      expect(schema.map((row) => [nameOf(row), row.repetition, row.physical, row.converted, row.fieldId])).toEqual(
        duckSchema.map((row) => {
          const type = row.type as string | null
          return [
            row.name,
            row.repetition_type ?? '',
            type === null
              ? `group (${num(row.num_children)})`
              : type === 'FIXED_LEN_BYTE_ARRAY'
                ? `${type}(${row.type_length})`
                : type,
            row.converted_type === 'DECIMAL' ? `DECIMAL(${row.precision},${row.scale})` : (row.converted_type ?? ''),
            row.field_id === null ? '' : String(row.field_id),
          ]
        }),
      )
      // A leaf's compressed size summed over the row groups.
      const leafSizes = await fixtures.rows(
        `SELECT column_id, sum(total_compressed_size) c FROM parquet_metadata('${path}') GROUP BY column_id ORDER BY column_id`,
      )
      const leaves = schema.filter((row, i) => duckSchema[i]!.type !== null)
      expect(leaves.map((row) => row.compressed)).toEqual(leafSizes.map((row) => num(row.c)))

      // Row groups and the chunks of each.
      await showTab(page, 'Row groups')
      const duckChunks = await fixtures.rows(`SELECT * FROM parquet_metadata('${path}') ORDER BY row_group_id, column_id`)
      const rowGroups = await readTable(page, 'Row groups')
      const duckGroups = [...new Map(duckChunks.map((row) => [Number(row.row_group_id), row])).values()]
      let first = 0
      expect(rowGroups.map((row) => [row.rows, row.firstRow, row.byteSize, row.compressed])).toEqual(
        duckGroups.map((row) => {
          // Without the group's own compressed size the view sums its chunks'.
          const compressed = duckChunks
            .filter((chunk) => chunk.row_group_id === row.row_group_id)
            .reduce((sum, chunk) => sum + Number(chunk.total_compressed_size), 0)
          const figures = [num(row.row_group_num_rows), num(first), num(row.row_group_bytes), num(row.row_group_compressed_bytes ?? compressed)]
          first += Number(row.row_group_num_rows)
          return figures
        }),
      )
      for (const group of duckGroups) {
        const id = Number(group.row_group_id)
        if (id > 0) await page.locator(`${panel} [role="table"][aria-label="Row groups"] [data-index="${id}"]`).click()
        const chunks = await readTable(page, 'Column chunks')
        const expected = duckChunks.filter((row) => Number(row.row_group_id) === id)
        expect(
          chunks.map((row) => [row.path, row.codec, row.encodings!.split(', ').sort(), row.values, row.compressed, row.uncompressed, row.nullCount, row.distinctCount, row.bloomFilter]),
        ).toEqual(
          expected.map((row) => [
            String(row.path_in_schema).replaceAll(', ', '.'),
            row.compression,
            String(row.encodings).split(', ').sort(),
            num(row.num_values),
            num(row.total_compressed_size),
            num(row.total_uncompressed_size),
            num(row.stats_null_count),
            num(row.stats_distinct_count),
            row.bloom_filter_offset === null ? 'no' : 'yes',
          ]),
        )
        // Integer and text bounds read as DuckDB writes them.
        const duckLeaves = duckSchema.filter((row) => row.type !== null)
        chunks.forEach((row, k) => {
          const duck = expected[k]!
          const leaf = duckLeaves[Number(duck.column_id)]
          if (leaf?.logical_type !== null || !['INT32', 'INT64'].includes(String(duck.type))) return
          if (leaf.converted_type !== null && !String(leaf.converted_type).startsWith('INT_')) return
          expect([row.min, row.max]).toEqual([String(duck.stats_min_value ?? duck.stats_min ?? ''), String(duck.stats_max_value ?? duck.stats_max ?? '')])
        })
      }

      await showTab(page, /Key-value/)
      const duckKeys = await fixtures.rows(`SELECT decode(key) k, decode(value) v FROM parquet_kv_metadata('${path}')`)
      expect(await page.locator(`${panel} section[data-key]`).evaluateAll((all) => all.map((s) => s.getAttribute('data-key')))).toEqual(
        duckKeys.map((row) => row.k),
      )
      const arrow = duckKeys.find((row) => row.k === 'ARROW:schema')
      if (arrow !== undefined) {
        const bytes = Buffer.from(String(arrow.v), 'base64').length
        expect(await page.locator(`${panel} [data-arrow-schema]`).textContent()).toContain(`Arrow schema: ${num(bytes)} bytes`)
      }
      await screenshot(page, `info-${name.replace('.parquet', '')}`)
    })
  },
)

describe('the view beside the grid', () => {
  const gridScroll = (page: Page) =>
    page.evaluate((selector) => (document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement).scrollTop, gridSelector)
  /** The value of column i in the first row fully shown in the grid. */
  const topRowI = async (page: Page) => {
    const top = Math.round((await gridScroll(page)) / 32)
    await waitForRows(page, top + 1)
    return (await rowTexts(page, top + 1))![1]
  }

  it('opens with Ctrl+I and the button, closes with Escape and the button; the grid keeps its scroll, sort and active cell', async () => {
    const page = await openFile('/data/groups.parquet', groups)
    // Sort by k (file order reversed), scroll, pick a cell.
    await page.locator('[data-column-key="k"]').click()
    await waitForRows(page)
    await page.evaluate((selector) => {
      ;(document.querySelector(selector)!.querySelector(':scope > div') as HTMLElement).scrollTop = 32 * 500
    }, gridSelector)
    await waitForRows(page, 505)
    await page.locator('[role="row"][aria-rowindex="505"] [role="gridcell"][aria-colindex="2"]').click()
    const before = { scroll: await gridScroll(page), cell: await activeCell(page), top: await topRowI(page) }
    expect(before.cell).toEqual({ row: 505, col: 2, text: String(-(GROUP_ROWS * GROUP_COUNT - 505)) })

    await openInfo(page)
    expect(await button(page, 'File information').getAttribute('aria-pressed')).toBe('true')
    expect({ scroll: await gridScroll(page), cell: await activeCell(page), top: await topRowI(page) }).toEqual(before)
    await page.keyboard.press('Escape')
    await settle(page)
    expect(await page.locator(panel).count()).toBe(0)
    expect({ scroll: await gridScroll(page), cell: await activeCell(page), top: await topRowI(page) }).toEqual(before)

    await button(page, 'File information').click()
    await page.locator(panel).waitFor()
    await button(page, 'File information').click()
    await settle(page)
    expect(await page.locator(panel).count()).toBe(0)
    expect(await button(page, 'File information').getAttribute('aria-pressed')).toBe('false')
    expect({ scroll: await gridScroll(page), cell: await activeCell(page) }).toEqual({ scroll: before.scroll, cell: before.cell })
  })

  it('expands and collapses groups of the schema tree', async () => {
    const page = await openFile('/data/groups.parquet', groups)
    await openInfo(page)
    await showTab(page, 'Schema')
    const names = async () => (await readTable(page, 'Schema')).map(nameOf)
    expect(await names()).toEqual(['i', 'k', 's'])
    await page.getByRole('button', { name: 'Expand s', exact: true }).click()
    expect(await names()).toEqual(['i', 'k', 's', 'a', 'b'])
    await page.getByRole('button', { name: 'Expand s.b', exact: true }).click()
    expect(await names()).toEqual(['i', 'k', 's', 'a', 'b', 'c'])
    expect(await page.getByRole('button', { name: 'Collapse s', exact: true }).getAttribute('aria-expanded')).toBe('true')
    await page.getByRole('button', { name: 'Collapse s', exact: true }).click()
    expect(await names()).toEqual(['i', 'k', 's'])
    // The inner group stays open underneath its closed parent.
    await page.getByRole('button', { name: 'Expand s', exact: true }).click()
    expect(await names()).toEqual(['i', 'k', 's', 'a', 'b', 'c'])
    await page.getByRole('button', { name: 'Collapse all' }).click()
    expect(await names()).toEqual(['i', 'k', 's'])
    const schema = await readTable(page, 'Schema')
    expect(schema.map((row) => [row.physical, row.repetition])).toEqual([
      ['INT32', 'OPTIONAL'],
      ['INT32', 'OPTIONAL'],
      ['group (2)', 'OPTIONAL'],
    ])
    await screenshot(page, 'info-schema-tree')
  })

  it.each([
    ['in file order', false],
    ['sorted the other way', true],
  ])('a row group click takes the grid to its first row, %s', async (_, sorted) => {
    const page = await openFile('/data/groups.parquet', groups)
    if (sorted) {
      await page.locator('[data-column-key="k"]').click()
      await waitForRows(page)
    }
    await openInfo(page)
    await showTab(page, 'Row groups')
    for (const group of [3, 1, 5]) {
      await page.locator(`${panel} [role="table"][aria-label="Row groups"] [data-index="${group}"]`).click()
      await settle(page)
      expect(await topRowI(page)).toBe(String(group * GROUP_ROWS))
      expect(await page.locator(`${panel} [data-chunks-title]`).textContent()).toBe(`Column chunks of row group ${group} (4)`)
    }
    const chunks = await readTable(page, 'Column chunks')
    expect(chunks.map((row) => [row.path, row.min, row.max])).toEqual([
      ['i', String(5 * GROUP_ROWS), String(6 * GROUP_ROWS - 1)],
      ['k', String(-(6 * GROUP_ROWS - 1)), String(-5 * GROUP_ROWS)],
      ['s.a', String(5 * GROUP_ROWS), String(6 * GROUP_ROWS - 1)],
      // Texts compare as bytes: "x10240" < "x12287" < "x10999"?  min and max as DuckDB wrote them.
      ['s.b.c', chunks[3]!.min, chunks[3]!.max],
    ])
    const [bounds] = await fixtures.rows(`SELECT min(s.b.c) lo, max(s.b.c) hi FROM (SELECT {'a': i, 'b': {'c': 'x' || i}} AS s FROM range(${5 * GROUP_ROWS}, ${6 * GROUP_ROWS}) t(i))`)
    expect([chunks[3]!.min, chunks[3]!.max]).toEqual([bounds!.lo, bounds!.hi])
  })

  it('lists one column over every row group from the schema or the chunk table', async () => {
    const page = await openFile('/data/groups.parquet', groups)
    await openInfo(page)
    await showTab(page, 'Row groups')
    await page.locator(`${panel} [role="table"][aria-label="Column chunks"] [data-field="path"] button`).nth(1).click()
    await settle(page)
    expect(await page.locator(`${panel} [data-chunks-title]`).textContent()).toContain('Column k in every row group')
    const chunks = await readTable(page, 'Column chunks')
    expect(chunks.map((row) => [row.rowGroup, row.min, row.max])).toEqual(
      Array.from({ length: GROUP_COUNT }, (_, g) => [String(g), String(-((g + 1) * GROUP_ROWS - 1)), String(-g * GROUP_ROWS)]),
    )
    // Clicking a row group number in that list takes the grid there too.
    await page.locator(`${panel} [role="table"][aria-label="Column chunks"] [data-field="rowGroup"] button`).nth(4).click()
    await settle(page)
    expect(await topRowI(page)).toBe(String(4 * GROUP_ROWS))
  })
})

describe('key-value metadata', () => {
  const LIST_COLUMNS = PARQUET_TESTING_DATA + 'list_columns.parquet'

  it('shows JSON as a foldable tree and the Arrow schema as its size', async () => {
    const page = await openFile('/data/list_columns.parquet', new Uint8Array(readFileSync(LIST_COLUMNS)))
    await openInfo(page)
    await showTab(page, /Key-value/)
    const pandas = page.locator(`${panel} section[data-key="pandas"]`)
    const tree = pandas.locator('[data-json-tree]')
    expect(await tree.textContent()).toContain('"pandas_version": "0.25.3"')
    const top = pandas.getByRole('button', { name: 'Fold' }).first()
    await top.click()
    expect((await tree.textContent())?.replace(/\s+/g, ' ')).toBe('▸{ 5 keys }')
    await pandas.getByRole('button', { name: 'Unfold' }).click()
    expect(await tree.textContent()).toContain('"creator"')
    expect(await page.locator(`${panel} [data-arrow-schema]`).textContent()).toMatch(/^Arrow schema: [\d,]+ bytes/)
    await screenshot(page, 'info-key-value')
  })

  it.each([
    ['the asynchronous clipboard', true],
    ['the text-area fallback when it is refused', false],
  ])('copies a value through %s', async (_, asyncAllowed) => {
    const page = await openFile('/data/list_columns.parquet', new Uint8Array(readFileSync(LIST_COLUMNS)))
    await page.evaluate((allowed) => {
      const copied: string[] = []
      ;(window as unknown as { copied: string[] }).copied = copied
      Object.defineProperty(navigator, 'clipboard', {
        value: {
          writeText: (text: string) => (allowed ? (copied.push(`async:${text}`), Promise.resolve()) : Promise.reject(new Error('refused'))),
        },
      })
      const original = document.execCommand.bind(document)
      document.execCommand = (command: string) => {
        if (command !== 'copy') return original(command)
        const area = document.activeElement as HTMLTextAreaElement
        copied.push(`fallback:${area.value.slice(area.selectionStart, area.selectionEnd)}`)
        return true
      }
    }, asyncAllowed)
    await openInfo(page)
    await showTab(page, /Key-value/)
    await page.getByRole('button', { name: 'Copy pandas' }).click()
    await expect.poll(() => page.evaluate(() => (window as unknown as { copied: string[] }).copied.length)).toBe(1)
    const [duck] = await fixtures.rows(`SELECT decode(value) v FROM parquet_kv_metadata('${LIST_COLUMNS}') WHERE decode(key) = 'pandas'`)
    expect(await page.evaluate(() => (window as unknown as { copied: string[] }).copied)).toEqual([
      `${asyncAllowed ? 'async' : 'fallback'}:${duck!.v}`,
    ])
    expect(await page.getByRole('button', { name: 'Copy pandas' }).textContent()).toBe('Copied')
    expect(await page.locator('textarea').count()).toBe(0)
  })
})
