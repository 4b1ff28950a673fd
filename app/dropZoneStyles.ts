import type { CSSProperties } from 'react'
import { SHELL_FONT } from './shellStyles'

// The drop zone keeps the shell's own font stack even where the page sets another.
//
// The zone's border is written as its three longhands rather than the `border`
// shorthand: the drag-over look overrides border-color, and when React removes
// that override it clears border-color without setting the unchanged shorthand
// again, leaving the border in the text colour.

export const fullZoneStyles = {
  zone: {
    display: 'flex',
    flexDirection: 'column',
    alignItems: 'center',
    justifyContent: 'center',
    gap: 20,
    padding: '56px 48px',
    borderWidth: 2,
    borderStyle: 'dashed',
    borderColor: 'rgba(0,0,0,0.08)',
    borderRadius: 16,
    cursor: 'pointer',
    transition: 'all 0.2s ease',
    backgroundColor: '#f6f9fc',
    outline: 'none',
    maxWidth: 420,
    width: '100%',
    fontFamily: SHELL_FONT,
  },
  zoneDragOver: { borderColor: '#6366f1', backgroundColor: '#eef2ff', transform: 'scale(1.01)' },
  iconCircle: {
    width: 72,
    height: 72,
    borderRadius: '50%',
    backgroundColor: 'rgba(0,0,0,0.04)',
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    color: '#425466',
    transition: 'background-color 0.2s, color 0.2s',
  },
  textGroup: { textAlign: 'center' },
  title: { fontSize: 17, fontWeight: 600, color: '#0a2540', margin: 0 },
  hint: { fontSize: 13, color: '#425466', margin: '6px 0 0' },
  button: {
    padding: '10px 32px',
    backgroundColor: '#0a2540',
    color: '#ffffff',
    border: 'none',
    borderRadius: 8,
    fontSize: 14,
    fontWeight: 600,
    cursor: 'pointer',
    transition: 'background-color 0.15s',
    fontFamily: SHELL_FONT,
  },
  supportedLabel: { fontSize: 11, color: 'rgba(66,84,102,0.5)', margin: 0, letterSpacing: '0.03em' },
} satisfies Record<string, CSSProperties>

export const compactZoneStyles = {
  zone: {
    display: 'flex',
    alignItems: 'center',
    gap: 8,
    padding: '6px 14px',
    borderWidth: 1,
    borderStyle: 'dashed',
    borderColor: 'rgba(0,0,0,0.08)',
    borderRadius: 8,
    cursor: 'pointer',
    transition: 'all 0.15s ease',
    backgroundColor: '#f6f9fc',
    fontSize: 13,
    color: '#425466',
    whiteSpace: 'nowrap',
    outline: 'none',
    fontFamily: SHELL_FONT,
  },
  zoneDragOver: { borderColor: '#6366f1', backgroundColor: '#eef2ff', color: '#6366f1' },
  icon: { fontSize: 16, fontWeight: 700, lineHeight: 1 },
  text: { lineHeight: 1 },
} satisfies Record<string, CSSProperties>
