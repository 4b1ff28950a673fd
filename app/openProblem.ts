// Why a file could not be opened or read, in plain words for the window. Every
// failure text that reaches the page (the host's file operations, the host's
// check of the command-line argument, the reader) is turned into words here
// and nowhere else; the original text is kept beneath as the technical detail.

export interface OpenProblem {
  /** The file's name (or path) as the user knows it. */
  name: string
  /** One sentence saying what is wrong. */
  plain: string
  /** The text the failure came with. */
  detail: string
}

interface Rule {
  test: RegExp
  plain: (match: RegExpMatchArray) => string
}

// First match wins: the host's errno texts come before the reader's texts,
// which may quote bytes of the file.
const RULES: readonly Rule[] = [
  { test: /No such file or directory/, plain: () => 'The file was not found.' },
  { test: /Is a directory/, plain: () => 'This is a folder, not a file.' },
  { test: /Permission denied|Operation not permitted/, plain: () => 'You have no permission to read this file.' },
  { test: /name does not end in \.parquet/, plain: () => 'This is not a Parquet file: only a file whose name ends in .parquet is opened from the command line.' },
  { test: /path is not valid UTF-8/, plain: () => 'The file’s path is not valid UTF-8 text, so it cannot be opened.' },
  { test: /\bFIFO\b|named pipe/i, plain: () => 'This is a named pipe, not a file.' },
  { test: /\bsocket\b/i, plain: () => 'This is a socket, not a file.' },
  { test: /\bdevice\b/i, plain: () => 'This is a device, not a file.' },
  { test: /not a regular file|special file/i, plain: () => 'This is not a regular file.' },
  { test: /Input\/output error/, plain: () => 'The disk reported an error while reading this file.' },
  { test: /footer != PAR1|file is too short/, plain: () => 'This is not a Parquet file (it does not end with the Parquet marker “PAR1”).' },
  { test: /unsupported compression codec: (\S+)/, plain: (m) => `This file uses the ${m[1]} compression, which this viewer does not read.` },
  { test: /not supported|unsupported|Unsupported/, plain: () => 'This file uses a feature this viewer does not support.' },
  { test: /at offset (\d+)/, plain: (m) => `The file is damaged: its metadata cannot be read at byte ${Number(m[1]).toLocaleString('en-US')} of the footer.` },
  { test: /exceeds|invalid|missing|expected|runs past/i, plain: () => 'The file is damaged: its metadata cannot be read.' },
]

/** The plain sentence for a failure text. */
export function plainReason(detail: string): string {
  for (const rule of RULES) {
    const match = detail.match(rule.test)
    if (match) return rule.plain(match)
  }
  return 'The file could not be read.'
}

/** The problem of opening `name`, from whatever was thrown. */
export function openProblemOf(name: string, failure: unknown): OpenProblem {
  const detail = failure instanceof Error ? failure.message : String(failure)
  return { name, plain: plainReason(detail), detail }
}

/** Thrown by the open actions: the failure together with the file it concerns. */
export class FileOpenError extends Error {
  readonly problem: OpenProblem
  constructor(problem: OpenProblem) {
    super(problem.detail)
    this.problem = problem
  }
}
