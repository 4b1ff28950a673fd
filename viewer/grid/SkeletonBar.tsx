import { rowClasses } from './gridStyles'

/** Stands in for a cell's text while its row loads. */
export function SkeletonBar() {
  return <div data-skeleton="" className={rowClasses.skeleton} />
}
