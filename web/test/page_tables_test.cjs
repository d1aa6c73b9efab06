// The page's "Page from tables…" dialog used carelessly: files that are no
// table, clicks that come twice, the keyboard alone, a box holding the
// user's own text, a table of the game's size.
//   node page_tables_test.cjs SITE_DIR ORVANE_PAGE
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { browserSession } = require('./harness.cjs');

const [siteDir, orvanePage] = process.argv.slice(2).map((p) => path.resolve(p));

const SAID = {
  en: {
    pageMade: (name) => `Made the page of ${name}.`,
    crOnly: (name) => `The lines of ${name} end in CR alone; save it with LF or CR LF line ends. Nothing was changed.`,
    noEntries: (name) => `${name} has no entry (<string id="..."> with a <text>); is it a text table? Nothing was changed.`,
  },
  ja: {
    pageMade: (name) => `${name} のページを作成しました。`,
    crOnly: (name) => `${name} の行末は CR だけです。行末を LF か CR LF にして保存し直してください。何も変更していません。`,
    noEntries: (name) =>
      `${name} には項目 (<text> を持つ <string id="...">) がありません。テキストテーブルか確かめてください。何も変更していません。`,
  },
};

function gameTable(texts) {
  const entries = texts.map((text, k) => `\t<string id="st_${k}">\r\n\t\t<text>${text}</text>\r\n\t</string>\r\n`);
  return `<?xml version="1.0" encoding="utf-8"?>\r\n<string_table>\r\n${entries.join('')}</string_table>\r\n`;
}
const ENGLISH = gameTable(['Sako TRG-42', 'Portable Dynamo']);
const JAPANESE = gameTable(['Sako TRG-42', 'ハンドクランク充電器']);

const session = browserSession(siteDir);

