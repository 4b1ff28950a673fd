// What the end-to-end tests read off and do in the real window: the whole
// screen as a picture, a real click, the first row and the toolbar's figures.
import { execFile } from 'node:child_process'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { repoRoot } from './harness'
import { execute, type Session } from './webdriver'

const screenshotDir = join(repoRoot, 'build', 'screenshots')

/** Saves the whole Xvfb screen, where the window is the only thing drawn; resolves to the file's path. */
export function screenshotScreen(display: string, name: string): Promise<string> {
  mkdirSync(screenshotDir, { recursive: true })
  const path = join(screenshotDir, `${name}.png`)
  return new Promise((resolve, reject) => {
    execFile('import', ['-display', display, '-window', 'root', path], (error) => (error ? reject(error) : resolve(path)))
  })
}

/** A real click through WebDriver (pointer moved to the element's centre, pressed, released). */
export async function clickElement(session: Session, element: string): Promise<void> {
  const response = await fetch(`${session.driver}/session/${session.id}/element/${element}/click`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: '{}',
  })
  if (!response.ok) throw new Error(`click failed: ${await response.text()}`)
}

/** The texts of the first drawn data row (row number first), or null while it is loading. */
export function firstRow(session: Session): Promise<string[] | null> {
  return execute(
    session,
    `const row = document.querySelector('[role="row"][aria-rowindex="1"]')
     if (!row || row.querySelector('[data-skeleton]')) return null
     return [...row.children].map((cell) => cell.textContent)`,
  )
}

/** The toolbar's figures, e.g. ["1,234,567", "rows", "3", "cols"]; empty until they show. */
export function toolbarStats(session: Session): Promise<string[]> {
  return execute(
    session,
    `const group = document.querySelector('[data-file-stats]')
     return group ? [...group.querySelectorAll(':scope > span > span')].map((s) => s.textContent) : []`,
  )
}
