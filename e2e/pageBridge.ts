// Calls the host's commands from inside the page over the internal scheme,
// as app/bridge.ts does without the web-process extension (POST
// /__bridge/<command>), and brings the raw reply, status and all, back to the
// test. The extension's channel is tested through the real app/bridge.ts
// (inject.ts).
import { executeAsync, type Session } from './webdriver'

export interface BridgeReply {
  ok: boolean
  status: number
  contentType: string | null
  /** The body as it arrived: an ArrayBuffer decoded to bytes. */
  bytes: Uint8Array
  text: string
}

const callScript = `
const [command, args, done] = arguments
fetch('/__bridge/' + command, {
  method: 'POST',
  headers: { 'Content-Type': 'application/json' },
  body: JSON.stringify(args),
}).then(async (response) => {
  const buffer = await response.arrayBuffer()
  if (!(buffer instanceof ArrayBuffer)) return done({ failure: 'the body is not an ArrayBuffer' })
  const bytes = new Uint8Array(buffer)
  let binary = ''
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000))
  done({ ok: response.ok, status: response.status, contentType: response.headers.get('content-type'), base64: btoa(binary) })
}, (error) => done({ failure: String(error) }))
`

export async function callBridge(session: Session, command: string, args: Record<string, unknown> = {}): Promise<BridgeReply> {
  const reply = await executeAsync<{ failure?: string; ok: boolean; status: number; contentType: string | null; base64: string }>(
    session,
    callScript,
    [command, args],
  )
  if (reply.failure) throw new Error(`${command}: ${reply.failure}`)
  const bytes = new Uint8Array(Buffer.from(reply.base64, 'base64'))
  return { ok: reply.ok, status: reply.status, contentType: reply.contentType, bytes, text: new TextDecoder().decode(bytes) }
}

/** A command whose reply is JSON; fails the test on an error reply. */
export async function invokeJson<T>(session: Session, command: string, args: Record<string, unknown> = {}): Promise<T> {
  const reply = await callBridge(session, command, args)
  if (!reply.ok) throw new Error(`${command} failed with status ${reply.status}: ${reply.text}`)
  return JSON.parse(reply.text) as T
}
