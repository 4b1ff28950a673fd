import { memo, useId, type CSSProperties } from 'react'

export interface LogoMarkProps {
  /** Width and height in pixels. */
  size?: number
  color?: string
  style?: CSSProperties
}

/** The Tabrix mark: four bars turned 45° inside a rounded square. */
export const LogoMark = memo(function LogoMark({ size = 28, color = '#50ABF1', style }: LogoMarkProps) {
  // Two marks on one page must not share a clip path.
  const clipId = useId()
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 28 28"
      fill="none"
      aria-hidden="true"
      style={{ flexShrink: 0, ...style }}
    >
      <defs>
        <clipPath id={clipId}>
          <rect x={0} y={0} width={28} height={28} rx={(size / 28) * 3} />
        </clipPath>
      </defs>
      <g clipPath={`url(#${clipId})`}>
        {/* Filled through style, not the fill attribute, so the colour may be a var(). */}
        <g transform="rotate(45 14 14)" style={{ fill: color }}>
          <rect x={-20} y={-5} width={68} height={10} />
          <rect x={-20} y={9} width={32} height={10} />
          <rect x={16} y={9} width={32} height={10} />
          <rect x={-20} y={23} width={68} height={10} />
        </g>
      </g>
    </svg>
  )
})