// A fresh page in `language`, its worker's messages counted by kind, and a
// folder for the tables; the page must raise no error.
async function withPage(language, body) {
  const context = await session.browser.createBrowserContext();
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-tables-'));
  try {
    const page = await context.newPage();
    const list = language === 'ja' ? ['ja-JP'] : ['en-US'];
    await page.evaluateOnNewDocument((languages) => {
      Object.defineProperty(navigator, 'languages', { get: () => languages });
      Object.defineProperty(navigator, 'language', { get: () => languages[0] });
      window.orvaneTesting = { pieceUnits: 4096 };
      window.posted = {};
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (message, ...rest) {
        window.posted[message.kind] = (window.posted[message.kind] ?? 0) + 1;
        return post.call(this, message, ...rest);
      };
    }, list);
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    await page.goto(`${session.server.origin}/`, { waitUntil: 'load' });
    await page.waitForFunction(() => document.querySelectorAll('#encoding option').length > 1);
    const file = (name, content) => {
      const where = path.join(tmp, name);
      fs.writeFileSync(where, content);
      return where;
    };
    await body(page, file);
    assert.deepEqual(errors, [], 'errors on the page');
  } finally {
    await context.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

const boxText = (page) => page.evaluate(() => window.orvaneTesting.box.state.doc.toString());
const status = (page) => page.$eval('#status', (e) => e.textContent);

// Until the page is back from its work: Execute usable again.
const idle = (page) => page.waitForFunction(() => document.getElementById('status').textContent !== '' &&
                                                  !document.getElementById('execute').disabled);
// Until a whole text undone or redone, read back a piece at a time, is in.
const undone = (page) => page.waitForFunction(() => !document.getElementById('execute').disabled);

async function chooseTables(page, english, translated, oldEnglish = null) {
  await page.click('#from-tables');
  if (english) await (await page.$('#english-table')).uploadFile(english);
  if (translated) await (await page.$('#translated-table')).uploadFile(translated);
  if (oldEnglish) await (await page.$('#old-english-table')).uploadFile(oldEnglish);
  await page.$eval('#status', (e) => { e.textContent = ''; });
}

// Typed into the box key by key, as the user's own text.
async function type(page, text) {
  await page.focus('.cm-content');
  await page.keyboard.type(text);
}

// Files that would make a page with nothing to fold back: said in the
// page's language, the box kept as it was, no page asked of the worker.
const NO_TABLES = [
  ['an empty English table', 'empty.xml', '', null, null, (said) => said.noEntries('empty.xml')],
  ['a binary file for English', 'game.exe', Buffer.from([0x7f, 0x45, 0x4c, 0x46, 2, 1, 1, 0, 0, 0]), null, null,
   (said) => said.noEntries('game.exe')],
  ['translations with no entry', 'eng.xml', ENGLISH, 'notes.txt', 'just some notes\n', (said) => said.noEntries('notes.txt')],
  ['translations with CR-only lines', 'eng.xml', ENGLISH, 'mac.xml', JAPANESE.replace(/\r\n/g, '\r'),
   (said) => said.crOnly('mac.xml')],
  ['an English table with CR-only lines', 'mac.xml', ENGLISH.replace(/\r\n/g, '\r'), null, null,
   (said) => said.crOnly('mac.xml')],
];
for (const language of ['en', 'ja']) {
  test(`files that are no table are refused, the box kept [${language}]`, () => withPage(language, async (page, file) => {
    for (const [what, name, content, translatedName, translated, said] of NO_TABLES) {
      await type(page, 'my own words');
      const before = await boxText(page);
      await chooseTables(page, file(name, content), translatedName && file(translatedName, translated));
      await page.click('#make-page');
      await idle(page);
      assert.equal(await status(page), said(SAID[language]), what);
      assert.ok(await page.$eval('#status', (e) => e.classList.contains('error')), what);
      assert.equal(await boxText(page), before, what);
    }
  }));
}

// How a table is read or why it is refused is orvane-page's rule, for the
// page as for the program: each table the page refuses, orvane-page
// refuses; each it reads, it makes orvane-page's page of.
const SJIS_PORTABLE = Buffer.from([0x83, 0x7c, 0x81, 0x5b, 0x83, 0x5e, 0x83, 0x75, 0x83, 0x8b]);
const READ_OR_REFUSED = [
  ['an encoding declared that neither knows', 'sjis.xml',
   Buffer.concat([Buffer.from('<?xml version="1.0" encoding="x-sjis"?>\n<string id="a">\n<text>'), SJIS_PORTABLE,
                  Buffer.from('</text>\n</string>\n')])],
  ['UTF-16', 'wide.xml', Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(ENGLISH, 'utf16le')])],
  ['a comment never closed', 'open.xml', `${ENGLISH}<!-- <string id="x">\r\n`],
  ['a byte-order mark', 'bom.xml', `\ufeff${ENGLISH}`],
  ['windows-1251, as declared', 'cyr.xml',
   Buffer.from(ENGLISH.replace('utf-8', 'windows-1251').replace('Dynamo', 'Dynamo \x95'), 'latin1')],
  ['comments, CDATA and a ">" in an id', 'xml.xml',
   '<string_table>\n<string id="a>b">\n<!-- <text>old</text> -->\n<![CDATA[x]]>\n<text>A</text>\n</string>\n</string_table>\n'],
];
test('the page refuses the tables orvane-page refuses, and reads the others as it does', () => withPage('en', async (page, file) => {
  for (const [what, name, content] of READ_OR_REFUSED) {
    const english = file(name, content);
    let expected = null;
    try {
      expected = execFileSync(orvanePage, ['--encoding=utf-8', '-q', english], { stdio: ['ignore', 'pipe', 'pipe'] })
        .toString('utf8');
    } catch (error) {
      assert.equal(error.status, 2, what);
    }
    await type(page, 'kept');
    const before = await boxText(page);
    await chooseTables(page, english, null);
    await page.click('#make-page');
    await idle(page);
    const refused = await page.$eval('#status', (e) => e.classList.contains('error'));
    assert.equal(refused, expected === null, `${what}: ${await status(page)}`);
    assert.equal(await boxText(page), expected ?? before, what);
  }
}));

// The page replaces the box; the user's typed text is one Ctrl+Z away.
test('Ctrl+Z after Make the page brings back the text typed before it', () => withPage('en', async (page, file) => {
  await type(page, 'typed by hand\nand not saved');
  await chooseTables(page, file('eng.xml', ENGLISH), file('jpn.xml', JAPANESE));
  await page.click('#make-page');
  await idle(page);
  assert.equal(await status(page), SAID.en.pageMade('eng.xml'));
  const made = await boxText(page);
  assert.ok(made.includes('ハンドクランク充電器'), made);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyZ');
  await page.keyboard.up('Control');
  await undone(page);
  assert.equal(await boxText(page), 'typed by hand\nand not saved');
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('KeyZ');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
  await undone(page);
  assert.equal(await boxText(page), made);
}));

test('Make the page clicked twice at once makes one page', () => withPage('en', async (page, file) => {
  await chooseTables(page, file('eng.xml', ENGLISH), file('jpn.xml', JAPANESE));
  await page.$eval('#make-page', (button) => { button.click(); button.click(); });
  await idle(page);
  assert.equal(await page.evaluate(() => window.posted.makePage), 1);
  assert.equal(await status(page), SAID.en.pageMade('eng.xml'));
  // While it works the dialog is closed, and Escape there changes nothing.
  assert.equal(await page.$eval('#tables', (d) => d.open), false);
}));

