// Writes the desktop's icons from the program's own design: a PNG at each
// hicolor size and the scalable SVG, under host/data/icons/hicolor/.
//   node host/tools/make-icons.mjs
import { mkdirSync, writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { deflateSync } from 'node:zlib'
import { drawIcon, iconSvg } from './icon-design.mjs'

export const ICON_NAME = 'dev.tabrix.desktop'
export const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512]
const root = join(import.meta.dirname, '..', 'data', 'icons', 'hicolor')

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1
  return c >>> 0
})

function crc32(bytes) {
  let c = 0xffffffff
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8)
  return (c ^ 0xffffffff) >>> 0
}

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data])
  const length = Buffer.alloc(4)
  length.writeUInt32BE(data.length)
  const crc = Buffer.alloc(4)
  crc.writeUInt32BE(crc32(body))
  return Buffer.concat([length, body, crc])
}

/** RGBA pixels as a PNG file: 8 bits per channel, no filtering. */
function png(size, pixels) {
  const header = Buffer.alloc(13)
  header.writeUInt32BE(size, 0)
  header.writeUInt32BE(size, 4)
  header.set([8, 6, 0, 0, 0], 8) // depth 8, colour type RGBA, deflate, no filter method, no interlace
  const rows = Buffer.alloc(size * (1 + size * 4))
  for (let y = 0; y < size; y++) {
    rows[y * (1 + size * 4)] = 0
    rows.set(pixels.slice(y * size * 4, (y + 1) * size * 4), y * (1 + size * 4) + 1)
  }
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])
  return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))])
}

function write(path, data) {
  mkdirSync(dirname(path), { recursive: true })
  writeFileSync(path, data)
}

for (const size of ICON_SIZES) {
  write(join(root, `${size}x${size}`, 'apps', `${ICON_NAME}.png`), png(size, drawIcon(size)))
}
write(join(root, 'scalable', 'apps', `${ICON_NAME}.svg`), iconSvg())
