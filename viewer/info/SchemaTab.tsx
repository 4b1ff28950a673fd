import { useCallback, useMemo } from 'react'
import { InfoTable, type InfoColumn } from './InfoTable'
import { infoStyles } from './infoStyles'
import { countText, shareText } from './numbers'
import { groupNodes, visibleSchemaRows, type SchemaModel, type SchemaNode } from './schemaModel'

export interface SchemaTabProps {
  model: SchemaModel
  fileSize: number
  /** Open groups by node index; kept by the panel so a tab switch keeps them. */
  expanded: ReadonlySet<number>
  onExpandedChange: (expanded: ReadonlySet<number>) => void
  /** Shows a leaf column's chunks over all row groups. */
  onShowColumn: (leaf: number) => void
}

const INDENT = 14

/** The schema as a tree of groups and leaf columns with their types and sizes. */
export function SchemaTab({ model, fileSize, expanded, onExpandedChange, onShowColumn }: SchemaTabProps) {
  const { nodes } = model
  const rows = useMemo(() => visibleSchemaRows(nodes, expanded), [nodes, expanded])
  const groups = useMemo(() => groupNodes(nodes), [nodes])

  const toggle = useCallback(
    (index: number) => {
      const next = new Set(expanded)
      if (!next.delete(index)) next.add(index)
      onExpandedChange(next)
    },
    [expanded, onExpandedChange],
  )

  type Row = { index: number; node: SchemaNode }
  const columns = useMemo((): InfoColumn<Row>[] => {
    return [
      {
        key: 'name',
        title: 'Name',
        width: 220,
        render: ({ index, node }) => (
          <div style={{ ...infoStyles.nameCell, paddingLeft: node.depth * INDENT }} title={node.path}>
            {node.childCount > 0 ? (
              <button
                type="button"
                aria-expanded={expanded.has(index)}
                aria-label={`${expanded.has(index) ? 'Collapse' : 'Expand'} ${node.path}`}
                style={infoStyles.caret}
                onClick={() => toggle(index)}
              >
                {expanded.has(index) ? '▾' : '▸'}
              </button>
            ) : (
              <span style={infoStyles.caretSpace} />
            )}
            <span style={{ ...infoStyles.nameText, ...(node.childCount > 0 ? infoStyles.groupName : undefined) }}>
              {node.name}
            </span>
          </div>
        ),
      },
      { key: 'repetition', title: 'Repetition', width: 86, render: ({ node }) => node.repetition },
      {
        key: 'physical',
        title: 'Physical type',
        width: 150,
        render: ({ node }) =>
          node.childCount > 0 || node.leaf === undefined ? (
            <span style={infoStyles.muted}>group ({node.childCount})</span>
          ) : (
            node.physical
          ),
      },
      { key: 'logical', title: 'Logical type', width: 150, render: ({ node }) => node.logical },
      { key: 'converted', title: 'Converted type', width: 120, render: ({ node }) => node.converted },
      { key: 'fieldId', title: 'Field id', width: 64, numeric: true, render: ({ node }) => (node.fieldId === undefined ? '' : String(node.fieldId)) },
      { key: 'compressed', title: 'Compressed', width: 100, numeric: true, render: ({ node }) => countText(node.compressed) },
      { key: 'share', title: 'Share', width: 64, numeric: true, render: ({ node }) => shareText(node.compressed, fileSize) },
      {
        key: 'chunks',
        title: '',
        width: 64,
        render: ({ node }) =>
          node.leaf === undefined ? '' : (
            <button type="button" style={infoStyles.link} onClick={() => onShowColumn(node.leaf!)}>
              chunks
            </button>
          ),
      },
    ]
  }, [expanded, toggle, fileSize, onShowColumn])

  const rowAt = useCallback((i: number) => {
    const index = rows[i]
    return index === undefined ? undefined : { index, node: nodes[index]! }
  }, [rows, nodes])

  return (
    <>
      <div style={infoStyles.toolRow}>
        <span>
          {countText(model.topLevelCount)} top-level columns, {countText(model.leafCount)} leaf columns
        </span>
        <span style={infoStyles.headerSpacer} />
        <button type="button" style={infoStyles.smallButton} disabled={groups.size === 0} onClick={() => onExpandedChange(groups)}>
          Expand all
        </button>
        <button type="button" style={infoStyles.smallButton} disabled={expanded.size === 0} onClick={() => onExpandedChange(new Set())}>
          Collapse all
        </button>
      </div>
      <InfoTable label="Schema" columns={columns} count={rows.length} rowAt={rowAt} />
    </>
  )
}
