// A tiny W3C WebDriver client over fetch: just the calls the end-to-end tests use.

export interface Session {
  /** e.g. http://127.0.0.1:4444 */
  driver: string
  id: string
}

interface WebDriverError {
  error: string
  message: string
}

async function request<T>(method: string, url: string, body?: unknown, timeout?: number): Promise<T> {
  const response = await fetch(url, {
    method,
    signal: timeout === undefined ? undefined : AbortSignal.timeout(timeout),
    headers: body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  const reply = (await response.json()) as { value: T | WebDriverError }
  if (!response.ok) {
    const error = reply.value as WebDriverError
    throw new Error(`WebDriver ${method} ${url}: ${error.error}: ${error.message}`)
  }
  return reply.value as T
}

function sessionUrl(session: Session, path: string): string {
  return `${session.driver}/session/${session.id}${path}`
}

export async function driverReady(driver: string): Promise<boolean> {
  try {
    const status = await request<{ ready: boolean }>('GET', `${driver}/status`)
    return status.ready
  } catch {
    return false
  }
}

/** The driver waits for the browser to connect, forever when it never does: hence the timeout. */
export async function newSession(driver: string, capabilities: Record<string, unknown>, timeout: number): Promise<Session> {
  const created = await request<{ sessionId: string }>(
    'POST',
    `${driver}/session`,
    { capabilities: { alwaysMatch: capabilities } },
    timeout,
  )
  return { driver, id: created.sessionId }
}

export async function deleteSession(session: Session): Promise<void> {
  await request('DELETE', sessionUrl(session, ''))
}

/** The document's title. */
export function title(session: Session): Promise<string> {
  return request('GET', sessionUrl(session, '/title'))
}

export function currentUrl(session: Session): Promise<string> {
  return request('GET', sessionUrl(session, '/url'))
}

export function windowRect(session: Session): Promise<{ x: number; y: number; width: number; height: number }> {
  return request('GET', sessionUrl(session, '/window/rect'))
}

/** Runs `script` as a function body in the page; `args` become its arguments. */
export function execute<T>(session: Session, script: string, args: unknown[] = []): Promise<T> {
  return request('POST', sessionUrl(session, '/execute/sync'), { script, args })
}

/**
 * Runs `script` as a function body in the page; it finishes by calling its
 * last argument with the result.
 */
export function executeAsync<T>(session: Session, script: string, args: unknown[] = []): Promise<T> {
  return request('POST', sessionUrl(session, '/execute/async'), { script, args })
}

export async function findElements(session: Session, css: string): Promise<string[]> {
  const found = await request<Record<string, string>[]>('POST', sessionUrl(session, '/elements'), {
    using: 'css selector',
    value: css,
  })
  return found.map((element) => Object.values(element)[0] ?? '')
}
