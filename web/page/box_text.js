// What the box holds, apart from how it is shown, taken in and out a piece
// at a time: a page of 50 MB decoded, split into lines or joined in one task
// would freeze the page for a second or more. Each piece is one task, and
// the page draws and answers between them.
import { Text } from '@codemirror/state';

/// The longest string the engine holds, in UTF-16 code units (V8's limit on
/// 64-bit systems). Its TextDecoder gives an empty string, not an error, for
/// longer text, and the box's text must become one string to be merged.
export const LONGEST_STRING = 2 ** 29 - 24;

/// Code units (or bytes) a piece; some milliseconds of work each.
export const PIECE_UNITS = 1 << 18;

// A message to itself comes back sooner than a timeout, which the browser
// holds back to 4 ms when many follow each other.
const channel = new MessageChannel();
const waiting = [];
channel.port1.onmessage = () => waiting.shift()();

/// Resolves in a task of its own, after what the page has to do meanwhile.
export function nextTask() {
  return new Promise((resolve) => {
    waiting.push(resolve);
    channel.port2.postMessage(null);
  });
}

/// `bytes` read as `label`, as the box's Text; null when the text would be
/// longer than `longest` code units. Bytes not valid there throw a
/// TypeError, as a fatal TextDecoder does.
export async function decodeToText(bytes, label, { longest = LONGEST_STRING, pieceUnits = PIECE_UNITS } = {}) {
  const decoder = new TextDecoder(label, { fatal: true });
  let doc = null;
  for (let at = 0; at < bytes.length || doc === null; at += pieceUnits) {
    const end = Math.min(at + pieceUnits, bytes.length);
    // A piece may end inside a character: the decoder keeps its start for
    // the next piece.
    const text = decoder.decode(bytes.subarray(at, end), { stream: end < bytes.length });
    // Text joins the last line of one piece to the first of the next.
    const piece = Text.of(text.split('\n'));
    doc = doc ? doc.append(piece) : piece;
    if (doc.length > longest) return null;
    if (end < bytes.length) await nextTask();
  }
  return doc;
}

/// The bytes of `blob` read as `label`, as the box's Text, split into lines
/// a piece of some `pieceUnits` code units at a time, as the browser streams
/// them off the page's thread (a slice of a blob held in memory would be a
/// copy of its bytes there, until the page's collector let it go); null when
/// longer than `longest` code units. With `fatal`, bytes not valid there
/// throw a TypeError, as a fatal TextDecoder does.
export async function blobToText(blob, { label = 'utf-8', fatal = false, longest = LONGEST_STRING,
                                         pieceUnits = PIECE_UNITS } = {}) {
  const decoder = new TextDecoder(label, { fatal });
  const reader = blob.stream().getReader();
  let doc = null;
  let text = '';
  try {
    for (let done = false; !done;) {
      const chunk = await reader.read();
      done = chunk.done;
      // A chunk may end inside a character: the decoder keeps its start for
      // the next one.
      text += done ? decoder.decode() : decoder.decode(chunk.value, { stream: true });
      if (text.length < pieceUnits && !done) continue;
      // Text joins the last line of one piece to the first of the next.
      const piece = Text.of(text.split('\n'));
      text = '';
      doc = doc ? doc.append(piece) : piece;
      if (doc.length > longest) return null;
      // Chunks already read come back without a task between them.
      if (!done) await nextTask();
    }
  } finally {
    reader.cancel().catch(() => {});
  }
  return doc;
}

/// `text` as the box's Text, split into lines a piece at a time.
export async function textOf(text, pieceUnits = PIECE_UNITS) {
  let doc = null;
  for (let at = 0; at < text.length || doc === null; at += pieceUnits) {
    const piece = Text.of(text.slice(at, at + pieceUnits).split('\n'));
    doc = doc ? doc.append(piece) : piece;
    if (at + pieceUnits < text.length) await nextTask();
  }
  return doc;
}

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
const isHighSurrogate = (code) => code >= 0xd800 && code <= 0xdbff;
// How a refusal names the code unit `text` starts with: "U+D83D".
const unitName = (text) => `U+${text.charCodeAt(0).toString(16).toUpperCase()}`;

/// `doc`'s text as { pieces } of about `pieceUnits` each, a pair of
/// surrogates never parted; or, when it holds half of a pair with no other
/// half, which UTF-8 cannot hold (TextEncoder would make it U+FFFD without a
/// word), { lone: { line (from 1), unit ("U+D83D") } } for the first. With
/// `each`, each piece is handed to it as it is taken, and not kept.
export async function takeText(doc, pieceUnits = PIECE_UNITS, each = null) {
  const pieces = [];
  for (let at = 0; at < doc.length;) {
    let end = Math.min(at + pieceUnits, doc.length);
    if (end < doc.length && isHighSurrogate(doc.sliceString(end - 1, end).charCodeAt(0))) ++end;
    const lone = loneSurrogate(doc, at, end);
    if (lone >= 0) return { lone: { line: doc.lineAt(lone).number, unit: unitName(doc.sliceString(lone, lone + 1)) } };
    const piece = doc.sliceString(at, end);
    if (each) each(piece);
    else pieces.push(piece);
    at = end;
    if (at < doc.length) await nextTask();
  }
  return { pieces };
}

// Where the first half of a pair without its other half stands in `doc`
// between `from` and `to` (neither inside a pair), or -1. The lines' own
// strings are looked at: the piece they make, looked at whole, would be
// copied into one more string as long.
function loneSurrogate(doc, from, to) {
  let at = from;
  for (const lines = doc.iterRange(from, to); !lines.next().done;) {
    const { value } = lines;
    if (!value.isWellFormed()) return at + LONE_SURROGATE.exec(value).index;
    at += value.length;
  }
  return -1;
}

/// `doc`'s lines as { lines }, without their LF, the strings it holds
/// (nothing copied), taken some `pieceUnits` code units a task:
/// `lines.join('\n')` is its text. Or { lone } as takeText says.
export async function takeLines(doc, pieceUnits = PIECE_UNITS) {
  const lines = [];
  let units = 0;
  for (const iterator = doc.iterLines(); !iterator.next().done;) {
    const line = iterator.value;
    if (!line.isWellFormed()) {
      return { lone: { line: lines.length + 1, unit: unitName(line.slice(LONE_SURROGATE.exec(line).index)) } };
    }
    lines.push(line);
    units += line.length + 1;
    if (units >= pieceUnits) {
      units = 0;
      await nextTask();
    }
  }
  return { lines };
}

/// `doc`'s text as { blob } of UTF-8, made a piece at a time (the browser
/// keeps the bytes, off the page's heap); or { lone } as takeText says.
export async function textBlob(doc, pieceUnits = PIECE_UNITS) {
  // Of a few long strings: a blob of many short ones, or of bytes the page
  // encoded itself, costs the browser more time and memory.
  const parts = [];
  const taken = await takeText(doc, pieceUnits, (piece) => parts.push(new Blob([piece])));
  return taken.lone ? taken : { blob: new Blob(parts) };
}
