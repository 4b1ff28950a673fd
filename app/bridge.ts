// The page's only door to the host. Every command is a POST to
// /__bridge/<command> on the page's own origin (the host's internal scheme):
// arguments travel as a JSON body; a reply is JSON, except file_read whose
// reply body is the raw bytes read. A refused or failed command answers with a
// non-2xx status and the error text as its body.
//
// Tests serve the built page over HTTP and answer /__bridge/* themselves,
// which puts a stand-in host behind this same module.

const BRIDGE_PATH = '/__bridge/'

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
  const response = await post(command, args)
  return (await response.json()) as T
}

/** Runs a host command whose reply is raw bytes. */
export async function invokeBytes(command: string, args?: Record<string, unknown>): Promise<Uint8Array> {
  const response = await post(command, args)
  return new Uint8Array(await response.arrayBuffer())
}
