export { InfoPanel, type InfoPanelProps, type InfoTab } from './InfoPanel'
export { statisticText } from './statisticText'
