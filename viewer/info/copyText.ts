// Puts text on the clipboard. WebKitGTK may refuse the asynchronous clipboard
// to a page of a custom scheme, so a refusal falls back to the older way: a
// hidden text area, selected and copied with execCommand.

/** Resolves true when the text was copied. */
export async function copyText(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard !== undefined) {
      await navigator.clipboard.writeText(text)
      return true
    }
  } catch {
    // refused or unavailable: the fallback below decides
  }
  return copyThroughTextArea(text)
}

function copyThroughTextArea(text: string): boolean {
  const area = document.createElement('textarea')
  area.value = text
  area.setAttribute('readonly', '')
  area.style.position = 'fixed'
  area.style.top = '-1000px'
  area.style.opacity = '0'
  const focused = document.activeElement
  document.body.appendChild(area)
  area.select()
  let copied = false
  try {
    copied = document.execCommand('copy')
  } finally {
    area.remove()
    if (focused instanceof HTMLElement) focused.focus()
  }
  return copied
}
