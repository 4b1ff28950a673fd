/** A flat position in what the grid draws and a position among the visible columns. */
export interface ActiveCell {
  row: number
  col: number
}

/** True for flat positions that hold a data row; absent when every position counts. */
export type NavigabilityTest = (row: number) => boolean

/** The parts of a key event that navigation reads (a React or DOM event fits). */
export interface NavigationKey {
  key: string
  shiftKey: boolean
  ctrlKey: boolean
}
