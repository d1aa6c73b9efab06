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

test('merge folds a block as orvane-merge does, and lists the warnings of the block form', () => {
  const page = '<text>One\\n\r\n  Two</text>\r\n<<<\r\n一\r\n\r\n二\r\n>>>\r\n<text>A</text>\n<<<\nH&K\n';
  const merged = module.merge(utf8(page), 65001, false);
  assert.equal(text(merged.bytes), '<text>一\r\n\r\n二</text>\r\n<text>A</text>\n<<<\nH&K\n');
  assert.equal(merged.merged, 1);
  assert.deepEqual(merged.warnings.map((w) => [w.line, w.outputLine]), [[1, 1], [9, 5]]);
  assert.match(merged.warnings[0].text, /^line 4 does not keep the game codes.*missing \\n$/);
  assert.match(merged.warnings[1].text, /"<<<"/);
  // A bare "&" in a translation, warned as the filter warns it.
  const amp = module.merge(utf8('<text>A</text>\nH&K\n'), 65001, false);
  assert.match(amp.warnings[0].text, /bare "&"/);
});
