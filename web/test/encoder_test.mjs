// The page's encoder for Save, against the browser engine's own decoders
// and, for Shift_JIS, against Windows' code page 932 as python writes it.
//   node encoder_test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { encode } from '../page/encoder.js';

const bytesOf = (result) => Buffer.from(result.bytes).toString('hex');

// Every character an encoding's decoder gives for a one- or two-byte
// sequence is written back as bytes that decode to it again.
for (const label of ['shift_jis', 'gbk', 'big5', 'euc-kr', 'windows-1252', 'iso-8859-7', 'koi8-r']) {
  const decoder = new TextDecoder(label, { fatal: true });
  const characters = new Set();
  for (let lead = 0; lead < 0x100; ++lead) {
    for (const sequence of [[lead], ...Array.from({ length: 0xc0 }, (_, t) => [lead, 0x40 + t])]) {
      try {
        const text = decoder.decode(new Uint8Array(sequence));
        if (text.length === 1) characters.add(text);
      } catch {
        // no character
      }
    }
  }
  const text = [...characters].join('');
  const result = encode(text, label);
  assert.ok(result.bytes, `${label}: ${JSON.stringify(result)}`);
  assert.equal(decoder.decode(result.bytes), text, label);
  console.log(`ok    ${label}: ${characters.size} characters written back`);
}

// Where code page 932 has one character twice, the bytes python's cp932
// writes, but for NEC's copies of IBM's characters (rows 0xED and 0xEE),
// which the Encoding Standard's encoder never writes: IBM's own rows 0xFA
// to 0xFC are written instead. Bytes the Encoding Standard reads otherwise
// than python (0x80, 0xA0, 0xFD to 0xFF) are left out.
const cp932 = JSON.parse(execFileSync('python3', ['-c', `
import json
table = {}
for lead in range(0x81, 0x100):
    for trail in [None] + list(range(0x40, 0x100)):
        raw = bytes([lead]) if trail is None else bytes([lead, trail])
        try:
            text = raw.decode("cp932")
        except UnicodeDecodeError:
            continue
        if len(text) == 1 and text not in table:
            table[text] = text.encode("cp932").hex()
print(json.dumps(table))
`]).toString());
const shiftJis = new TextDecoder('shift_jis');
let compared = 0;
for (const [character, hex] of Object.entries(cp932)) {
  if (shiftJis.decode(Buffer.from(hex, 'hex')) !== character) continue;
  const written = bytesOf(encode(character, 'shift_jis'));
  if (/^e[de]/.test(hex)) {
    assert.match(written, /^f[a-c]/, `U+${character.codePointAt(0).toString(16)}`);
    assert.equal(shiftJis.decode(Buffer.from(written, 'hex')), character);
  } else {
    assert.equal(written, hex, `U+${character.codePointAt(0).toString(16)}`);
  }
  ++compared;
}
assert.ok(compared > 7000, `${compared} characters compared`);
console.log(`ok    shift_jis: ${compared} characters written as cp932 and the Encoding Standard write them`);

// What no encoding holds: the first such character and its line.
const REFUSALS = [
  ['ab\r\ncd\n•', 'shift_jis', { line: 3, character: '•' }],
  ['😀', 'shift_jis', { line: 1, character: '😀' }],
  ['x\nあ', 'windows-1252', { line: 2, character: 'あ' }],
];
for (const [text, label, expected] of REFUSALS) assert.deepEqual(encode(text, label), expected, text);
assert.equal(bytesOf(encode('a\r\nあ', 'shift_jis')), '610d0a82a0');
assert.equal(bytesOf(encode('a\r\n😀', 'utf-8')), '610d0af09f9880');
console.log('ok    refusals name the first character and its line');
