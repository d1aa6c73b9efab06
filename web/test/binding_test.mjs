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
  const page = module.makePage(utf8(ENGLISH), utf8(JAPANESE), null, 65001);
  assert.ok(page.bytes instanceof Uint8Array);
  assert.equal(text(page.bytes), table(entry('st_rifle', 'Rifle %c[ui_gray_2]heavy\\n', 'ライフル %c[ui_gray_2]重い\\n') +
                                       entry('st_gun', 'Gun', '銃') + entry('st_new', 'New one')));
  assert.deepEqual({ ...page, bytes: undefined },
                   { bytes: undefined, entries: 3, carried: 2, changed: 0, newEntries: 1, gone: 1, leftOut: 0,
                     summary: '3 entries: 2 carried, 0 changed, 1 new, 1 gone, 0 left out', notes: [],
                     noteCountText: '0 notes' });

  const merged = module.merge(page.bytes, 65001, false);
  assert.equal(text(merged.bytes), table(entry('st_rifle', 'ライフル %c[ui_gray_2]重い\\n') + entry('st_gun', '銃') +
                                         entry('st_new', 'New one')));
  assert.equal(merged.merged, 2);
  assert.equal(merged.warningCount, 0);
});

test('an English table alone gives itself, every entry new', () => {
  for (const none of [null, undefined]) {
    const page = module.makePage(utf8(ENGLISH), none, none, 65001);
    assert.equal(text(page.bytes), ENGLISH);
    assert.equal(page.entries, 3);
    assert.equal(page.newEntries, 3);
    assert.equal(page.carried, 0);
  }
});

test('with the old English table, a translation whose English changed is marked and merge warns of it', () => {
  const oldEnglish = table(entry('st_rifle', 'Rifle %c[ui_gray_2]heavy\\n') + entry('st_gun', 'Pistol'));
  const page = module.makePage(utf8(ENGLISH), utf8(JAPANESE), utf8(oldEnglish), 65001);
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
  const page = module.makePage(utf8(ENGLISH), utf8(table(entry('st_rifle', 'ライフル 重い\\n'))), null, 65001);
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

// How a table is read is the module's to say; the page only decodes.
test('readTableBytes says how to decode a table, or why it is refused, as orvane-page reads it', () => {
  const bytes = (...values) => new Uint8Array(values.flatMap((v) => (typeof v === 'string' ? [...utf8(v)] : [v])));
  const cases = [
    ['UTF-8 whatever it declares', bytes('<?xml version="1.0" encoding="utf-16"?><a>', 0xe9, 0x8a, 0x83), 1252,
     { codePage: 65001, skip: 0 }],
    ['a byte-order mark dropped', bytes(0xef, 0xbb, 0xbf, '<a/>'), 1252, { codePage: 65001, skip: 3 }],
    ['the encoding declared', bytes('<?xml version="1.0" encoding="windows-1251"?>', 0xc6), 65001,
     { codePage: 1251, skip: 0 }],
    ['the fallback where none is declared', bytes('<a>', 0x82, 0xa0), 932, { codePage: 932, skip: 0 }],
    ['UTF-16', bytes(0xff, 0xfe, '<', 0), 65001, { refused: 'utf16' }],
    ['an encoding this program does not know', bytes('<?xml version="1.0" encoding="x-sjis"?>', 0x82, 0xa0), 932,
     { refused: 'noEncoding' }],
  ];
  for (const [what, table, fallback, expected] of cases) {
    assert.deepEqual({ ...module.readTableBytes(table, fallback) }, expected, what);
  }
});

test('makePage refuses the tables orvane-page refuses, naming which one', () => {
  const cases = [
    ['CR-only lines', ENGLISH.replace(/\n/g, '\r'), { kind: 'crOnly', table: 0 }],
    ['no entry', 'just some notes\n', { kind: 'noEntries', table: 0 }],
    ['a comment never closed', `${ENGLISH}<!-- <string id="x">`, { kind: 'unreadable', table: 0, line: 13 }],
  ];
  for (const [what, english, expected] of cases) {
    const { refused } = module.makePage(utf8(english), null, null, 65001);
    assert.deepEqual({ ...refused, text: undefined }, { ...expected, text: undefined }, what);
  }
  const { refused } = module.makePage(utf8(ENGLISH), utf8(''), null, 65001);
  assert.deepEqual({ ...refused }, { kind: 'noEntries', table: 1 });
});

test('an English table read in another encoding gets a declaration naming UTF-8, and notes name marked entries', () => {
  const oldEnglish = table(entry('st_rifle', 'Rifle %c[ui_gray_2]heavy\\n') + entry('st_gun', 'Pistol'));
  const page = module.makePage(utf8(ENGLISH), utf8(JAPANESE), utf8(oldEnglish), 1251);
  assert.ok(text(page.bytes).startsWith('<?xml version="1.0" encoding="UTF-8"?>\n'));
  assert.deepEqual(page.notes.map((note) => [note.line, note.outputLine]), [[8, 8]]);
  assert.equal(page.noteCountText, '1 note');
  assert.match(page.notes[0].text, /Pistol/);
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

test('merge warns of a <<< or >>> with white space after it, on the line it comes out at, and changes nothing', () => {
  const page = '<text>A</text>\n<<< \nx\n>>>\n<text>B</text>\n<<<\ny\n>>>\t\nz\n>>>\n';
  const merged = module.merge(utf8(page), 65001, false);
  assert.equal(text(merged.bytes), '<text>A</text>\n<<< \nx\n>>>\n<text>y\n>>>\t\nz</text>\n');
  // The spaced ">>>" stands inside the block a later ">>>" closed.
  assert.deepEqual(merged.warnings.map((w) => [w.line, w.outputLine]), [[2, 2], [8, 6]]);
  assert.match(merged.warnings[0].text, /^this line is "<<<" with white space after it, so it opens no block/);
  assert.match(merged.warnings[1].text, /^this line is ">>>" with white space after it, .* the block that line 6 opens/);
});

// The worker's way: the input written in place, the output read in place,
// each the bytes and the account merge() gives.
test('mergeInput merges what inputBuffer was given as merge does', () => {
  const pages = ['<text>One\\n\r\n  Two</text>\r\n<<<\r\n一\r\n\r\n二\r\n>>>\r\n<text>A</text>\n<<<\nH&K\n', '', 'plain\n'];
  for (const page of pages) {
    for (const asBox of [true, false]) {
      const bytes = utf8(page);
      const expected = module.merge(bytes, 65001, asBox);
      module.inputBuffer(bytes.length).set(bytes);
      const merged = module.mergeInput(65001, asBox);
      assert.deepEqual(text(module.outputBytes()), text(expected.bytes), JSON.stringify(page));
      const { bytes: _, ...account } = expected;
      assert.deepEqual(merged, account, JSON.stringify(page));
    }
  }
  // More than the module's memory holds: none given, and nothing else lost.
  assert.equal(module.inputBuffer(3 * 2 ** 30), null);
});
