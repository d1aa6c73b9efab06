// The binding's makePage as the worker calls it: tables in as UTF-8 bytes,
// the page out with its counts, and merge() folding that page back.
//   node binding_test.mjs ORVANE_NODE_CJS
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

const OrvaneMerge = createRequire(import.meta.url)(path.resolve(process.argv[2]));
const module = await OrvaneMerge();

const utf8 = (text) => new TextEncoder().encode(text);
const text = (bytes) => new TextDecoder('utf-8', { fatal: true }).decode(bytes);

const table = (body) => `<?xml version="1.0" encoding="windows-1251"?>\n<string_table>\n${body}</string_table>\n`;
const entry = (id, words, below) =>
  `\t<string id="${id}">\n\t\t<text>${words}</text>\n${below === undefined ? '' : `${below}\n`}\t</string>\n`;

const ENGLISH = table(entry('st_rifle', 'Rifle %c[ui_gray_2]heavy\\n') + entry('st_gun', 'Gun') +
                      entry('st_new', 'New one'));
const JAPANESE = table(entry('st_gun', '銃') + entry('st_rifle', 'ライフル %c[ui_gray_2]重い\\n') +
                       entry('st_gone', '消えた'));

test('makes the page from an English and a translated table, and merge folds it back', () => {
  const page = module.makePage(utf8(ENGLISH), utf8(JAPANESE), null);
  assert.ok(page.bytes instanceof Uint8Array);
  assert.equal(text(page.bytes), table(entry('st_rifle', 'Rifle %c[ui_gray_2]heavy\\n', 'ライフル %c[ui_gray_2]重い\\n') +
                                       entry('st_gun', 'Gun', '銃') + entry('st_new', 'New one')));
  assert.deepEqual({ ...page, bytes: undefined },
                   { bytes: undefined, entries: 3, carried: 2, changed: 0, newEntries: 1, gone: 1, leftOut: 0,
                     summary: '3 entries: 2 carried, 0 changed, 1 new, 1 gone, 0 left out' });

  const merged = module.merge(page.bytes, 65001, false);
  assert.equal(text(merged.bytes), table(entry('st_rifle', 'ライフル %c[ui_gray_2]重い\\n') + entry('st_gun', '銃') +
                                         entry('st_new', 'New one')));
  assert.equal(merged.merged, 2);
  assert.equal(merged.warningCount, 0);
});

test('an English table alone gives itself, every entry new', () => {
  for (const none of [null, undefined]) {
    const page = module.makePage(utf8(ENGLISH), none, none);
    assert.equal(text(page.bytes), ENGLISH);
    assert.equal(page.entries, 3);
    assert.equal(page.newEntries, 3);
    assert.equal(page.carried, 0);
  }
});

test('with the old English table, a translation whose English changed is marked and merge warns of it', () => {
  const oldEnglish = table(entry('st_rifle', 'Rifle %c[ui_gray_2]heavy\\n') + entry('st_gun', 'Pistol'));
  const page = module.makePage(utf8(ENGLISH), utf8(JAPANESE), utf8(oldEnglish));
  assert.equal(text(page.bytes), table(entry('st_rifle', 'Rifle %c[ui_gray_2]heavy\\n', 'ライフル %c[ui_gray_2]重い\\n') +
                                       entry('st_gun', 'Gun', '(fuzzy) 銃') + entry('st_new', 'New one')));
  assert.equal(page.carried, 1);
  assert.equal(page.changed, 1);

  const merged = module.merge(page.bytes, 65001, false);
  assert.equal(merged.warningCount, 1);
  assert.equal(merged.warnings[0].line, 8);
  assert.match(merged.warnings[0].text, /\(fuzzy\)/);
});

test('a translation that loses a code is carried, and merge names the code', () => {
  const page = module.makePage(utf8(ENGLISH), utf8(table(entry('st_rifle', 'ライフル 重い\\n'))), null);
  assert.equal(page.carried, 1);
  const merged = module.merge(page.bytes, 65001, false);
  assert.equal(merged.warningCount, 1);
  assert.match(merged.warnings[0].text, /%c\[ui_gray_2\]/);
});

// A page with `count` blank translations: a warning each.
const blanks = (count) => utf8('<text>a</text>\n\n'.repeat(count));

test('every warning comes back, however many, with their count in words', () => {
  for (const [count, words] of [[0, '0 warnings'], [1, '1 warning'], [2, '2 warnings'], [6000, '6000 warnings']]) {
    const merged = module.merge(blanks(count), 65001, false);
    assert.equal(merged.warningCount, count);
    assert.equal(merged.warnings.length, count);
    assert.equal(merged.warningCountText, words);
  }
});

// The first bytes of a file, and whether the page takes it for binary.
const HEADS = [
  [[], false],
  [[0x3c, 0x74, 0x3e, 0x0a], false],
  [[0x89, 0x50, 0x4e, 0x47, 0x00], true],
  [[0x61, 0x01, 0x1b, 0x7f], false],
];
test('a NUL among the first bytes makes a file binary', () => {
  assert.equal(module.textSniffBytes, 65536);
  for (const [bytes, binary] of HEADS) assert.equal(module.looksBinary(new Uint8Array(bytes)), binary, String(bytes));
  const late = new Uint8Array(module.textSniffBytes + 1);
  late.fill(0x61);
  late[module.textSniffBytes] = 0;
  assert.equal(module.looksBinary(late), false, 'a NUL past the first bytes is not looked at');
});
