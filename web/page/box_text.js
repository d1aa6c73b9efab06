// What the box may hold, apart from how it is shown: the text of an opened
// file, and text the merge can take as UTF-8.

/// The longest string the engine holds, in UTF-16 code units (V8's limit on
/// 64-bit systems). Its TextDecoder gives an empty string, not an error, for
/// longer text.
export const LONGEST_STRING = 2 ** 29 - 24;

/// `bytes` read as `label`, or null when the text would be longer than
/// `longest` code units. Bytes not valid there throw a TypeError, as a fatal
/// TextDecoder does.
export function decodeAll(bytes, label, longest = LONGEST_STRING) {
  const decoder = new TextDecoder(label, { fatal: true });
  // No decoder gives more than one code unit per byte: these bytes fit.
  if (bytes.length <= longest) return decoder.decode(bytes);
  // Pieces of `longest` bytes each fit, and their lengths add up to the
  // whole's before any string that long is made.
  const pieces = [];
  let length = 0;
  for (let at = 0; at < bytes.length; at += longest) {
    const end = Math.min(at + longest, bytes.length);
    const piece = decoder.decode(bytes.subarray(at, end), { stream: end < bytes.length });
    length += piece.length;
    if (length > longest) return null;
    pieces.push(piece);
  }
  return pieces.join('');
}

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

/// The first half of a surrogate pair in `text` that has no other half, as
/// { line (from 1), unit ("U+D83D") }, or null. UTF-8 cannot hold one:
/// TextEncoder would turn it into U+FFFD without a word.
export function loneSurrogate(text) {
  if (typeof text.isWellFormed === 'function' && text.isWellFormed()) return null;
  const found = LONE_SURROGATE.exec(text);
  if (!found) return null;
  let line = 1;
  for (let at = text.indexOf('\n'); at >= 0 && at < found.index; at = text.indexOf('\n', at + 1)) ++line;
  return { line, unit: `U+${found[0].charCodeAt(0).toString(16).toUpperCase()}` };
}
