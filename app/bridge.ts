// The page's only door to the host. Two transports carry the same commands
// and the same replies; the page uses the first one present:
//
// - The program's web-process extension gives the main window's page a
//   global `tabrixHost`: call(command, jsonArgs, done) sends the command as a
//   WebKit user message and calls done(errorText | null, result), where the
//   result is the reply's JSON text, or for file_read an ArrayBuffer holding
//   the raw bytes read (or, given a Uint8Array as a fourth argument, their
//   count, the bytes having been copied into it). Each reply crosses into the page in one piece, and
//   the bytes of file reads through memory the host shares with the page's
//   process: about 1 GB/s against 40-80 MB/s over the scheme.
// - Otherwise every command is a POST to /__bridge/<command> on the page's
//   own origin (the host's internal scheme): arguments travel as a JSON body;
//   a reply is JSON, except file_read whose reply body is the raw bytes read.
//   A refused or failed command answers with a non-2xx status and the error
//   text as its body. WebKit hands such replies over 8 KiB at a time: this
//   path is the fallback when the extension is missing.
//
// Either way a refused or failed command raises an Error carrying the host's
// text. Tests serve the built page over HTTP and answer /__bridge/* themselves,
// which puts a stand-in host behind the fetch path of this same module.

const BRIDGE_PATH = '/__bridge/'

interface NativeChannel {
  call(command: string, jsonArgs: string, done: (error: string | null, result: unknown) => void, target?: Uint8Array): void
  /** The machine's physical memory in bytes. */
  machineMemory?: number
  /** Has the web process collect garbage in full and give freed allocator pages back, once the page's script has returned. */
  releaseMemory?: () => void
}

// Looked up on every call: a property read, and the page never holds on to a
// channel its document no longer has.
function nativeChannel(): NativeChannel | undefined {
  return (globalThis as { tabrixHost?: NativeChannel }).tabrixHost
}

/** The machine's physical memory in bytes, as the extension reports it; undefined without the extension. */
export function machineMemory(): number | undefined {
  const bytes = nativeChannel()?.machineMemory
  return typeof bytes === 'number' && bytes > 0 ? bytes : undefined
}

/** Asks the web process to collect garbage now and give the memory back (see the extension); nothing without it. */
export function releaseEngineMemory(): void {
  nativeChannel()?.releaseMemory?.()
}

function callNative(channel: NativeChannel, command: string, args: unknown, target?: Uint8Array): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const done = (error: string | null, result: unknown) => {
      if (error === null) resolve(result)
      else reject(new Error(error || `${command} failed`))
    }
    if (target) channel.call(command, JSON.stringify(args ?? {}), done, target)
    else channel.call(command, JSON.stringify(args ?? {}), done)
  })
}

async function post(command: string, args: unknown): Promise<Response> {
  const response = await fetch(BRIDGE_PATH + command, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(args ?? {}),
  })
  if (!response.ok) {
    const text = await response.text()
    throw new Error(text || `${command} failed (status ${response.status})`)
  }
  return response
}

/** Runs a host command whose reply is a JSON value. */
export async function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  const channel = nativeChannel()
  if (channel) return JSON.parse((await callNative(channel, command, args)) as string) as T
  const response = await post(command, args)
  return (await response.json()) as T
}

/** Runs a host command whose reply is raw bytes. */
export async function invokeBytes(command: string, args?: Record<string, unknown>): Promise<Uint8Array> {
  const channel = nativeChannel()
  if (channel) {
    const result = await callNative(channel, command, args)
    if (!(result instanceof ArrayBuffer)) throw new Error(`${command} replied without bytes`)
    return new Uint8Array(result)
  }
  const response = await post(command, args)
  return new Uint8Array(await response.arrayBuffer())
}

/**
 * Runs a host command whose reply is raw bytes, placed at the start of
 * `target`; gives their count. Over the extension's channel the bytes go
 * straight into `target`: no array of their size is made besides it.
 */
export async function invokeBytesInto(command: string, args: Record<string, unknown>, target: Uint8Array): Promise<number> {
  const channel = nativeChannel()
  const result = channel ? await callNative(channel, command, args, target) : await (await post(command, args)).arrayBuffer()
  if (typeof result === 'number') return result
  if (!(result instanceof ArrayBuffer)) throw new Error(`${command} replied without bytes`)
  if (result.byteLength > target.length) throw new Error(`${command} replied with ${result.byteLength} bytes for ${target.length}`)
  target.set(new Uint8Array(result))
  return result.byteLength
}
