import { CopyButton } from './CopyButton'
import { infoStyles } from './infoStyles'
import { JsonTree } from './JsonTree'
import type { KeyValueEntry } from './keyValues'
import { countText, sizeText } from './numbers'

function EntryBody({ entry }: { entry: KeyValueEntry }) {
  switch (entry.kind) {
    case 'json':
      return <JsonTree value={entry.json} />
    case 'arrow-schema':
      return (
        <div style={infoStyles.note} data-arrow-schema="">
          Arrow schema: {countText(entry.bytes)} bytes{entry.bytes >= 1024 ? ` (${sizeText(entry.bytes)})` : ''} as{' '}
          {countText(entry.value.length)} base64 characters. Arrow-based writers store it so that Arrow readers get back
          the exact Arrow types; the Schema tab shows the same columns as Parquet describes them.
        </div>
      )
    case 'text':
      return <pre style={infoStyles.textValue}>{entry.value}</pre>
    case 'absent':
      return <div style={infoStyles.note}>no value</div>
  }
}

const KIND_BADGES: Record<KeyValueEntry['kind'], string> = {
  json: 'JSON',
  'arrow-schema': 'base64',
  text: 'text',
  absent: 'empty',
}

/** The file's key-value metadata, one card per key. */
export function KeyValueTab({ entries }: { entries: readonly KeyValueEntry[] }) {
  if (entries.length === 0) return <div style={infoStyles.message}>The file has no key-value metadata.</div>
  return (
    <div style={infoStyles.entries}>
      {entries.map((entry, i) => (
        <section key={i} style={infoStyles.entry} data-key={entry.key} aria-label={entry.key}>
          <div style={infoStyles.entryHeader}>
            <span style={infoStyles.entryKey}>{entry.key}</span>
            <span style={infoStyles.badge}>{KIND_BADGES[entry.kind]}</span>
            {entry.kind !== 'absent' && <CopyButton text={entry.value} label={entry.key} />}
          </div>
          <div style={infoStyles.entryBody}>
            <EntryBody entry={entry} />
          </div>
        </section>
      ))}
    </div>
  )
}
