import type { ReactNode } from 'react'
import { infoStyles } from './infoStyles'
import { countText, ratioText, sizeText } from './numbers'
import type { Overview } from './overview'

function Figure({ term, field, children }: { term: string; field: string; children: ReactNode }) {
  return (
    <>
      <dt style={infoStyles.term}>{term}</dt>
      <dd style={infoStyles.definition} data-field={field}>
        {children}
      </dd>
    </>
  )
}

function Size({ bytes }: { bytes: number }) {
  return (
    <>
      {sizeText(bytes)}
      {bytes >= 1024 && <span style={infoStyles.exact}>{countText(bytes)} B</span>}
    </>
  )
}

/** The file at a glance: what it holds and how it was written. */
export function OverviewTab({ overview }: { overview: Overview }) {
  return (
    <div style={infoStyles.overview}>
      <dl style={infoStyles.overviewGrid} aria-label="Overview">
        <Figure term="File" field="name">
          {overview.name || '—'}
        </Figure>
        <Figure term="Size" field="size">
          <Size bytes={overview.fileSize} />
        </Figure>
        <Figure term="Rows" field="rows">
          {countText(overview.rows)}
        </Figure>
        <Figure term="Row groups" field="rowGroups">
          {countText(overview.rowGroups)}
        </Figure>
        <Figure term="Columns" field="columns">
          {countText(overview.topLevelColumns)} top-level, {countText(overview.leafColumns)} leaf
        </Figure>
        <Figure term="Format version" field="version">
          {overview.version ?? '—'}
        </Figure>
        <Figure term="Created by" field="createdBy">
          {overview.createdBy ?? '—'}
        </Figure>
        <Figure term="Encryption" field="encryption">
          {overview.encryption}
        </Figure>
        <Figure term="Compressed" field="compressed">
          <Size bytes={overview.compressed} />
        </Figure>
        <Figure term="Uncompressed" field="uncompressed">
          <Size bytes={overview.uncompressed} />
        </Figure>
        <Figure term="Compression ratio" field="ratio">
          {ratioText(overview.uncompressed, overview.compressed)}
        </Figure>
        <Figure term="Footer" field="footer">
          <Size bytes={overview.footerLength} />
        </Figure>
      </dl>
    </div>
  )
}
