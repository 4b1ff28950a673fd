import type { CSSProperties } from 'react'
import { colour, FONT_STACK } from '../viewer/theme'

// The drop zone keeps the page's font stack even where the page sets another.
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
    borderColor: colour.outline,
    borderRadius: 16,
    cursor: 'pointer',
    transition: 'all 0.2s ease',
    backgroundColor: colour.chrome,
    outline: 'none',
    maxWidth: 420,
    width: '100%',
    fontFamily: FONT_STACK,
  },
  zoneDragOver: { borderColor: colour.accent, backgroundColor: colour.accentWash, transform: 'scale(1.01)' },
  iconCircle: {
    width: 72,
    height: 72,
    borderRadius: '50%',
    backgroundColor: colour.wash,
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    color: colour.textSecondary,
    transition: 'background-color 0.2s, color 0.2s',
  },
  textGroup: { textAlign: 'center' },
  title: { fontSize: 17, fontWeight: 600, color: colour.text, margin: 0 },
  hint: { fontSize: 13, color: colour.textSecondary, margin: '6px 0 0' },
  button: {
    padding: '10px 32px',
    backgroundColor: colour.primaryFill,
    color: colour.onPrimaryFill,
    border: 'none',
    borderRadius: 8,
    fontSize: 14,
    fontWeight: 600,
    cursor: 'pointer',
    transition: 'background-color 0.15s',
    fontFamily: FONT_STACK,
  },
  supportedLabel: { fontSize: 11, color: colour.textMuted, margin: 0, letterSpacing: '0.03em' },
} satisfies Record<string, CSSProperties>

export const compactZoneStyles = {
  zone: {
    display: 'flex',
    alignItems: 'center',
    gap: 8,
    padding: '6px 14px',
    borderWidth: 1,
    borderStyle: 'dashed',
    borderColor: colour.outline,
    borderRadius: 8,
    cursor: 'pointer',
    transition: 'all 0.15s ease',
    backgroundColor: colour.chrome,
    fontSize: 13,
    color: colour.textSecondary,
    whiteSpace: 'nowrap',
    outline: 'none',
    fontFamily: FONT_STACK,
  },
  zoneDragOver: { borderColor: colour.accent, backgroundColor: colour.accentWash, color: colour.accent },
  icon: { fontSize: 16, fontWeight: 700, lineHeight: 1 },
  text: { lineHeight: 1 },
} satisfies Record<string, CSSProperties>
