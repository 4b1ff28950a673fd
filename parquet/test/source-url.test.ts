import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http'
import type { AddressInfo } from 'node:net'
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { probeLengthByRange, probeUrlLength, urlByteSource } from '../source'

const body = new Uint8Array(5000).map((_, i) => (i * 7) % 251)

interface Seen {
  method: string
  range?: string
  header?: string
}

// One loopback server; the path picks how it behaves.
const seen = new Map<string, Seen[]>()
let server: Server
let base = ''

function rangeOf(req: IncomingMessage): [number, number] | undefined {
  const match = /^bytes=(\d+)-(\d*)$/.exec(req.headers.range ?? '')
  if (!match) return undefined
  const start = Number(match[1])
  const end = match[2] ? Number(match[2]) + 1 : body.length
  return [start, Math.min(end, body.length)]
}

function answerRange(req: IncomingMessage, res: ServerResponse, contentRange?: string): void {
  const range = rangeOf(req)
  if (!range) {
    res.writeHead(200, { 'Content-Length': body.length }).end(Buffer.from(body))
    return
  }
  const [start, end] = range
  const headers: Record<string, string | number> = { 'Content-Length': end - start }
  const header = contentRange ?? `bytes ${start}-${end - 1}/${body.length}`
  if (header) headers['Content-Range'] = header
  res.writeHead(206, headers).end(Buffer.from(body.subarray(start, end)))
}

function handle(req: IncomingMessage, res: ServerResponse): void {
  const path = new URL(req.url ?? '/', 'http://x').pathname
  const list = seen.get(path) ?? []
  list.push({ method: req.method ?? '', range: req.headers.range, header: req.headers['x-token'] as string | undefined })
  seen.set(path, list)
  const head = req.method === 'HEAD'
  switch (path) {
    case '/ranged':
      if (head) res.writeHead(200, { 'Content-Length': body.length }).end()
      else answerRange(req, res)
      return
    case '/whole': // ignores Range
      if (head) res.writeHead(200, { 'Content-Length': body.length }).end()
      else res.writeHead(200, { 'Content-Length': body.length }).end(Buffer.from(body))
      return
    case '/head-forbidden':
      if (head) res.writeHead(403).end()
      else answerRange(req, res)
      return
    case '/missing':
      res.writeHead(404).end()
      return
    case '/no-content-range':
      if (head) res.writeHead(403).end()
      else answerRange(req, res, '')
      return
    case '/star-content-range':
      if (head) res.writeHead(403).end()
      else answerRange(req, res, 'bytes 0-0/*')
      return
    case '/whole-chunked': // no length anywhere, range ignored
      res.writeHead(200, { 'Transfer-Encoding': 'chunked' })
      if (head) res.end()
      else res.end(Buffer.from(body))
      return
    case '/range-fails':
      if (head) res.writeHead(403).end()
      else res.writeHead(500).end('no')
      return
    case '/odd-status':
      if (head) res.writeHead(200, { 'Content-Length': body.length }).end()
      else res.writeHead(203, { 'Content-Length': 2 }).end('ok')
      return
    default:
      res.writeHead(500).end()
  }
}

