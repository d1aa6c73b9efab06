// Text into the bytes of an encoding that TextEncoder cannot write (it
// writes UTF-8 alone): a table from each UTF-16 code unit to its bytes,
// made by decoding every one- and two-byte sequence of the encoding once.

// Where one character has several byte sequences, the first in byte order
// is written, as Windows' code pages write them, but for Shift_JIS rows
// 0xED and 0xEE (NEC's copies of IBM's characters), which lose to IBM's
// own rows 0xFA to 0xFC, as in the Encoding Standard's encoder.
const LAST_LEAD_BYTES = { shift_jis: [0xed, 0xee] };

const tables = new Map();

// Each code unit's bytes: a byte, or 0x10000 | lead << 8 | trail; -1 for
// none.
function tableFor(label) {
  const known = tables.get(label);
  if (known) return known;
  const decoder = new TextDecoder(label);
  const last = LAST_LEAD_BYTES[decoder.encoding] ?? [];
  const sequences = [];
  for (let byte = 0; byte < 0x100; ++byte) if (byte !== 0x0a) sequences.push([byte]);
  const late = [];
  for (let lead = 0x81; lead < 0xff; ++lead) {
    for (let trail = 0x40; trail < 0xff; ++trail) (last.includes(lead) ? late : sequences).push([lead, trail]);
  }
  sequences.push(...late);
  // One decode of them all, each followed by LF: a sequence that is no
  // character decodes to U+FFFD, and the LF, which is never a trail byte,
  // puts the decoder back in step.
  const input = new Uint8Array(sequences.reduce((sum, bytes) => sum + bytes.length + 1, 0));
  let at = 0;
  for (const bytes of sequences) {
    input.set(bytes, at);
    at += bytes.length;
    input[at++] = 0x0a;
  }
  const decoded = decoder.decode(input).split('\n');
  const table = new Int32Array(0x10000).fill(-1);
  table[0x0a] = 0x0a;
  sequences.forEach((bytes, k) => {
    const text = decoded[k];
    if (text.length !== 1 || text === '\ufffd' || table[text.charCodeAt(0)] !== -1) return;
    table[text.charCodeAt(0)] = bytes.length === 1 ? bytes[0] : 0x10000 | (bytes[0] << 8) | bytes[1];
  });
  tables.set(label, table);
  return table;
}

/// `text` in the encoding `label` names, as { bytes }, or as { line (from
/// 1), character } for the first character it cannot hold.
export function encode(text, label) {
  if (new TextDecoder(label).encoding === 'utf-8') return { bytes: new TextEncoder().encode(text) };
  const table = tableFor(label);
  const bytes = new Uint8Array(text.length * 2);
  let length = 0;
  for (let k = 0; k < text.length; ++k) {
    const code = table[text.charCodeAt(k)];
    if (code < 0) {
      let line = 1;
      for (let at = text.indexOf('\n'); at >= 0 && at < k; at = text.indexOf('\n', at + 1)) ++line;
      return { line, character: String.fromCodePoint(text.codePointAt(k)) };
    }
    if (code < 0x100) {
      bytes[length++] = code;
    } else {
      bytes[length++] = (code >> 8) & 0xff;
      bytes[length++] = code & 0xff;
    }
  }
  return { bytes: bytes.slice(0, length) };
}
