/** Room kept for the menu at the window's right and bottom edges. */
export const MENU_ROOM_WIDTH = 260
export const MENU_ROOM_HEIGHT = 400

/**
 * The menu's top-left corner for a press at (x, y): moved left and up so
 * that it stays inside the window, but never past the window's top-left
 * corner, where its first entries would be out of reach.
 */
export function menuPosition(x: number, y: number, windowWidth: number, windowHeight: number): { left: number; top: number } {
  return {
    left: Math.max(0, Math.min(x, windowWidth - MENU_ROOM_WIDTH)),
    top: Math.max(0, Math.min(y, windowHeight - MENU_ROOM_HEIGHT)),
  }
}
