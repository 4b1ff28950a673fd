import type { CSSProperties } from 'react'
import type { OpenProblem } from './openProblem'

const ALERT_BORDER = '#f3c6c6'
const ALERT_BACKGROUND = '#fff7f7'
const ALERT_TITLE = '#8a1c1c'
const ALERT_TEXT = '#0a2540'
const ALERT_DETAIL = '#5b6b7b'

const problemStyles = {
  box: {
    maxWidth: 560,
    margin: '24px auto 0',
    padding: '14px 18px',
    border: `1px solid ${ALERT_BORDER}`,
    borderRadius: 8,
    backgroundColor: ALERT_BACKGROUND,
    fontSize: 13,
    lineHeight: 1.45,
  },
  title: { fontWeight: 700, color: ALERT_TITLE, marginBottom: 4, overflowWrap: 'anywhere' },
  plain: { color: ALERT_TEXT },
  detail: { marginTop: 8, fontSize: 11, color: ALERT_DETAIL, fontFamily: 'ui-monospace, monospace', overflowWrap: 'anywhere' },
} satisfies Record<string, CSSProperties>

/** "Cannot open NAME", what is wrong in plain words, and the technical text beneath. */
export function OpenProblemMessage({ problem }: { problem: OpenProblem }) {
  return (
    <div role="alert" data-open-problem="" style={problemStyles.box}>
      <div style={problemStyles.title}>Cannot open “{problem.name}”</div>
      <div style={problemStyles.plain}>{problem.plain}</div>
      <div data-problem-detail="" style={problemStyles.detail}>
        {problem.detail}
      </div>
    </div>
  )
}
