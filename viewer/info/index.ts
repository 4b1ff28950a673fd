export { InfoPanel, rememberMetadata, type InfoPanelProps, type InfoTab } from './InfoPanel'
export { statisticText } from './statisticText'
