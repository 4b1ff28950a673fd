import { useState, type ReactNode } from 'react'
import { infoStyles } from './infoStyles'

/** Levels open when a value is first shown; deeper objects and arrays start folded. */
const OPEN_LEVELS = 2

function isContainer(value: unknown): value is object {
  return typeof value === 'object' && value !== null
}

function Scalar({ value }: { value: unknown }) {
  if (typeof value === 'string') return <span style={infoStyles.jsonString}>{JSON.stringify(value)}</span>
  if (typeof value === 'number') return <span style={infoStyles.jsonNumber}>{String(value)}</span>
  return <span style={infoStyles.jsonLiteral}>{JSON.stringify(value)}</span>
}

interface NodeProps {
  name?: string
  value: unknown
  depth: number
  last: boolean
}

function JsonNode({ name, value, depth, last }: NodeProps) {
  const [open, setOpen] = useState(depth < OPEN_LEVELS)
  const indent = { paddingLeft: depth * 14 }
  const label: ReactNode = name === undefined ? null : <><span style={infoStyles.jsonKey}>{JSON.stringify(name)}</span>: </>
  const comma = last ? '' : ','
  if (!isContainer(value)) {
    return (
      <div style={{ ...infoStyles.jsonLine, ...indent }}>
        <span style={infoStyles.jsonToggle} />
        {label}
        <Scalar value={value} />
        {comma}
      </div>
    )
  }
  const array = Array.isArray(value)
  const entries: [string | undefined, unknown][] = array
    ? value.map((item): [undefined, unknown] => [undefined, item])
    : Object.entries(value)
  const [opening, closing] = array ? ['[', ']'] : ['{', '}']
  if (entries.length === 0) {
    return (
      <div style={{ ...infoStyles.jsonLine, ...indent }}>
        <span style={infoStyles.jsonToggle} />
        {label}
        {opening}
        {closing}
        {comma}
      </div>
    )
  }
  const toggle = (
    <button type="button" style={infoStyles.jsonToggle} aria-expanded={open} aria-label={open ? 'Fold' : 'Unfold'} onClick={() => setOpen(!open)}>
      {open ? '▾' : '▸'}
    </button>
  )
  if (!open) {
    return (
      <div style={{ ...infoStyles.jsonLine, ...indent }}>
        {toggle}
        {label}
        {opening}
        <span style={infoStyles.jsonSummary}> {entries.length} {array ? (entries.length === 1 ? 'item' : 'items') : entries.length === 1 ? 'key' : 'keys'} </span>
        {closing}
        {comma}
      </div>
    )
  }
  return (
    <>
      <div style={{ ...infoStyles.jsonLine, ...indent }}>
        {toggle}
        {label}
        {opening}
      </div>
      {entries.map(([key, item], i) => (
        <JsonNode key={i} name={key} value={item} depth={depth + 1} last={i === entries.length - 1} />
      ))}
      <div style={{ ...infoStyles.jsonLine, ...indent }}>
        <span style={infoStyles.jsonToggle} />
        {closing}
        {comma}
      </div>
    </>
  )
}

/** A JSON value pretty-printed, each object and array foldable. */
export function JsonTree({ value }: { value: object }) {
  return (
    <div data-json-tree="">
      <JsonNode value={value} depth={0} last />
    </div>
  )
}