// A translated table alone makes no page: the button stays off.
test('a translated table without an English one cannot make a page', () => withPage('en', async (page, file) => {
  await chooseTables(page, null, file('jpn.xml', JAPANESE));
  assert.equal(await page.$eval('#make-page', (b) => b.disabled), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => window.posted.makePage ?? 0), 0);
  // Opened again, the dialog has forgotten the file chosen before.
  await page.click('#from-tables');
  assert.deepEqual(await page.$$eval('#tables input', (inputs) => inputs.map((i) => i.files.length)), [0, 0, 0]);
  assert.equal(await page.$eval('#make-page', (b) => b.disabled), true);
}));

const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

// The file chooser a key opens. Under load the browser now and then drops the
// chooser a key press opens before it is watched for: the key is pressed
// again, so a key that never opens one still fails.
async function chooseByKey(page, key) {
  for (let attempt = 1; ; ++attempt) {
    try {
      const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }), page.keyboard.press(key)]);
      return chooser;
    } catch (error) {
      if (attempt === 3 || error.name !== 'TimeoutError') throw error;
    }
  }
}

// Tab, Space and Enter do it all; the dialog with its files chosen holds to
// WCAG 2.1 AA.
test('the dialog works from the keyboard alone', () => withPage('ja', async (page, file) => {
  const english = file('eng.xml', ENGLISH);
  const japanese = file('jpn.xml', JAPANESE);
  const focused = () => page.evaluate(() => document.activeElement.id);
  await page.focus('#from-tables');
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('#tables', (d) => d.open), true);
  assert.equal(await focused(), 'english-table');
  for (const [field, chosen] of [['english-table', english], ['translated-table', japanese]]) {
    assert.equal(await focused(), field);
    await (await chooseByKey(page, 'Space')).accept([chosen]);
    await page.keyboard.press('Tab');
  }
  assert.equal(await focused(), 'old-english-table');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'make-page');
  assert.equal(await page.$eval('#make-page', (b) => b.disabled), false);
  await page.evaluate(axeSource);
  const violations = await page.evaluate(async () => {
    const results = await window.axe.run(document, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21aa'] } });
    return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  assert.deepEqual(violations, []);
  await page.$eval('#status', (e) => { e.textContent = ''; });
  await page.keyboard.press('Enter');
  await idle(page);
  assert.equal(await status(page), SAID.ja.pageMade('eng.xml'));
  assert.equal(await focused(), '', 'the box has the focus');
  assert.ok(await page.evaluate(() => window.orvaneTesting.box.hasFocus));
  assert.equal(await boxText(page),
               execFileSync(orvanePage, ['--encoding=utf-8', '-q', english, `--translations=${japanese}`]).toString('utf8'));
}));

// The size of the game's largest tables and more: the page is orvane-page's
// to the byte.
test('a huge table makes the page orvane-page makes', () => withPage('en', async (page, file) => {
  const count = 60000;
  const texts = (make) => Array.from({ length: count }, (_, k) => make(k));
  const english = file('eng.xml', gameTable(texts((k) => `%c[ui_gray_2]Item ${k} of the zone\\n`.repeat(4))));
  const japanese = file('jpn.xml', gameTable(texts((k) => `%c[ui_gray_2]ゾーンの品 ${k}\\n`.repeat(4))));
  await chooseTables(page, english, japanese);
  await page.click('#make-page');
  await page.waitForFunction(() => document.getElementById('status').textContent !== '' &&
                                   !document.getElementById('execute').disabled, { timeout: 120000 });
  assert.equal(await status(page), SAID.en.pageMade('eng.xml'));
  const expected = execFileSync(orvanePage, ['--encoding=utf-8', '-q', english, `--translations=${japanese}`],
                                { maxBuffer: 1 << 28 }).toString('utf8');
  const text = await boxText(page);
  assert.equal(text.length, expected.length);
  assert.ok(text === expected, 'the box holds the page orvane-page writes');
}));

// The rows of the warnings list as they read: "line N" and the text.
const listed = (page) => page.$$eval('#warnings [role="option"]', (rows) => rows.map((r) => r.textContent));
const count = (page) => page.$eval('#warning-count', (e) => e.textContent);
const LINE = { en: (n) => `line ${n}`, ja: (n) => `${n} 行目` };

// orvane-page's page of `args` and what it says of its entries, in
// `language`, as the rows of the list would read.
function orvanePageOf(args, language) {
  const run = spawnSync(orvanePage, ['--encoding=utf-8', ...args], {
    env: { ...process.env, LANGUAGE: language, LC_ALL: language === 'ja' ? 'ja_JP.UTF-8' : 'C.UTF-8' },
    encoding: 'utf8', maxBuffer: 1 << 28,
  });
  assert.equal(run.status, 0, run.stderr);
  // "<stdout>:LINE: note" for each note; the summary line names the English table.
  const notes = run.stderr.split('\n').map((l) => /^<stdout>:(\d+): (.*)$/.exec(l)).filter(Boolean)
    .map(([, line, text]) => `${LINE[language](line)}${text}`);
  return { page: run.stdout, notes };
}

// Entries left out and entries whose English changed since they were
// translated: the list shows what orvane-page says of each, in the page's
// language, and a click selects the entry's line.
for (const language of ['en', 'ja']) {
  test(`the page's notes are listed as orvane-page says them [${language}]`, () => withPage(language, async (page, file) => {
    // Two entries on one line, which the merge cannot tell apart.
    const oneLine = (a, b) => `\t<string id="a"><text>${a}</text></string><string id="b"><text>${b}</text></string>\r\n`;
    const withLine = (texts, line) => gameTable(texts).replace('</string_table>', `${line}</string_table>`);
    const english = file('eng.xml', withLine(['Sako TRG-42', 'Lamp, new'], oneLine('Ay', 'Bee')));
    const japanese = file('jpn.xml', withLine(['Sako TRG-42', 'ランプ'], oneLine('エー', 'ビー')));
    const old = file('old.xml', withLine(['Sako TRG-42', 'Lamp'], oneLine('Ay', 'Bee')));
    const expected = orvanePageOf([english, `--translations=${japanese}`, `--old-english=${old}`], language);
    assert.equal(expected.notes.length, 3, expected.notes.join('\n'));
    await chooseTables(page, english, japanese, old);
    await page.click('#make-page');
    await idle(page);
    assert.equal(await boxText(page), expected.page);
    assert.deepEqual(await listed(page), expected.notes);
    assert.equal(await count(page), language === 'ja' ? '注記 3 件' : '3 notes');
    assert.match(expected.notes[0], /Lamp$/, 'the English it was translated from');
    await page.click('#warning-0');
    const line = Number(/\d+/.exec(expected.notes[0])[0]);
    assert.equal(await page.evaluate(() => {
      const { state } = window.orvaneTesting.box;
      return state.doc.lineAt(state.selection.main.from).number;
    }), line);
    // A page with nothing to say lists nothing.
    await chooseTables(page, file('plain.xml', ENGLISH), null);
    await page.click('#make-page');
    await idle(page);
    assert.deepEqual(await listed(page), []);
    assert.equal(await count(page), '');
  }));
}

// The game's own tables, whose texts run over several lines and come back
// from <<< >>> blocks: the page made of them, folded back by Execute, is
// what orvane-merge makes of orvane-page's page, warnings and all.
const tablesDir = process.env.ORVANE_TABLES ?? path.join(__dirname, '..', '..', '..', 'shared', 'realdata');
const REAL_PAIRS = [
  ['stalker_anomaly150_eng_st_items_weapons.xml', 'stalker_anomaly153_jpn_st_items_weapons.xml'],
  ['stalker_anomaly150_eng_st_dynamic_news.xml', 'stalker_anomaly153_jpn_st_dynamic_news.xml'],
];
const orvaneMerge = path.join(path.dirname(orvanePage), `orvane-merge${path.extname(orvanePage)}`);
test('a page of the real tables, folded by Execute, is orvane-merge\'s', {
  skip: !fs.existsSync(tablesDir) && `no real tables in ${tablesDir} (ORVANE_TABLES names them)`,
}, () => withPage('en', async (page, file) => {
  for (const [englishName, japaneseName] of REAL_PAIRS) {
    const english = path.join(tablesDir, englishName);
    const japanese = path.join(tablesDir, japaneseName);
    const { page: made } = orvanePageOf([english, `--translations=${japanese}`], 'en');
    assert.ok(/^<<<$/m.test(made), `${englishName}: the page holds blocks`);
    const input = file('page.txt', made);
    const run = spawnSync(orvaneMerge, ['--encoding=utf-8', input], { encoding: 'utf8', maxBuffer: 1 << 28 });
    const warned = run.stderr.split('\n').filter((l) => l.includes(': warning: ')).length;
    assert.ok(warned > 0, englishName);

    await chooseTables(page, english, japanese);
    await page.click('#make-page');
    await idle(page);
    assert.equal(await boxText(page), made, englishName);
    await page.click('#execute');
    await page.waitForFunction(() => !document.getElementById('execute').disabled &&
                                     document.getElementById('warning-count').textContent !== '');
    assert.equal(await boxText(page), run.stdout, englishName);
    assert.equal(await count(page), `${warned} warnings`, englishName);
    // Ctrl+Z takes the box back to the page as it was made.
    await page.focus('.cm-content');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyZ');
    await page.keyboard.up('Control');
    await undone(page);
    assert.equal(await boxText(page), made, englishName);
  }
}));
