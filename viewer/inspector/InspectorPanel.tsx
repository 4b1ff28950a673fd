import { useState } from 'react'
import type { ParquetValue } from '../../parquet/types'
import type { RowRecord } from '../access'
import { formatValue, typeLabel, type ValueType } from '../format'
import { toolStyles } from '../grid/toolStyles'
import { RowView } from './RowView'
import { rootPath, valueView, type InspectNode } from './tree'
import { ValueTree } from './ValueTree'

export type InspectorMode = 'value' | 'row'

export interface InspectorPanelProps {
  mode: InspectorMode
  onModeChange: (mode: InspectorMode) => void
  /** The visible columns in their order, and the active cell's place among them. */
  columns: readonly string[]
  valueTypes: ReadonlyMap<string, ValueType>
  activeCol: number
  /** 1-based row number as the grid shows it. */
  rowNumber: number
  /** Absent while the row is loading. */
  row: RowRecord | undefined
  onChooseColumn: (col: number) => void
  onCopy: (text: string, what: string) => void
  onClose: () => void
}

const n = (value: number) => value.toLocaleString('en-US')

/** The side panel with the active cell's whole value, or its whole row. */
export function InspectorPanel(props: InspectorPanelProps) {
  const { mode, onModeChange, columns, valueTypes, activeCol, rowNumber, row, onChooseColumn, onCopy, onClose } = props
  const column = columns[activeCol] ?? ''
  const type = valueTypes.get(column)
  return (
    <aside role="complementary" aria-label="Value inspector" data-inspector={mode} style={toolStyles.panel}>
      <div style={toolStyles.panelHeader}>
        <div style={toolStyles.panelTitleBlock}>
          <div style={toolStyles.panelTitle} title={column}>
            {mode === 'row' ? `Row ${n(rowNumber)}` : column}
          </div>
          {mode === 'value' && type !== undefined && (
            <div style={toolStyles.panelType} title={typeLabel(type)} data-inspector-type="">
              {typeLabel(type)}
            </div>
          )}
        </div>
        <button
          type="button"
          style={toolStyles.button}
          aria-pressed={mode === 'row'}
          onClick={() => onModeChange(mode === 'row' ? 'value' : 'row')}
        >
          {mode === 'row' ? 'Value' : 'Row'}
        </button>
        <button type="button" aria-label="Close inspector" style={toolStyles.closeButton} onClick={onClose}>
          ×
        </button>
      </div>
      {row === undefined ? (
        <div style={toolStyles.panelBody}>Loading…</div>
      ) : mode === 'row' ? (
        <div style={toolStyles.panelBody}>
          <RowView columns={columns} valueTypes={valueTypes} row={row} activeCol={activeCol} onChooseColumn={onChooseColumn} />
        </div>
      ) : (
        <ValueBody key={`${rowNumber}:${column}`} value={row[column]} type={type} column={column} rowNumber={rowNumber} onCopy={onCopy} />
      )}
    </aside>
  )
}

function ValueBody({ value, type, column, rowNumber, onCopy }: { value: ParquetValue; type: ValueType | undefined; column: string; rowNumber: number; onCopy: (text: string, what: string) => void }) {
  const view = valueView(value, type, column)
  const [chosen, setChosen] = useState<InspectNode | null>(null)
  const path = chosen?.path ?? rootPath(column)
  // The chosen node's text, or the whole value.
  const valueText = chosen !== null ? chosen.text : formatValue(value, type)
  let body
  switch (view.kind) {
    case 'null':
      body = <div style={toolStyles.meta}>null</div>
      break
    case 'text':
      body = (
        <>
          <div style={toolStyles.meta} data-inspector-meta="">
            {n(view.length)} characters
          </div>
          <pre style={toolStyles.wrappedText} data-inspector-text="">
            {view.text}
          </pre>
        </>
      )
      break
    case 'geojson':
      body = (
        <>
          <div style={toolStyles.meta}>GeoJSON</div>
          <pre style={toolStyles.wrappedText} data-inspector-text="">
            {view.text}
          </pre>
        </>
      )
      break
    case 'bytes':
      body = (
        <>
          <div style={toolStyles.meta} data-inspector-meta="">
            {n(view.length)} bytes
          </div>
          <pre style={toolStyles.wrappedText} data-inspector-hex="">
            {view.hex}
          </pre>
          {view.text !== null && (
            <>
              <div style={{ ...toolStyles.meta, marginTop: 10 }}>As text</div>
              <pre style={toolStyles.wrappedText} data-inspector-text="">
                {view.text}
              </pre>
            </>
          )}
        </>
      )
      break
    case 'scalar':
      body = (
        <pre style={toolStyles.wrappedText} data-inspector-text="">
          {view.text}
        </pre>
      )
      break
    case 'tree':
      body = (
        <>
          <div style={toolStyles.pathLine} data-inspector-path="">
            {path}
          </div>
          <ValueTree root={view.root} chosenPath={path} onChoose={setChosen} />
        </>
      )
      break
  }
  const copyValue = view.kind === 'geojson' && chosen === null ? view.text : valueText
  return (
    <>
      <div style={toolStyles.panelBody} data-inspector-body={view.kind}>
        {body}
      </div>
      <div style={toolStyles.panelActions}>
        <button type="button" style={toolStyles.button} onClick={() => onCopy(copyValue, 'the value')}>
          Copy value
        </button>
        <button type="button" style={toolStyles.button} onClick={() => onCopy(path, 'the path')}>
          Copy path
        </button>
        <span style={{ ...toolStyles.meta, marginLeft: 'auto', marginBottom: 0, alignSelf: 'center' }}>row {n(rowNumber)}</span>
      </div>
    </>
  )
}
