import { useState } from 'react'
import { toolStyles } from '../grid/toolStyles'
import type { InspectNode } from './tree'

export interface ValueTreeProps {
  root: InspectNode
  chosenPath: string
  onChoose: (node: InspectNode) => void
}

/** Nodes open at first: the root and its children, so a struct shows its fields at once. */
const OPEN_DEPTH = 1

/** A nested value as a collapsible tree; a click chooses a node (for Copy path), the arrow folds it. */
export function ValueTree({ root, chosenPath, onChoose }: ValueTreeProps) {
  return (
    <div role="tree" data-value-tree="">
      <TreeNode node={root} depth={0} chosenPath={chosenPath} onChoose={onChoose} />
    </div>
  )
}

function TreeNode({ node, depth, chosenPath, onChoose }: { node: InspectNode; depth: number; chosenPath: string; onChoose: (node: InspectNode) => void }) {
  const [open, setOpen] = useState(depth <= OPEN_DEPTH)
  const children = node.children
  const nested = children !== undefined
  const chosen = node.path === chosenPath
  const summary = nested ? (node.kind === 'list' ? `[${children.length}]` : `{${children.length}}`) : node.kind === 'null' ? 'null' : node.text
  return (
    <div role="treeitem" aria-expanded={nested ? open : undefined} aria-selected={chosen} data-path={node.path}>
      <div
        style={{ ...toolStyles.treeRow, ...(chosen ? toolStyles.treeRowChosen : {}), paddingLeft: 4 + depth * 14 }}
        title={node.path}
        onClick={() => onChoose(node)}
      >
        <span
          style={toolStyles.treeToggle}
          onClick={(event) => {
            event.stopPropagation()
            setOpen(!open)
          }}
        >
          {nested ? (open ? '▾' : '▸') : ''}
        </span>
        <span style={toolStyles.treeKey}>{node.label}</span>
        <span style={nested ? toolStyles.treeCount : toolStyles.treeValue} data-node-value="">
          {summary}
        </span>
      </div>
      {nested && open && children.map((child) => <TreeNode key={child.path} node={child} depth={depth + 1} chosenPath={chosenPath} onChoose={onChoose} />)}
    </div>
  )
}