beforeAll(async () => {
  server = createServer(handle)
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve))
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`
})

afterAll(async () => {
  server.closeAllConnections()
  await new Promise((resolve) => server.close(resolve))
})

beforeEach(() => seen.clear())

const bytesOf = async (result: ArrayBuffer | Promise<ArrayBuffer>) => new Uint8Array(await result)

describe('urlByteSource', () => {
  it('fails without a url', async () => {
    await expect(urlByteSource({ url: '' })).rejects.toThrow(new Error('missing url'))
  })

  it('learns the length by HEAD and reads ranges with Range headers', async () => {
    const source = await urlByteSource({ url: `${base}/ranged`, requestInit: { headers: { 'X-Token': 't' } } })
    expect(source.byteLength).toBe(5000)
    expect(await bytesOf(source.slice(100, 110))).toEqual(body.subarray(100, 110))
    expect(await bytesOf(source.slice(4990))).toEqual(body.subarray(4990))
    expect(seen.get('/ranged')).toEqual([
      { method: 'HEAD', range: undefined, header: 't' },
      { method: 'GET', range: 'bytes=100-109', header: 't' },
      { method: 'GET', range: 'bytes=4990-', header: 't' },
    ])
  })

  it('replaces a Range header the caller gave', async () => {
    const source = await urlByteSource({
      url: `${base}/ranged`,
      byteLength: 5000,
      requestInit: { headers: { Range: 'bytes=0-1' } },
    })
    expect(await bytesOf(source.slice(10, 12))).toEqual(body.subarray(10, 12))
    expect(seen.get('/ranged')).toEqual([{ method: 'GET', range: 'bytes=10-11', header: undefined }])
  })

  it('downloads a server that ignores ranges once and serves every later slice from that body', async () => {
    const source = await urlByteSource({ url: `${base}/whole` })
    expect(await bytesOf(source.slice(10, 20))).toEqual(body.subarray(10, 20))
    expect(await bytesOf(source.slice(4000, 4005))).toEqual(body.subarray(4000, 4005))
    expect(await bytesOf(source.slice(4998))).toEqual(body.subarray(4998))
    expect(seen.get('/whole')?.map((r) => r.method)).toEqual(['HEAD', 'GET'])
  })

  it('uses a given byteLength without probing', async () => {
    const source = await urlByteSource({ url: `${base}/ranged`, byteLength: 5000 })
    expect(source.byteLength).toBe(5000)
    expect(seen.get('/ranged')).toBeUndefined()
  })

  it('uses a replacement request operation', async () => {
    const calls: string[] = []
    const source = await urlByteSource({
      url: `${base}/ranged`,
      fetch: (input, init) => {
        calls.push(`${init?.method ?? 'GET'} ${new Headers(init?.headers).get('Range')}`)
        return fetch(input, init)
      },
    })
    await source.slice(0, 4)
    expect(calls).toEqual(['HEAD null', 'GET bytes=0-3'])
  })

  it.each([
    ['/range-fails', 'fetch failed 500'],
    ['/missing', 'fetch failed 404'],
    ['/odd-status', 'fetch received unexpected status code 203'],
  ])('a range GET on %s fails with "%s"', async (path, message) => {
    const source = await urlByteSource({ url: `${base}${path}`, byteLength: 5000 })
    await expect(source.slice(0, 10)).rejects.toThrow(new Error(message))
  })

  it('passes network errors of the request operation through unchanged', async () => {
    const failure = new TypeError('network down')
    const source = await urlByteSource({ url: 'http://x', byteLength: 10, fetch: () => Promise.reject(failure) })
    await expect(source.slice(0, 1)).rejects.toBe(failure)
  })
})

describe('length probes', () => {
  it('falls back to a one-byte range when HEAD is answered 403', async () => {
    expect(await probeUrlLength(`${base}/head-forbidden`)).toBe(5000)
    expect(seen.get('/head-forbidden')?.map((r) => `${r.method} ${r.range}`)).toEqual([
      'HEAD undefined',
      'GET bytes=0-0',
    ])
  })

  it('fails a HEAD answered 404', async () => {
    await expect(probeUrlLength(`${base}/missing`)).rejects.toThrow(new Error('fetch head failed 404'))
  })

  it('falls back to the range probe when HEAD gives no Content-Length', async () => {
    await expect(probeUrlLength(`${base}/whole-chunked`)).rejects.toThrow(
      new Error('server does not support range requests and missing content-length'),
    )
  })

  it.each([
    ['/head-forbidden', 5000],
    ['/whole', 5000], // a 200 answer: length from Content-Length, body not waited for
  ])('probeLengthByRange on %s gives %d', async (path, length) => {
    expect(await probeLengthByRange(`${base}${path}`)).toBe(length)
  })

  it.each([
    ['/missing', 'fetch with range failed 404'],
    ['/no-content-range', 'missing content-range header'],
    ['/star-content-range', 'invalid content-range header: bytes 0-0/*'],
    ['/whole-chunked', 'server does not support range requests and missing content-length'],
  ])('probeLengthByRange on %s fails with "%s"', async (path, message) => {
    await expect(probeLengthByRange(`${base}${path}`)).rejects.toThrow(new Error(message))
  })

  it('accepts a Content-Range anywhere in the header and rejects a malformed one', async () => {
    const answer = (contentRange: string) => () =>
      Promise.resolve(new Response(new Uint8Array(1), { status: 206, headers: { 'Content-Range': contentRange } }))
    expect(await probeLengthByRange('http://x', undefined, answer('x bytes 0-0/1234 y'))).toBe(1234)
    await expect(probeLengthByRange('http://x', undefined, answer('bytes 0-0'))).rejects.toThrow(
      new Error('invalid content-range header: bytes 0-0'),
    )
  })
})
