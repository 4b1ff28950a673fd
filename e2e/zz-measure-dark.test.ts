import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { it } from 'vitest'
import { startProgram } from './harness'
import { execute } from './webdriver'

const cases: [string, Record<string, string>, string | undefined][] = [
  ['plain', {}, undefined],
  ['GTK_THEME=Adwaita:dark', { GTK_THEME: 'Adwaita:dark' }, undefined],
  ['GTK_THEME=Adwaita-dark', { GTK_THEME: 'Adwaita-dark' }, undefined],
  ['settings.ini prefer-dark', {}, '[Settings]\ngtk-application-prefer-dark-theme=1\n'],
  ['settings.ini theme Adwaita-dark', {}, '[Settings]\ngtk-theme-name=Adwaita-dark\n'],
]
it.each(cases)('%s', async (name, env, ini) => {
  const saved = { ...process.env }
  const config = mkdtempSync(join(tmpdir(), 'dark-'))
  if (ini) { mkdirSync(join(config, 'gtk-3.0')); writeFileSync(join(config, 'gtk-3.0', 'settings.ini'), ini) }
  Object.assign(process.env, env, { XDG_CONFIG_HOME: config })
  try {
    const program = await startProgram([])
    const r = await execute(program.session, "return [matchMedia('(prefers-color-scheme: dark)').matches, getComputedStyle(document.body).backgroundColor]")
    console.log('MEASURE', name, JSON.stringify(r))
    await program.close()
  } finally { process.env = saved }
}, 120000)
