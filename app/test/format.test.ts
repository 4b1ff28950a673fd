import { describe, expect, it } from 'vitest'
import { fileNameFromPath, fileNameFromUrl, formatFileSize, formatRowCount } from '../format'

describe('formatFileSize', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1280, '1.3 KB'], // 1.25 exactly: the tie goes up
    [1126, '1.1 KB'], // 1.0996...
    [1048575, '1024.0 KB'], // the unit is chosen before rounding
    [1048576, '1.0 MB'],
    [1073741824, '1.0 GB'],
    [1099511627776, '1024.0 GB'],
  ])('%d bytes → %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text)
  })
})

describe('file names', () => {
  it.each([
    ['https://example.com/data/sales.parquet?x=1#y', 'sales.parquet'],
    ['https://example.com/data/', ''],
    ['data/sales.parquet', 'data/sales.parquet'], // not an absolute URL: the text itself
  ])('fileNameFromUrl(%s) → %s', (url, name) => {
    expect(fileNameFromUrl(url)).toBe(name)
  })

  it.each([
    ['/home/user/data/sales.parquet', 'sales.parquet'],
    ['C:\\Users\\me\\q1.parquet', 'q1.parquet'],
    ['mixed/dir\\x.parquet', 'x.parquet'],
    ['plain.parquet', 'plain.parquet'],
    ['/home/user/', ''],
  ])('fileNameFromPath(%s) → %s', (path, name) => {
    expect(fileNameFromPath(path)).toBe(name)
  })
})

describe('formatRowCount', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1,000'],
    [1234567, '1,234,567'],
    [10000000, '10,000,000'],
    [9007199254740991, '9,007,199,254,740,991'],
  ])('%d → %s', (count, text) => {
    expect(formatRowCount(count)).toBe(text)
  })
})
