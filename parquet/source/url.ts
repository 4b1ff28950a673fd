// HTTP(S) source read with range requests. A server that ignores ranges
// (answers 200) is downloaded once and every later slice is cut from that body.

import type { AsyncBuffer } from '../types'

type RequestOperation = typeof globalThis.fetch

// Looked up at call time and called on the global object, as some engines require.
const platformFetch: RequestOperation = (input, init) => globalThis.fetch(input, init)

export interface UrlSourceOptions {
  url: string
  /** When given, no length probe is made. */
  byteLength?: number
  /** Applied to every request. */
  requestInit?: RequestInit
  /** Replaces the platform's fetch. */
  fetch?: RequestOperation
}

export async function urlByteSource(options: UrlSourceOptions): Promise<AsyncBuffer> {
  const { url, requestInit } = options
  if (!url) throw new Error('missing url')
  const request = options.fetch ?? platformFetch
  const byteLength = options.byteLength ?? (await probeUrlLength(url, requestInit, request))

  let wholeBody: Promise<ArrayBuffer> | undefined

  async function slice(start: number, end?: number): Promise<ArrayBuffer> {
    if (wholeBody) return (await wholeBody).slice(start, end)
    const headers = new Headers(requestInit?.headers)
    headers.set('Range', end === undefined ? `bytes=${start}-` : `bytes=${start}-${end - 1}`)
    const res = await request(url, { ...requestInit, headers })
    if (!res.ok || !res.body) {
      discardBody(res)
      throw new Error(`fetch failed ${res.status}`)
    }
    if (res.status === 200) {
      // Concurrent requests may all come back whole; the first body is kept.
      if (wholeBody) discardBody(res)
      else wholeBody = res.arrayBuffer()
      return (await wholeBody).slice(start, end)
    }
    if (res.status === 206) return res.arrayBuffer()
    discardBody(res)
    throw new Error(`fetch received unexpected status code ${res.status}`)
  }

  return { byteLength, slice }
}

/** The resource's length from a HEAD request, falling back to a one-byte range. */
export async function probeUrlLength(
  url: string,
  requestInit?: RequestInit,
  request: RequestOperation = platformFetch,
): Promise<number> {
  const res = await request(url, { ...requestInit, method: 'HEAD' })
  discardBody(res)
  if (res.status === 403) return probeLengthByRange(url, requestInit, request)
  if (!res.ok) throw new Error(`fetch head failed ${res.status}`)
  const length = contentLength(res)
  return length ?? probeLengthByRange(url, requestInit, request)
}

/** The resource's length from the Content-Range of a "bytes=0-0" request. */
export async function probeLengthByRange(
  url: string,
  requestInit?: RequestInit,
  request: RequestOperation = platformFetch,
): Promise<number> {
  const controller = new AbortController()
  const callerSignal = requestInit?.signal
  if (callerSignal) callerSignal.addEventListener('abort', () => controller.abort(callerSignal.reason), { once: true })
  const headers = new Headers(requestInit?.headers)
  headers.set('Range', 'bytes=0-0')
  const res = await request(url, { ...requestInit, headers, signal: controller.signal })
  if (!res.ok) throw new Error(`fetch with range failed ${res.status}`)
  // Only the headers are wanted; a 200 would otherwise stream the whole file.
  controller.abort()
  if (res.status === 206) {
    const header = res.headers.get('Content-Range')
    if (header === null) throw new Error('missing content-range header')
    const match = /bytes \d+-\d+\/(\d+)/.exec(header)
    if (!match) throw new Error(`invalid content-range header: ${header}`)
    return Number.parseInt(match[1]!, 10)
  }
  const length = res.status === 200 ? contentLength(res) : undefined
  if (length === undefined) throw new Error('server does not support range requests and missing content-length')
  return length
}

// An unparseable Content-Length counts as missing rather than becoming NaN.
function contentLength(res: Response): number | undefined {
  const header = res.headers.get('Content-Length')
  return header !== null && /^\s*\d+\s*$/.test(header) ? Number.parseInt(header, 10) : undefined
}

// Frees the connection of a response whose body is not wanted.
function discardBody(res: Response): void {
  res.body?.cancel().catch(() => {})
}
