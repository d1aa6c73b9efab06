// Bytes given back at once (web/page/bytes.js): the whole of a buffer of
// their own is detached, anything else is left as it is.
//   node bytes_test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { letGo } from '../page/bytes.js';

// Node before 22 has ArrayBuffer.prototype.transfer behind a flag: the test
// runs again with it, as the browsers the page runs in have it.
const FLAG = '--harmony-rab-gsab-transfer';
if (typeof ArrayBuffer.prototype.transfer !== 'function') {
  assert.ok(!process.execArgv.includes(FLAG), 'no ArrayBuffer.prototype.transfer, even with ' + FLAG);
  execFileSync(process.execPath, [FLAG, fileURLToPath(import.meta.url)], { stdio: 'inherit' });
  process.exit(0);
}

const filled = (length) => Uint8Array.from({ length }, (_, k) => k + 1);
const memory = new WebAssembly.Memory({ initial: 1 });

// Each row: the bytes, whether they are given back.
const cases = [
  ['a buffer of their own', () => filled(64), true],
  ['a buffer of one byte', () => filled(1), true],
  ['the end of a larger buffer', () => filled(64).subarray(1), false],
  ['the start of a larger buffer', () => filled(64).subarray(0, 63), false],
  ['a WebAssembly module\'s memory', () => new Uint8Array(memory.buffer), false],
  ['a buffer already detached', () => { const bytes = filled(8); bytes.buffer.transfer(0); return bytes; }, false],
];

for (const [name, make, givenBack] of cases) {
  const bytes = make();
  const before = bytes.buffer.detached ? null : Array.from(bytes);
  const { buffer } = bytes;
  assert.equal(letGo(bytes), givenBack, name);
  if (givenBack) {
    assert.ok(buffer.detached, `${name}: detached`);
    assert.equal(bytes.length, 0, `${name}: read as empty`);
  } else if (before) {
    assert.deepEqual(Array.from(bytes), before, `${name}: left as it was`);
  }
  console.log(`ok    ${name}`);
}
