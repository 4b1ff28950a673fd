/** Waits on a zero-delay timer so that pending input and drawing run first. */
export function yieldToEventLoop(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0))
}
