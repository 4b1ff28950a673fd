// Shared by the access, controller, loading and order tests: Parquet files
// written by DuckDB, byte sources that count or hold back their reads, and a
// wait on a controller store's state.

import { DuckDBInstance } from '@duckdb/node-api'
import type { DuckDBConnection } from '@duckdb/node-api'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { memoryByteSource } from '../../parquet/source'
import type { AsyncBuffer } from '../../parquet/types'
import type { TableDataState, TableDataStore } from '../controller'

export interface DuckFiles {
  connection: DuckDBConnection
  dir: string
  /** Writes `select` to a Parquet file and returns its path and bytes. */
  write(name: string, select: string, rowGroupSize?: number): Promise<{ path: string; bytes: Uint8Array<ArrayBuffer> }>
  close(): void
}

export async function duckFiles(): Promise<DuckFiles> {
  const dir = mkdtempSync(join(tmpdir(), 'viewer-data-'))
  const instance = await DuckDBInstance.create(':memory:')
  const connection = await instance.connect()
  return {
    connection,
    dir,
    async write(name, select, rowGroupSize = 122880) {
      const path = join(dir, `${name}.parquet`)
      await connection.run(`COPY (${select}) TO '${path}' (FORMAT parquet, ROW_GROUP_SIZE ${rowGroupSize})`)
      return { path, bytes: new Uint8Array(readFileSync(path)) }
    },
    close() {
      connection.closeSync()
      instance.closeSync()
      rmSync(dir, { recursive: true, force: true })
    },
  }
}

/** A memory source that counts its slices and the most ever pending at once. */
export interface CountingSource extends AsyncBuffer {
  slices: number
  pending: number
  maxPending: number
}

export function countingSource(bytes: Uint8Array): CountingSource {
  const inner = memoryByteSource(bytes)
  const counter: CountingSource = {
    byteLength: inner.byteLength,
    slices: 0,
    pending: 0,
    maxPending: 0,
    async slice(start, end) {
      counter.slices++
      counter.pending++
      counter.maxPending = Math.max(counter.maxPending, counter.pending)
      await new Promise((resolve) => setTimeout(resolve, 1))
      counter.pending--
      return inner.slice(start, end)
    },
  }
  return counter
}

/** A source whose slices wait until `release` is called (each release lets every waiting slice through). */
export interface GatedSource extends AsyncBuffer {
  waiting: number
  release(): void
  /** Makes every later slice fail (true) or succeed again (false). */
  failing: boolean
  open: boolean
}

export function gatedSource(bytes: Uint8Array): GatedSource {
  const inner = memoryByteSource(bytes)
  let releases: (() => void)[] = []
  const gate: GatedSource = {
    byteLength: inner.byteLength,
    waiting: 0,
    failing: false,
    open: false,
    release() {
      const now = releases
      releases = []
      for (const go of now) go()
    },
    async slice(start, end) {
      if (!gate.open) {
        gate.waiting++
        await new Promise<void>((resolve) => releases.push(resolve))
        gate.waiting--
      }
      if (gate.failing) throw new Error('read failed')
      return inner.slice(start, end)
    },
  }
  return gate
}

/** Resolves with the state once `test` holds for it (checked now and after every change). */
export function waitForState(store: TableDataStore, test: (state: TableDataState) => boolean, timeoutMs = 30000): Promise<TableDataState> {
  return new Promise((resolve, reject) => {
    const check = (): boolean => {
      const state = store.getState()
      if (!test(state)) return false
      clearTimeout(timer)
      unsubscribe()
      resolve(state)
      return true
    }
    const timer = setTimeout(() => {
      unsubscribe()
      reject(new Error(`state not reached: ${JSON.stringify({ ...store.getState(), displayOrder: undefined, metadata: undefined })}`))
    }, timeoutMs)
    const unsubscribe = store.subscribe(() => {
      check()
    })
    check()
  })
}

/** Lets pending timers and promise callbacks run. */
export async function settle(turns = 5): Promise<void> {
  for (let i = 0; i < turns; i++) await new Promise((resolve) => setTimeout(resolve, 0))
}

export const ready = (state: TableDataState): boolean => !state.loading && state.metadata !== null
export const computed = (state: TableDataState): boolean => ready(state) && !state.computing
