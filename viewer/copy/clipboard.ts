// Putting text on the clipboard. The program passes a writer that goes
// through its host (the desktop clipboard); a plain page uses the browser's.

/** Puts `text` on the clipboard; rejects with a message when it cannot. */
export type ClipboardWriter = (text: string) => Promise<void>

/**
 * The browser's clipboard: the asynchronous API where the page may use it,
 * else a hidden text box and execCommand('copy'), which only works while the
 * user's key press or click is being handled.
 */
export async function browserClipboardWrite(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text)
    return
  } catch {
    // Refused or absent: the older way below.
  }
  const box = document.createElement('textarea')
  box.value = text
  box.style.position = 'fixed'
  box.style.opacity = '0'
  const focused = document.activeElement
  document.body.appendChild(box)
  box.select()
  const copied = document.execCommand('copy')
  box.remove()
  if (focused instanceof HTMLElement) focused.focus()
  if (!copied) throw new Error('The clipboard refused the text')
}
