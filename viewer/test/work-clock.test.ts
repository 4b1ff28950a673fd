// The work clock that cuts long loops into slices, as shared by row reads in
// flight at once.
import { describe, expect, it } from 'vitest'
import { superseded, workClock } from '../controller/workClock'

describe('workClock', () => {
  it('lets tasks pausing together wait for one yield and resume in one slice', async () => {
    const clock = workClock()
    const events: string[] = []
    const first = clock.pause().then(() => events.push('first'))
    // A task of the page, queued between the two pauses: with a yield each, it would run between them.
    setTimeout(() => events.push('page'), 0)
    const second = clock.pause().then(() => events.push('second'))
    await Promise.all([first, second])
    expect(events).toEqual(['first', 'second'])
    expect(clock.due()).toBe(false)
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(events).toEqual(['first', 'second', 'page'])
  })

  it('is due once its slice has run, and fails every waiting task once the work is stale', async () => {
    let stale = false
    const clock = workClock(() => stale, 5)
    const start = performance.now()
    while (performance.now() - start < 6) {
      // spin past the slice
    }
    expect(clock.due()).toBe(true)
    stale = true
    const outcomes = await Promise.allSettled([clock.pause(), clock.pause()])
    expect(outcomes.map((o) => (o.status === 'rejected' ? o.reason : 'resolved'))).toEqual([superseded, superseded])
  })
})
