// Drives the built page in headless chromium, served on 127.0.0.1 by a
// server of its own, and from file://.
//   node page_test.cjs SITE_DIR ORVANE_MERGE
'use strict';

const assert = require('node:assert/strict');
const { describe, test: nodeTest } = require('node:test');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { browserSession, serve } = require('./harness.cjs');

const [siteDir, orvaneMerge] = process.argv.slice(2).map((p) => path.resolve(p));
// orvane-page is built beside orvane-merge.
const orvanePage = path.join(path.dirname(orvaneMerge), `orvane-page${path.extname(orvaneMerge)}`);
const samplePage = fs.readFileSync(path.join(__dirname, '../../scripts/sample-page.txt'), 'utf8');
const CAPTION = 'ORVANE WIKI テキスト変換機';

// The sample page as the dialog merges it.
const SAMPLE_MERGED = `<?xml version="1.0" encoding="utf-8"?>
<string_table>
  <string id="st_lantern_name">
    <text>防風ランタン</text>
  </string>
  <string id="st_lantern_descr">
    <text>雨風の中でも消えないランタン。</text>
  </string>
  <string id="st_untranslated">
    <text>Not translated yet</text>
  </string>
</string_table>
`;

// `text` with CR LF breaks, as a Windows editor saves it.
const crlf = (text) => text.replace(/\n/g, '\r\n');

// Collected here and handed to node:test at the end, inside one describe
// that starts the server and the browser once for all of them. A test
// `inEachLanguage` runs on a Japanese page and on an English one, and is
// given which as `language`.
const tests = [];
const test = (name, body, { inEachLanguage = false } = {}) => tests.push({ name, body, inEachLanguage });
const BROWSER_LANGUAGES = { ja: ['ja-JP'], en: ['en-US'] };

// What the status line says, in each language of the page.
const SAID = {
  en: {
    opened: (name, encoding) => `${name} opened as ${encoding}.`,
    saved: (name) => `Saved ${name}.`,
    savedAs: (name, encoding) => `Saved ${name} as ${encoding}.`,
    savedUtf8: (name, encoding, line, character) =>
      `Saved ${name} as UTF-8: line ${line} holds "${character}", which ${encoding} cannot hold.`,
    copied: (count) => `Copied the whole text (${count} characters) to the clipboard.`,
    pageMade: (name) => `Made the page of ${name}.`,
    pageSummary: (name, [entries, carried, changed, added, gone, leftOut]) =>
      `${name}: ${entries} entries: ${carried} carried, ${changed} changed, ${added} new, ${gone} gone, ${leftOut} left out`,
    notInEncoding: (name, encoding) => `${name} is not valid ${encoding}; nothing was changed.`,
    tableUtf16: (name) => `${name} is UTF-16, which this page does not read; save it as UTF-8. Nothing was changed.`,
  },
  ja: {
    opened: (name, encoding) => `${name} を ${encoding} として開きました。`,
    saved: (name) => `${name} を保存しました。`,
    savedAs: (name, encoding) => `${name} を ${encoding} で保存しました。`,
    savedUtf8: (name, encoding, line, character) =>
      `${name} を UTF-8 で保存しました (${line} 行目の「${character}」を ${encoding} では表せないため)。`,
    copied: (count) => `テキスト全体 (${count} 文字) をクリップボードにコピーしました。`,
    pageMade: (name) => `${name} のページを作成しました。`,
    pageSummary: (name, [entries, carried, changed, added, gone, leftOut]) =>
      `${name}: ${entries} 項目: 引き継ぎ ${carried}、変更 ${changed}、新規 ${added}、削除 ${gone}、省略 ${leftOut}`,
    notInEncoding: (name, encoding) => `${name} は ${encoding} として正しくありません。何も変更していません。`,
    tableUtf16: (name) => `${name} は UTF-16 で、このページでは読めません。UTF-8 で保存し直してください。何も変更していません。`,
  },
};

// English unless told otherwise, whatever the machine's language: most
// tests read the page's texts. `testing` is the page's test hook; its
// pieces of a few dozen code units make every test take the box's text in
// and out in many.
async function openPage(context, url, { languages = ['en-US'], testing = { pieceUnits: 61 } } = {}) {
  const page = await context.newPage();
  await page.evaluateOnNewDocument((list) => {
    Object.defineProperty(navigator, 'languages', { get: () => list });
    Object.defineProperty(navigator, 'language', { get: () => list[0] });
  }, languages);
  // The page puts its box, the editor's view, in the hook.
  await page.evaluateOnNewDocument((hook) => {
    window.orvaneTesting = hook;
    window.boxText = () => window.orvaneTesting.box.state.doc.toString();
  }, testing);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.errors = errors;
  // Every request the page makes, from the first: only its own address, and
  // the blob its worker starts from, may be asked for.
  const own = new URL(url).protocol === 'file:' ? url : `${new URL(url).origin}/`;
  page.outside = [];
  page.on('request', (request) => {
    const asked = request.url();
    if (!asked.startsWith(own) && !/^(blob|data):/.test(asked)) page.outside.push(asked);
  });
  await page.goto(url, { waitUntil: 'load' });
  // The worker says it is ready by filling the list of encodings.
  await page.waitForFunction(() => document.querySelectorAll('#encoding option').length > 1);
  return page;
}

const boxText = (page) => page.evaluate(() => window.boxText());
// Until the page is no longer busy: a whole text undone or redone is read
// back a piece at a time.
const idle = (page) => page.waitForFunction(() => !document.getElementById('execute').disabled);

// Pastes `text` into the box at the cursor, line breaks as they are, the
// way Ctrl+V does.
async function paste(page, text) {
  await page.focus('.cm-content');
  await page.evaluate((value) => {
    const transfer = new DataTransfer();
    transfer.setData('text/plain', value);
    document.querySelector('.cm-content').dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));
  }, text);
  // A long one is put in a piece at a time, the page busy meanwhile.
  await page.waitForFunction(() => !document.getElementById('execute').disabled);
}

// Sets the box as an edit of the user's would, so that it no longer shows an
// opened file. Halves of surrogate pairs are written {D83D}: they would not
// survive the way to the page.
async function setBox(page, text) {
  await page.evaluate((value) => {
    const box = window.orvaneTesting.box;
    const insert = value.replace(/\{(D[89A-F][0-9A-F]{2})\}/g, (_, unit) => String.fromCharCode(parseInt(unit, 16)));
    box.dispatch({ changes: { from: 0, to: box.state.doc.length, insert }, userEvent: 'input' });
  }, text);
}

async function execute(page) {
  await page.click('#execute');
  await page.waitForFunction(() => !document.getElementById('execute').disabled);
  return boxText(page);
}

async function selection(page) {
  return page.evaluate(() => {
    const box = window.orvaneTesting.box;
    const { anchor, head } = box.state.selection.main;
    return {
      focused: box.hasFocus,
      start: Math.min(anchor, head),
      end: Math.max(anchor, head),
      direction: head >= anchor ? 'forward' : 'backward',
      length: box.state.doc.length,
    };
  });
}

// Selects from `anchor` to `head` in the box.
async function select(page, anchor, head = anchor) {
  await page.evaluate((a, h) => window.orvaneTesting.box.dispatch({ selection: { anchor: a, head: h } }), anchor, head);
}

// Save's downloads, { name, bytes } in order, kept in the page instead of
// made.
async function catchDownloads(page) {
  await page.evaluate(() => {
    window.downloads = [];
    HTMLAnchorElement.prototype.click = async function () {
      const entry = { name: this.download };
      window.downloads.push(entry);
      entry.bytes = [...new Uint8Array(await (await fetch(this.href)).arrayBuffer())];
    };
  });
}

// The next download, once its bytes are in.
async function saved(page) {
  await page.waitForFunction(() => window.downloads[window.downloadsTaken ?? 0]?.bytes);
  const { name, bytes } = await page.evaluate(() => window.downloads[window.downloadsTaken = (window.downloadsTaken ?? 0) + 1, window.downloadsTaken - 1]);
  return { name, bytes: Buffer.from(bytes) };
}

test('title, heading, focus and the box', async ({ page }) => {
  assert.equal(await page.title(), CAPTION);
  assert.equal(await page.$eval('h1', (h) => h.textContent), CAPTION);
  // The box has the focus, ready for a paste.
  assert.equal(await page.evaluate(() => document.activeElement.className), 'cm-content');
  assert.equal(await page.$eval('#execute', (b) => b.textContent), 'Execute');
  // Long lines are not wrapped: they scroll.
  await paste(page, `${'x'.repeat(5000)}\n`.repeat(3));
  const box = await page.$eval('#box', (b) => ({
    whiteSpace: getComputedStyle(b.querySelector('.cm-line')).whiteSpace,
    scrolls: b.querySelector('.cm-scroller').scrollWidth > b.querySelector('.cm-scroller').clientWidth,
    width: b.getBoundingClientRect().width,
    height: b.getBoundingClientRect().height,
  }));
  assert.equal(box.whiteSpace, 'pre');
  assert.ok(box.scrolls);
  const viewport = await page.evaluate(() => ({ w: innerWidth, h: innerHeight }));
  assert.ok(box.width > viewport.w * 0.9 && box.height > viewport.h * 0.5, JSON.stringify({ box, viewport }));
});

test('a pasted page merges in place', async ({ page }) => {
  await paste(page, samplePage);
  assert.equal(await boxText(page), samplePage);
  assert.equal(await execute(page), SAMPLE_MERGED);
  assert.match(await page.$eval('#summary', (s) => s.textContent), /^\D*14\D+2\D+0\D*$/);
});

test('Enter in the box is a line break; Execute merges what was typed', async ({ page }) => {
  await page.focus('.cm-content');
  await page.keyboard.type('<text>a</text>');
  await page.keyboard.press('Enter');
  await page.keyboard.type('b');
  assert.equal(await execute(page), '<text>b</text>');
});

// The box's lines as the dialog counts them: a final line break leaves an
// empty last line, which a "<text>" line above takes as a blank translation.
const BOX_CASES = [
  ['', ''],
  ['a\nb\n', 'a\nb\n'],
  ['<text>v</text>\n', '<text></text>'],
  ['<text>v</text>\ny\n', '<text>y</text>\n'],
  ['<text>x</text>\n  </string>\n', '<text>x</text>\n  </string>\n'],
  ['<text>x</text>', '<text>x</text>'],
  ['\t\t<text>Lamp</text>\n\t\tランプ\nz', '\t\t<text>ランプ</text>\nz'],
];
test('line breaks: the empty last line and the dialog cases', async ({ page }) => {
  for (const [input, expected] of BOX_CASES) {
    await setBox(page, input);
    assert.equal(await execute(page), expected, `input ${JSON.stringify(input)}`);
  }
});

// The summary is orvane-merge -v's line, in the page's language, plural
// forms and all: one of each here, and the sample page.
const SUMMARY_PAGES = ['<text>a</text>\nb', samplePage.replace(/\n$/, '')];
test('the summary is the filter\'s own line, in the page\'s language', async ({ page, tmp, language }) => {
  for (const text of SUMMARY_PAGES) {
    await setBox(page, text);
    await execute(page);
    const input = path.join(tmp, 'summary.txt');
    fs.writeFileSync(input, text);
    const run = spawnSync(orvaneMerge, ['-v', '--encoding=utf-8', input], {
      env: { ...process.env, LANGUAGE: language, LC_ALL: language === 'ja' ? 'ja_JP.UTF-8' : 'C.UTF-8' },
      encoding: 'utf8',
    });
    assert.equal(await page.$eval('#summary', (e) => e.textContent), run.stderr.trim().slice(`${input}: `.length));
  }
}, { inEachLanguage: true });

test('Ctrl+A selects the whole box from the button and from the box', async ({ page }) => {
  await paste(page, samplePage);
  for (const [from, keys] of [['#execute', ['Control']], ['.cm-content', ['Control']], ['#execute', ['Control', 'Shift']]]) {
    await page.focus(from);
    if (from === '.cm-content') await select(page, 3);
    for (const key of keys) await page.keyboard.down(key);
    await page.keyboard.press('KeyA');
    for (const key of keys.reverse()) await page.keyboard.up(key);
    const s = await selection(page);
    assert.deepEqual(s, { focused: true, start: 0, end: s.length, direction: 'forward', length: samplePage.length },
                     `Ctrl+A from ${from} with ${keys}`);
  }
  // Without Ctrl, A is typing.
  await select(page, 0);
  await page.keyboard.press('KeyA');
  assert.equal(await boxText(page), `a${samplePage}`);
});

test('Execute is disabled, the box read-only and the progress shown while it merges', async ({ page }) => {
  const big = samplePage.repeat(2000);
  await setBox(page, big);
  const during = await page.evaluate(() => {
    document.getElementById('execute').click();
    return {
      disabled: document.getElementById('execute').disabled,
      readOnly: window.orvaneTesting.box.state.readOnly,
      progress: !document.getElementById('progress').hidden,
    };
  });
  assert.deepEqual(during, { disabled: true, readOnly: true, progress: true });
  await page.waitForFunction(() => !document.getElementById('execute').disabled);
  const after = await page.evaluate(() => ({
    progress: !document.getElementById('progress').hidden,
    readOnly: window.orvaneTesting.box.state.readOnly,
    length: window.boxText().length,
  }));
  assert.deepEqual(after, { progress: false, readOnly: false, length: SAMPLE_MERGED.length * 2000 });
});

function shiftJisPage(dir) {
  // The sample page in Shift_JIS with CR LF breaks and no final one, made
  // by the browser-independent encoder of the test's own python.
  const file = path.join(dir, 'lantern_sjis.xml');
  const text = samplePage.replace(/\n$/, '').replace(/\n/g, '\r\n');
  execFileSync('python3', ['-c',
    'import sys; open(sys.argv[1], "wb").write(sys.stdin.read().encode("cp932"))', file], { input: text });
  return file;
}

async function openWithChooser(page, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
  await chooser.accept([file]);
}

test('a Shift_JIS file opens, merges and saves as orvane-merge writes it', async ({ page, context, tmp }) => {
  const file = shiftJisPage(tmp);
  await page.select('#encoding', 'cp932');
  await openWithChooser(page, file);
  await page.waitForFunction(() => window.boxText().length > 0);
  // The box holds the file's line breaks, the CRs hidden.
  assert.equal(await boxText(page), crlf(samplePage.replace(/\n$/, '')));
  assert.equal(await page.$$eval('.cm-carriage-return', (marks) => marks.length), 0);
  assert.equal(await execute(page), crlf(SAMPLE_MERGED.replace(/\n$/, '')));

  const downloads = path.join(tmp, 'downloads');
  fs.mkdirSync(downloads);
  const session = await page.browser().target().createCDPSession();
  await session.send('Browser.setDownloadBehavior',
                     { behavior: 'allow', downloadPath: downloads, browserContextId: context.id, eventsEnabled: true });
  const finished = new Promise((resolve) => session.on('Browser.downloadProgress', (event) => {
    if (event.state !== 'inProgress') resolve(event.state);
  }));
  await page.click('#save');
  assert.equal(await finished, 'completed');
  await session.detach();
  const saved = path.join(downloads, 'lantern_sjis.xml');
  const expected = execFileSync(orvaneMerge, ['--encoding=cp932', file]);
  assert.ok(expected.includes(Buffer.from('\r\n')), 'the fixture has CR LF breaks');
  assert.deepEqual(fs.readFileSync(saved), expected);

  // The choice is remembered.
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.querySelectorAll('#encoding option').length > 1);
  assert.equal(await page.$eval('#encoding', (s) => s.value), 'cp932');
});

test('a file not valid in the chosen encoding changes nothing and suggests one', async ({ page, tmp }) => {
  const file = shiftJisPage(tmp);
  await paste(page, 'kept');
  await page.select('#encoding', 'utf-8');
  await openWithChooser(page, file);
  await page.waitForFunction(() => document.querySelector('#status.error button'));
  assert.equal(await boxText(page), 'kept');
  assert.match(await page.$eval('#status', (s) => s.textContent), /lantern_sjis\.xml.*utf-8/);
  await page.click('#status button');
  await page.waitForFunction(() => / opened as /.test(document.getElementById('status').textContent));
  assert.equal(await page.$eval('#encoding', (s) => s.value), 'cp932');
  assert.equal(await boxText(page), crlf(samplePage.replace(/\n$/, '')));
});

test('a file dropped on the page opens', async ({ page }) => {
  await page.select('#encoding', 'utf-8');
  await page.evaluate((text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], 'dropped.txt'));
    document.getElementById('box').dispatchEvent(
      new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, samplePage);
  await page.waitForFunction(() => window.boxText().length > 0);
  assert.equal(await boxText(page), samplePage);
  assert.equal(await execute(page), SAMPLE_MERGED);
});

test('warnings are listed; a click selects the line in the box', async ({ page }) => {
  const text = 'head\n<text>a</text>\n\n<text></text>\nx\n<s id="a"><text>c</text>\ny\ntail';
  await paste(page, text);
  const merged = await execute(page);
  assert.equal(merged, 'head\n<text></text>\n<text></text>\n<s id="a"><text>c</text>\ntail');
  const items = await page.$$eval('#warnings [role="option"]', (list) => list.map((li) => li.textContent));
  assert.equal(items.length, 3, items.join('\n'));
  assert.match(items[0], /^(line 2|2 行目)line 3 is blank/);
  assert.match(items[1], /^(line 4|4 行目)translation on line 5 was not applied: this line has no text/);
  assert.match(items[2], /^(line 6|6 行目)translation on line 7 was not applied/);
  assert.match(await page.$eval('#summary', (s) => s.textContent), /^\D*8\D+1\D+2\D*$/);

  assert.equal(await page.$eval('#warning-count', (e) => e.textContent), '3 warnings');
  await page.click('#warning-2');
  const s = await selection(page);
  assert.equal(merged.slice(s.start, s.end), '<s id="a"><text>c</text>');
  assert.ok(s.focused);
});

test('a <<< with white space after it is listed and selects its line; the box merges as before', async ({ page }) => {
  const text = '<string id="a"><text>Hello</text></string>\n<<< \n訳1\n訳2\n>>>\n';
  await paste(page, text);
  assert.equal(await execute(page), text);
  const items = await page.$$eval('#warnings [role="option"]', (list) => list.map((li) => li.textContent));
  assert.equal(items.length, 1, items.join('\n'));
  assert.match(items[0], /^(line 2|2 行目)(this line is "<<<" with white space after it|この行は "<<<" の後ろに空白がある)/);
  await page.click('#warning-0');
  const s = await selection(page);
  assert.equal(text.slice(s.start, s.end), '<<< ');
});

// A page of `count` entries whose translations are all blank lines: a
// warning each.
const blankTranslations = (count) => Array.from({ length: count }, (_, k) => `<text>t${k}</text>\n`).join('\n');

test('thousands of warnings: only the rows in view are drawn, every one is reached by keys and scrolling', async ({ page, language }) => {
  const count = 3000;
  await setBox(page, blankTranslations(count));
  await execute(page);
  assert.equal(await page.$eval('#warning-count', (e) => e.textContent),
               language === 'ja' ? `警告 ${count} 件` : `${count} warnings`);
  const drawn = () => page.$$eval('#warnings [role="option"]', (rows) => rows.map((r) => Number(r.dataset.index)));
  assert.ok((await drawn()).length < 100, `${(await drawn()).length} rows drawn`);

  // The keys: End goes to the last, Enter selects its line in the box.
  await page.focus('#warnings');
  await page.keyboard.press('End');
  const active = await page.$eval('#warnings', (list) => {
    const row = document.getElementById(list.getAttribute('aria-activedescendant'));
    return { index: Number(row.dataset.index), setSize: row.getAttribute('aria-setsize'),
             shown: row.getBoundingClientRect().bottom <= list.getBoundingClientRect().bottom + 1 };
  });
  assert.deepEqual(active, { index: count - 1, setSize: String(count), shown: true });
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  const s = await selection(page);
  const merged = await boxText(page);
  assert.equal(merged.slice(s.start, s.end), '<text></text>');
  assert.equal(merged.slice(0, s.start).split('\n').length, count - 1);
  assert.ok(s.focused);

  // Scrolled to the middle, the rows there are drawn.
  await page.$eval('#warnings', (list) => { list.scrollTop = list.scrollHeight / 2; });
  await page.waitForFunction(() => document.getElementById('warning-1500'));
  assert.ok((await drawn()).length < 100);
}, { inEachLanguage: true });

test('invisible characters in the box are shown', async ({ page }) => {
  const logged = [];
  page.on('console', (message) => { if (message.type() === 'error') logged.push(message.text()); });
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.querySelectorAll('#encoding option').length > 1);
  await setBox(page, 'a\u0000b\u000bc\u000cd\u00ade\u200bf');
  await page.waitForFunction(() => document.querySelectorAll('.cm-specialChar').length === 5);
  assert.deepEqual(logged, []);
});

// Files that are not text, and one that is: the page says so and keeps the
// box, or opens it.
const BINARY_FILES = [
  ['image.png', Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d]), false],
  ['late.bin', Buffer.concat([Buffer.from('<text>a</text>\n'.repeat(1000)), Buffer.from([0])]), false],
  ['controls.txt', Buffer.from('a\x01\x02\x1b[0m\n'), true],
];
test('a binary file is refused as not a text file and the box kept', async ({ page, tmp, language }) => {
  await page.select('#encoding', 'windows-1252');
  for (const [name, bytes, opens] of BINARY_FILES) {
    await setBox(page, 'kept');
    const file = path.join(tmp, name);
    fs.writeFileSync(file, bytes);
    await openWithChooser(page, file);
    await page.waitForFunction((n) => document.getElementById('status').textContent.startsWith(n), {}, name);
    const status = await page.$eval('#status', (e) => ({ text: e.textContent, error: e.classList.contains('error') }));
    if (opens) {
      assert.equal(await boxText(page), bytes.toString('latin1'), name);
      assert.equal(status.error, false, name);
    } else {
      assert.equal(await boxText(page), 'kept', name);
      assert.deepEqual(status, { text: language === 'ja'
        ? `${name} はテキストファイルではありません (NUL バイトを含みます)。何も変更していません。`
        : `${name} is not a text file (it holds NUL bytes); nothing was changed.`, error: true });
    }
  }
}, { inEachLanguage: true });

// Where the focus is when Execute is pressed: it comes back there once the
// merge is in, and Ctrl+Z undoes the merge from there.
const FOCUS_BEFORE_EXECUTE = [
  ['#execute', (page) => page.click('#execute'), 'execute'],
  ['.cm-content', (page) => page.evaluate(() => document.getElementById('execute').click()), ''],
];
test('after Execute the focus is back where it was, and Ctrl+Z undoes the merge', async ({ page }) => {
  const text = blankAfterEach(3);
  for (const [selector, press, id] of FOCUS_BEFORE_EXECUTE) {
    await setBox(page, text);
    await page.focus(selector);
    await press(page);
    await page.waitForFunction(() => !document.getElementById('execute').disabled);
    assert.notEqual(await boxText(page), text);
    const focused = await page.evaluate(() => ({ id: document.activeElement.id, box: window.orvaneTesting.box.hasFocus }));
    assert.deepEqual(focused, { id, box: id === '' }, selector);
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyZ');
    await page.keyboard.up('Control');
    await idle(page);
    assert.equal(await boxText(page), text, selector);
  }
});

// Reloads the page, agreeing to leave if asked; whether it was asked.
async function reload(page) {
  let asked = false;
  const onDialog = (dialog) => {
    asked = dialog.type() === 'beforeunload';
    dialog.accept();
  };
  page.on('dialog', onDialog);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.querySelectorAll('#encoding option').length > 1);
  page.off('dialog', onDialog);
  return asked;
}

test('leaving with unsaved text asks first; a reload keeps the text, and says when it was too long', async ({ context, origin }) => {
  const page = await openPage(context, `${origin}/`, { testing: { pieceUnits: 61, keptUnits: 200 } });
  // Untouched, nothing is asked.
  assert.equal(await reload(page), false);
  // Typed, it is asked and the text comes back.
  await page.focus('.cm-content');
  await page.keyboard.type('<text>a</text>');
  await page.keyboard.press('Enter');
  await page.keyboard.type('b');
  assert.equal(await reload(page), true);
  assert.equal(await boxText(page), '<text>a</text>\nb');
  assert.equal(await page.$eval('#status', (e) => e.textContent), 'The box\'s text was kept across the reload.');
  // Merged, it is asked again; saved, not.
  await execute(page);
  await catchDownloads(page);
  await page.click('#save');
  await saved(page);
  assert.equal(await reload(page), false);
  assert.equal(await boxText(page), '');
  // Past the storage's limit the text is lost on reload: the question
  // came first, and the page says so.
  await page.focus('.cm-content');
  await page.keyboard.type('x'.repeat(201));
  assert.equal(await reload(page), true);
  assert.equal(await boxText(page), '');
  assert.equal(await page.$eval('#status', (e) => e.textContent),
               'The box held 201 characters, too many to keep across a reload; save or copy such a text before leaving.');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a long paste is put in a piece at a time, in one step of undo', async ({ page }) => {
  const text = `${samplePage}\r\n${'あ😀'.repeat(200)}\n`.repeat(5);
  await setBox(page, 'head\ntail');
  await select(page, 5);
  await paste(page, text);
  assert.equal(await boxText(page), `head\n${text}tail`);
  const length = 'head\ntail'.length + text.length;
  assert.deepEqual(await selection(page), { focused: true, start: 5 + text.length, end: 5 + text.length,
                                            direction: 'forward', length });
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyZ');
  await page.keyboard.up('Control');
  assert.equal(await boxText(page), 'head\ntail');
});

test('a real Ctrl+V, where the page may read the clipboard, is read from it in pieces', async ({ page, context, origin }) => {
  await context.overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  // Pieces of 61 bytes: characters of three and four bytes stand across
  // their edges.
  const text = `${crlf(samplePage)}${'あ😀x'.repeat(300)}\nend`;
  await page.evaluate((value) => {
    // Counted, to tell this way from the paste event's own text.
    const read = navigator.clipboard.read.bind(navigator.clipboard);
    window.clipboardReads = 0;
    navigator.clipboard.read = (...args) => { ++window.clipboardReads; return read(...args); };
    return navigator.clipboard.writeText(value);
  }, text);
  await setBox(page, 'head\ntail');
  await page.focus('.cm-content');
  await select(page, 5);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyV', { commands: ['paste'] });
  await page.keyboard.up('Control');
  await page.waitForFunction((n) => window.boxText().length === n && !document.getElementById('execute').disabled,
                             {}, 'head\ntail'.length + text.length);
  assert.equal(await boxText(page), `head\n${text}tail`);
  assert.equal(await page.evaluate(() => window.clipboardReads), 1);
});

test('page texts follow the browser language; caption and Execute do not', async ({ context, origin }) => {
  for (const [languages, open] of [[['ja-JP', 'en'], '開く…'], [['en-GB'], 'Open…'], [['fr', 'ja'], '開く…']]) {
    const page = await openPage(context, `${origin}/`, { languages });
    assert.equal(await page.$eval('#open', (b) => b.textContent), open, String(languages));
    assert.equal(await page.$eval('#execute', (b) => b.textContent), 'Execute');
    assert.equal(await page.title(), CAPTION);
    await page.close();
  }
});

// A page of entries with a blank line after each translation, as wiki pages
// often have: merged twice, every blank line is taken as an empty
// translation and erases the translation the first merge put in.
function blankAfterEach(entries) {
  let text = '<string_table>\n';
  for (let k = 0; k < entries; ++k) {
    text += `  <string id="s${k}">\n    <text>English ${k}</text>\n    日本語 ${k}\n\n  </string>\n`;
  }
  return `${text}</string_table>\n`;
}

test('Execute stays disabled until the result is drawn: a click meanwhile merges nothing', async ({ page }) => {
  const entries = 2000;
  await setBox(page, blankAfterEach(entries));
  // In the frame that draws the result, which may take seconds, a click on
  // Execute waits for the page; by then Execute must still be disabled.
  const disabledWhileDrawn = await page.evaluate(() => new Promise((resolve) => {
    const button = document.getElementById('execute');
    const before = window.boxText();
    const watch = () => {
      if (window.boxText() === before) {
        requestAnimationFrame(watch);
        return;
      }
      resolve(button.disabled);
      button.click();
    };
    requestAnimationFrame(watch);
    button.click();
  }));
  await page.waitForFunction(() => !document.getElementById('execute').disabled);
  const merged = await boxText(page);
  assert.equal(merged.match(/<text>日本語 \d+<\/text>/g)?.length ?? 0, entries);
  assert.equal(disabledWhileDrawn, true);
});

// Half of a surrogate pair in the box, written {D83D}: the line it is on and
// the code unit the refusal names. The merge and the file are UTF-8, which
// cannot hold one.
const HALF_CHARACTERS = [
  ['<text>a</text>\nb\nkept {D83D} here', 3, 'U+D83D'],
  ['{DE00} first', 1, 'U+DE00'],
  ['x\n😀 is whole\n{DE00}{D83D} reversed', 3, 'U+DE00'],
  ['<text>a</text>\n😀\n{D83D}', 3, 'U+D83D'],
];
test('half of a character in the box: Execute, Copy and Save refuse, name its line and change nothing', async ({ context, origin }) => {
  // Pieces of one code unit: a pair is never parted, and half of one found.
  const page = await openPage(context, `${origin}/`, { testing: { pieceUnits: 1 } });
  await page.evaluate(() => {
    // Save's downloads, by name, instead of made.
    window.downloads = [];
    HTMLAnchorElement.prototype.click = function () { window.downloads.push(this.download); };
  });
  for (const [text, line, unit] of HALF_CHARACTERS) {
    for (const [button, action] of [['#execute', /cannot be merged\./], ['#copy', /nothing was copied\./],
                                    ['#save', /cannot be saved\./]]) {
      await setBox(page, text);
      const before = await boxText(page);
      await page.$eval('#status', (status) => { status.textContent = ''; });
      await page.click(button);
      await page.waitForFunction(() => document.getElementById('status').textContent !== '');
      const after = await page.evaluate(() => {
        const status = document.getElementById('status');
        const { state } = window.orvaneTesting.box;
        return {
          value: window.boxText(),
          selected: state.sliceDoc(state.selection.main.from, state.selection.main.to),
          status: status.textContent,
          error: status.classList.contains('error'),
          busy: document.getElementById('execute').disabled,
        };
      });
      const what = `${button} on ${JSON.stringify(text)}`;
      assert.equal(after.value, before, what);
      assert.equal(after.selected, before.split('\n')[line - 1], what);
      assert.ok(after.error && !after.busy, what);
      assert.match(after.status, new RegExp(`^Line ${line} holds half of a character \\(${unit.replace('+', '\\+')}\\)`), what);
      assert.match(after.status, action, what);
    }
  }
  assert.deepEqual(await page.evaluate(() => window.downloads), []);
  // A whole pair is a character like any other.
  await setBox(page, '<text>a</text>\n😀');
  assert.equal(await execute(page), '<text>😀</text>');
  await page.close();
});

// Under a limit lowered to 1000 UTF-16 code units: what a file holds, its
// encoding, and whether it opens. Past the limit, the browser's decoder
// would give an empty string.
const LONG_FILES = [
  ['a'.repeat(1000), 'utf-8', true],
  ['a'.repeat(1001), 'utf-8', false],
  ['あ'.repeat(1000), 'utf-8', true],
  ['あ'.repeat(1001), 'utf-8', false],
  ['a' + 'あ'.repeat(999), 'cp932', true],
  ['a' + 'あ'.repeat(1000), 'cp932', false],
];
test('a file too long for the browser to hold is refused and the box kept', async ({ context, origin, tmp }) => {
  // Pieces of 7 bytes: some end inside a character.
  const page = await openPage(context, `${origin}/`, { testing: { longestString: 1000, pieceUnits: 7 } });
  await setBox(page, 'kept');
  for (const [index, [text, encoding, opens]] of LONG_FILES.entries()) {
    const name = `long${index}.txt`;
    const file = path.join(tmp, name);
    execFileSync('python3', ['-c', 'import sys; open(sys.argv[1], "wb").write(sys.stdin.read().encode(sys.argv[2]))',
                             file, encoding], { input: text });
    await page.select('#encoding', encoding);
    await openWithChooser(page, file);
    await page.waitForFunction((n) => document.getElementById('status').textContent.startsWith(n), {}, name);
    const status = await page.$eval('#status', (s) => s.textContent);
    const what = `${name}: ${status}`;
    if (opens) {
      assert.equal(await boxText(page), text, what);
      assert.match(status, / opened as /, what);
      await setBox(page, 'kept');
    } else {
      assert.equal(await boxText(page), 'kept', what);
      assert.equal(status, `${name} is too long for this browser, which holds at most 1,000 characters in a text; ` +
                           'nothing was changed.');
      assert.ok(await page.$eval('#status', (s) => s.classList.contains('error')), what);
    }
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('two files dropped at once: neither is opened, and the status says why', async ({ page }) => {
  await setBox(page, 'kept');
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File(['first'], 'first.txt'));
    transfer.items.add(new File(['second'], 'second.txt'));
    document.getElementById('box').dispatchEvent(
      new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => document.getElementById('status').textContent !== '');
  assert.equal(await boxText(page), 'kept');
  assert.equal(await page.$eval('#status', (s) => s.textContent),
               '2 files were dropped at once; drop one at a time. Nothing was opened.');
  assert.ok(await page.$eval('#status', (s) => s.classList.contains('error')));
});

// One warning of each kind, then 5000 blank translations.
const EVERY_WARNING = `${[
  '<text>a</text>\n',
  '<text></text>\nx',
  '<s id="a"><text>c</text>\ny',
  '<text>multi\nz',
  '<text>t</text>\nX',
].join('\n')}\n${'<text>a</text>\n\n'.repeat(5000)}tail`;
const KANA_OR_KANJI = /[\u3000-\u30ff\u3400-\u9fff\uff00-\uffef]/;
// The page's texts in Japanese, apart from the tags they quote.
const LATIN_WORD = /[A-Za-z]/;
const withoutTags = (text) => text.replace(/<\/?\w+>/g, '');

test('warnings, summary and failures speak the page\'s language, wholly', async ({ context, origin }) => {
  for (const language of ['ja', 'en']) {
    const page = await openPage(context, `${origin}/`, { languages: [language === 'ja' ? 'ja-JP' : 'en-US'] });
    await setBox(page, EVERY_WARNING);
    await execute(page);
    // The rows drawn, from the top, and how many there are.
    const items = await page.$$eval('#warnings [role="option"]', (list) => list.map((li) => li.textContent));
    const count = await page.$eval('#warning-count', (e) => e.textContent);
    const summary = await page.$eval('#summary', (s) => s.textContent);
    assert.match(count, /^\D*5005\D*$/, `${language}: ${count}`);
    assert.match(summary, /^\D*10011\D+5003\D+2\D*$/, `${language}: ${summary}`);

    // The worker's allocation fails as a RangeError: out of memory.
    const [worker] = page.workers();
    await worker.evaluate(() => {
      TextEncoder.prototype.encode = () => { throw new RangeError('Array buffer allocation failed'); };
    });
    await setBox(page, 'kept');
    assert.equal(await execute(page), 'kept');
    const failure = await page.$eval('#status', (s) => s.textContent);
    assert.match(failure, language === 'ja' ? /メモリ/ : /Out of memory/, failure);

    const kinds = new Set(items.slice(0, 5).map((item) => item.replace(/\d+/g, 'N')));
    assert.equal(kinds.size, 5, items.slice(0, 5).join('\n'));
    for (const text of [...items, count, summary, failure]) {
      if (language === 'ja') {
        assert.doesNotMatch(withoutTags(text), LATIN_WORD, text);
        assert.match(text, KANA_OR_KANJI, text);
      } else {
        assert.doesNotMatch(text, KANA_OR_KANJI, text);
      }
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

// A Shift_JIS file with CR LF breaks and a warning: line 3 of it is blank.
function shiftJisWithWarning(dir) {
  const file = path.join(dir, 'warned_sjis.txt');
  const text = crlf('head\n<text>a</text>\n\n<text>b</text>\nびー\ntail');
  execFileSync('python3', ['-c',
    'import sys; open(sys.argv[1], "wb").write(sys.stdin.read().encode("cp932"))', file], { input: text });
  return file;
}

test('Enter on a warning selects its line and changes no text; Save writes the merge\'s bytes', async ({ page, tmp, language }) => {
  const file = shiftJisWithWarning(tmp);
  await catchDownloads(page);
  await page.select('#encoding', 'cp932');
  await openWithChooser(page, file);
  await page.waitForFunction(() => window.boxText().length > 0);
  const merged = await execute(page);
  await page.focus('#warnings');
  await page.keyboard.press('Enter');
  assert.equal(await boxText(page), merged);
  const s = await selection(page);
  assert.ok(s.focused);
  assert.equal(merged.slice(s.start, s.end), '<text></text>');
  // The box still shows the file's bytes: Save writes them as they are.
  await page.click('#save');
  const { name, bytes } = await saved(page);
  assert.equal(name, 'warned_sjis.txt');
  assert.deepEqual(bytes, execFileSync(orvaneMerge, ['--encoding=cp932', file], { stdio: ['ignore', 'pipe', 'ignore'] }));
  assert.equal(await page.$eval('#status', (e) => e.textContent), SAID[language].saved('warned_sjis.txt'));
}, { inEachLanguage: true });

// Pasted pages with their own line breaks, none at the end, where the box
// and orvane-merge merge alike: what Execute shows and Save writes is the
// filter's output to the byte. The count of CRs the box shows as \r.
const PASTED_BREAKS = [
  [crlf(samplePage.replace(/\n$/, '')), 0],
  ['<text>a</text>\r\nA\n<text>b</text>\nB\r\n<text>c</text>\r\nC', 0],
  ['lone\rCR\r\n<text>d</text>\r\nD', 1],
];
test('a pasted page keeps its line breaks: Execute shows and Save writes the merge\'s bytes', async ({ page, tmp }) => {
  await catchDownloads(page);
  for (const [text, shownCarriageReturns] of PASTED_BREAKS) {
    await setBox(page, '');
    await paste(page, text);
    assert.equal(await boxText(page), text);
    const input = path.join(tmp, 'pasted.txt');
    fs.writeFileSync(input, text);
    const expected = execFileSync(orvaneMerge, ['--encoding=utf-8', input], { stdio: ['ignore', 'pipe', 'ignore'] });
    assert.equal(await execute(page), expected.toString('utf8'), JSON.stringify(text));
    assert.equal(await page.$$eval('.cm-carriage-return', (marks) => marks.length), shownCarriageReturns);
    await page.click('#save');
    const { name, bytes } = await saved(page);
    assert.equal(name, 'orvane.txt');
    assert.deepEqual(bytes, expected, JSON.stringify(text));
  }
}, { inEachLanguage: true });

// Keys in a box of CR LF lines "ab", "cd" and "ef": where the cursor is
// put, the keys pressed, the text after. No CR is ever parted from its LF.
const BREAK_EDITS = [
  ['ab\r\ncd\r\nef', 2, ['x'], 'abx\r\ncd\r\nef'],
  // between the CR and the LF: the cursor stands before the CR
  ['ab\r\ncd\r\nef', 3, ['x'], 'abx\r\ncd\r\nef'],
  ['ab\r\ncd\r\nef', 0, ['End', 'x'], 'abx\r\ncd\r\nef'],
  ['ab\r\ncd\r\nef', 4, ['Backspace'], 'abcd\r\nef'],
  ['ab\r\ncd\r\nef', 2, ['Delete'], 'abcd\r\nef'],
  ['ab\r\ncd\r\nef', 6, ['ArrowRight', 'Backspace'], 'ab\r\ncdef'],
  ['ab\r\ncd\r\nef', 8, ['ArrowLeft', 'x'], 'ab\r\ncdx\r\nef'],
  ['ab\r\ncd\r\nef', 5, ['ArrowRight', 'ArrowRight', 'x'], 'ab\r\ncd\r\nxef'],
  ['ab\r\ncd\r\nef', 2, ['Enter'], 'ab\r\n\r\ncd\r\nef'],
  ['ab\r\ncd\r\nef', 1, ['Enter', 'x'], 'a\r\nxb\r\ncd\r\nef'],
  ['ab\ncd', 2, ['Enter'], 'ab\n\ncd'],
  ['  ab\ncd', 4, ['Enter'], '  ab\n\ncd'],
  ['ab\r\ncd', 2, ['Shift+ArrowRight', 'x'], 'abxcd'],
];
test('editing keeps each CR LF whole, and Enter makes the break of its line', async ({ page }) => {
  for (const [text, at, keys, expected] of BREAK_EDITS) {
    await setBox(page, text);
    await page.focus('.cm-content');
    await select(page, at);
    for (const key of keys) {
      const [modifier, name] = key.includes('+') ? key.split('+') : [null, key];
      if (modifier) await page.keyboard.down(modifier);
      if (name.length === 1) await page.keyboard.type(name);
      else await page.keyboard.press(name);
      if (modifier) await page.keyboard.up(modifier);
    }
    assert.equal(await boxText(page), expected, `${JSON.stringify(text)} at ${at}: ${keys}`);
  }
});

// Ctrl+`key` in the box, and what it set going done.
async function pressInBox(page, key) {
  await page.focus('.cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
  await idle(page);
}
const pressUndo = (page) => pressInBox(page, 'KeyZ');
const pressRedo = (page) => pressInBox(page, 'KeyY');

// Undo keeps the whole text a merge or a long paste replaced, once: the
// texts before it are let go of, as a page of 100 MB holds each in memory.
test('Ctrl+Z after Execute brings back the text before it, and no text before that', async ({ page }) => {
  const text = blankAfterEach(3);
  await paste(page, text);
  const merged = await execute(page);
  assert.notEqual(merged, text);
  await pressUndo(page);
  assert.equal(await boxText(page), text);

  await execute(page);
  await page.focus('.cm-content');
  await select(page, 0);
  await page.keyboard.type('y');
  const typed = `y${merged}`;
  assert.equal(await boxText(page), typed);
  const again = await execute(page);
  await pressUndo(page);
  assert.equal(await boxText(page), typed);
  await pressUndo(page);
  assert.equal(await boxText(page), typed, 'the typing before the merge is no longer undone');

  // A paste over more than a piece: undone to the text it replaced, no further.
  await select(page, 0, 100);
  const pasted = 'P'.repeat(200);
  await paste(page, pasted);
  assert.equal(await boxText(page), `${pasted}${typed.slice(100)}`);
  await pressUndo(page);
  assert.equal(await boxText(page), typed);
  assert.notEqual(again, typed);
});

// How the text to merge came into the box: as text, or as a file's bytes.
const MERGED_FROM = [
  ['typed', async (page) => setBox(page, blankAfterEach(3))],
  ['a Shift_JIS file', async (page, tmp) => {
    await page.select('#encoding', 'cp932');
    await openWithChooser(page, shiftJisPage(tmp));
    await page.waitForFunction(() => / opened as /.test(document.getElementById('status').textContent));
  }],
];
test('Ctrl+Y after Ctrl+Z brings the merge back; an edit after Ctrl+Z leaves nothing to redo', async ({ page, tmp }) => {
  for (const [how, fill] of MERGED_FROM) {
    await fill(page, tmp);
    const text = await boxText(page);
    const merged = await execute(page);
    assert.notEqual(merged, text, how);
    await pressUndo(page);
    assert.equal(await boxText(page), text, how);
    await pressRedo(page);
    assert.equal(await boxText(page), merged, how);
    await pressUndo(page);
    assert.equal(await boxText(page), text, how);
    // The text brought back is the box's own now, merged as text.
    assert.equal(await execute(page), merged, how);
    await pressUndo(page);
    await select(page, 0);
    await page.keyboard.type('q');
    await pressRedo(page);
    assert.equal(await boxText(page), `q${text}`, how);
  }
});

// A text UTF-8 cannot hold, replaced by an opened file, comes back whole.
test('Ctrl+Z after opening a file brings back the text before it, half-characters and all', async ({ page, tmp }) => {
  const before = `<text>a</text>\n{D83D} kept\n${'long line '.repeat(20)}\n{DE00}`;
  await setBox(page, before);
  const kept = await page.evaluate(() => window.boxText());
  await page.select('#encoding', 'cp932');
  await openWithChooser(page, shiftJisPage(tmp));
  await page.waitForFunction(() => / opened as /.test(document.getElementById('status').textContent));
  assert.notEqual(await boxText(page), samplePage);
  await pressUndo(page);
  assert.equal(await page.evaluate((text) => window.boxText() === text, kept), true);
});

// The Shift_JIS sample page opened, a text typed at its start, and Save:
// the encoding written, and the status.
const EDITED_SAVES = [
  ['ランプ', 'cp932', (said) => said.savedAs('lantern_sjis.xml', 'Shift_JIS (cp932)')],
  ['x', 'cp932', (said) => said.savedAs('lantern_sjis.xml', 'Shift_JIS (cp932)')],
  ['• ', 'utf-8', (said) => said.savedUtf8('lantern_sjis.xml', 'Shift_JIS (cp932)', 1, '•')],
];
test('an opened file edited and saved keeps its encoding when it can hold the text', async ({ page, tmp, language }) => {
  const said = SAID[language];
  const file = shiftJisPage(tmp);
  await catchDownloads(page);
  await page.select('#encoding', 'cp932');
  for (const [typed, encoding, status] of EDITED_SAVES) {
    await openWithChooser(page, file);
    await page.waitForFunction((opened) => document.getElementById('status').textContent === opened, {},
                               said.opened('lantern_sjis.xml', 'Shift_JIS (cp932)'));
    await page.focus('.cm-content');
    await select(page, 0);
    await page.keyboard.sendCharacter(typed);
    const text = await boxText(page);
    assert.ok(text.startsWith(typed));
    await page.click('#save');
    const { name, bytes } = await saved(page);
    assert.equal(name, 'lantern_sjis.xml');
    const expected = execFileSync('python3', ['-c', 'import sys; sys.stdout.buffer.write(sys.stdin.read().encode(sys.argv[1]))',
                                              encoding], { input: text });
    assert.deepEqual(bytes, expected, typed);
    assert.equal(await page.$eval('#status', (e) => e.textContent), status(said));
    // Merged after the edit, it is saved the same way.
    const merged = await execute(page);
    await page.click('#save');
    assert.deepEqual((await saved(page)).bytes,
                     execFileSync('python3', ['-c', 'import sys; sys.stdout.buffer.write(sys.stdin.read().encode(sys.argv[1]))',
                                              encoding], { input: merged }));
  }
}, { inEachLanguage: true });

// Texts Copy must put on the clipboard as they are, over many pieces of 61:
// breaks of both kinds, pairs of surrogates at every place, an empty last
// line, one line longer than a piece, nothing at all.
const COPIED = [
  `${crlf(samplePage)}mixed\nend`,
  `${'あ😀x\r\n'.repeat(200)}😀\n`,
  'y'.repeat(500),
  '\n\n',
  '',
];
test('Copy puts the whole text on the clipboard, line breaks as they are', async ({ page, context, origin, language }) => {
  await context.overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  for (const text of COPIED) {
    await page.evaluate(() => navigator.clipboard.writeText('before'));
    await setBox(page, text);
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await page.click('#copy');
    await page.waitForFunction(() => document.getElementById('status').textContent !== '');
    assert.equal(await page.$eval('#status', (e) => e.textContent), SAID[language].copied(text.length.toLocaleString('en')));
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), text);
  }
}, { inEachLanguage: true });

// Contrast of two CSS colours "rgb(r, g, b)", as WCAG reckons it.
function contrast(first, second) {
  const luminance = (colour) => {
    const [r, g, b] = colour.match(/\d+(\.\d+)?/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(first), luminance(second)].sort((a, b) => b - a);
  return (light + 0.05) / (dark + 0.05);
}

const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

test('accessible: axe-core finds nothing at WCAG 2.1 AA, focus shows at 3:1, the summary is announced', async ({ context, origin }) => {
  for (const languages of [['ja-JP'], ['en-US']]) {
    const page = await openPage(context, `${origin}/`, { languages });
    await setBox(page, 'head\n<text>a</text>\n\n<text>b</text>\nB');
    await execute(page);
    assert.equal(await page.$$eval('#warnings [role="option"]', (items) => items.length), 1);
    await page.evaluate(axeSource);
    const violations = () => page.evaluate(async () => {
      const results = await window.axe.run(document, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21aa'] } });
      return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    });
    assert.deepEqual(await violations(), [], String(languages));
    // Every state, in the light look and the dark: empty (the hint shows),
    // merged with warnings, the box and the list scrolled, the help open.
    const long = `${'<text>a</text>\n\n'.repeat(400)}${'x'.repeat(3000)}\n`;
    for (const scheme of ['light', 'dark']) {
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
      const states = [
        ['empty', () => setBox(page, '')],
        ['merged', async () => { await setBox(page, long); await execute(page); }],
        ['box scrolled', () => page.$eval('.cm-scroller', (e) => { e.scrollTop = e.scrollHeight / 2; e.scrollLeft = 500; })],
        ['list scrolled', () => page.$eval('#warnings', (e) => { e.scrollTop = e.scrollHeight / 2; })],
        ['help open', () => page.click('#help')],
      ];
      for (const [state, reach] of states) {
        await reach();
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
        assert.deepEqual(await violations(), [], `${languages}, ${scheme}, ${state}`);
      }
      await page.keyboard.press('Escape');
    }
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
    await setBox(page, 'head\n<text>a</text>\n\n<text>b</text>\nB');
    await execute(page);

    const box = await page.$eval('.cm-content', (e) => ({ label: e.getAttribute('aria-label'), role: e.getAttribute('role') }));
    assert.equal(box.role, 'textbox');
    assert.ok(box.label, 'the box has a name');
    assert.equal(await page.$$eval('main', (m) => m.length), 1);
    assert.equal(await page.$eval('#summary', (e) => e.getAttribute('aria-live')), 'polite');
    assert.ok(await page.$eval('#summary', (e) => e.textContent.length > 0));

    for (const selector of ['#warnings', '#execute', '.cm-content']) {
      await page.focus(selector);
      await page.keyboard.press('Shift');
      // The editor marks its focus a moment later.
      if (selector === '.cm-content') await page.waitForSelector('.cm-editor.cm-focused');
      const seen = await page.$eval(selector, (e) => {
        const ring = e.closest('.cm-editor') ?? e;
        const style = getComputedStyle(ring);
        return { width: parseFloat(style.outlineWidth), style: style.outlineStyle, colour: style.outlineColor };
      });
      assert.ok(seen.width >= 2 && seen.style !== 'none', `${selector}: ${JSON.stringify(seen)}`);
      assert.ok(contrast(seen.colour, 'rgb(255, 255, 255)') >= 3, `${selector}: ${seen.colour}`);
      assert.ok(contrast(seen.colour, 'rgb(232, 238, 252)') >= 3, `${selector}: ${seen.colour}`);
    }

    // The tables' dialog: named, held to the same rules while open, and
    // Escape gives the focus back to its button.
    await page.click('#from-tables');
    const dialog = await page.$eval('#tables', (d) => ({
      open: d.open, name: document.getElementById(d.getAttribute('aria-labelledby')).textContent,
      focusInside: d.contains(document.activeElement),
    }));
    assert.ok(dialog.open && dialog.name && dialog.focusInside, JSON.stringify(dialog));
    assert.deepEqual(await violations(), [], `${languages}, the tables' dialog`);
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('tables').open, document.activeElement.id]),
                     [false, 'from-tables']);
    await page.close();
  }
});

// The toolbar's rows at a width, in each language.
const TOOLBAR_ROWS = [[1280, 1], [375, 2]];
test('the toolbar takes one row at 1280 px and two at 375 px', async ({ page }) => {
  for (const [width, rows] of TOOLBAR_ROWS) {
    await page.setViewport({ width, height: 700 });
    // Controls whose middles stand within a few pixels share a row.
    const middles = await page.$$eval('main .bar button, main .bar select, main .bar label.toggle', (controls) =>
      controls.map((c) => { const r = c.getBoundingClientRect(); return (r.top + r.bottom) / 2; }).sort((a, b) => a - b));
    const found = middles.filter((middle, k) => k === 0 || middle - middles[k - 1] > 8).length;
    assert.equal(found, rows, `${width} px: middles at ${middles}`);
  }
}, { inEachLanguage: true });

test('the wrap toggle wraps the box\'s long lines and is remembered', async ({ page }) => {
  await setBox(page, `${'word '.repeat(2000)}\n`);
  const wrapped = () => page.$eval('.cm-content', (e) => getComputedStyle(e).whiteSpace !== 'pre');
  assert.equal(await wrapped(), false);
  await page.click('#wrap');
  assert.equal(await wrapped(), true);
  await reload(page);
  assert.equal(await page.$eval('#wrap', (e) => e.checked), true);
  assert.equal(await wrapped(), true);
});

// Where the box stands: the first line in sight, the last, and the lines
// of the cursor and of the selection's other end, each numbered from 1.
async function sight(page) {
  return page.evaluate(() => {
    const box = window.orvaneTesting.box;
    const { top, bottom } = box.scrollDOM.getBoundingClientRect();
    const lineAt = (y) => box.state.doc.lineAt(box.lineBlockAtHeight(y - box.documentTop).from).number;
    const { head, anchor } = box.state.selection.main;
    return { top: lineAt(top + 1), bottom: lineAt(bottom - 1), cursor: box.state.doc.lineAt(head).number,
             anchor: box.state.doc.lineAt(anchor).number };
  });
}

const nextFrames = (page) => page.evaluate(() => new Promise((resolve) => {
  requestAnimationFrame(() => requestAnimationFrame(resolve));
}));

// The box scrolled to line `number` at its top, the cursor left where it is.
async function scrollTo(page, number) {
  await page.evaluate((n) => {
    const box = window.orvaneTesting.box;
    box.scrollDOM.scrollTop = box.lineBlockAt(box.state.doc.line(n).from).top;
  }, number);
  await nextFrames(page);
}

test('the wrap toggle keeps the line at the top of the box where it was', async ({ page }) => {
  // Long lines, so that wrapping changes every height above the one in sight.
  await setBox(page, Array.from({ length: 3000 }, (_, k) => `${k + 1} ${'word '.repeat(80)}`).join('\n'));
  await scrollTo(page, 1500);
  const { top } = await sight(page);
  assert.ok(Math.abs(top - 1500) <= 1, `line ${top} at the top`);
  for (const on of [true, false, true]) {
    await page.click('#wrap');
    await nextFrames(page);
    assert.equal(await page.$eval('.cm-content', (e) => getComputedStyle(e).whiteSpace !== 'pre'), on);
    assert.equal((await sight(page)).top, top, `wrapping ${on ? 'on' : 'off'}`);
  }
});

test('up and down with the cursor out of sight start from what is in sight', async ({ page }) => {
  // Lines enough that most are not laid out: those out of sight are guessed.
  await setBox(page, Array.from({ length: 20000 }, (_, k) => `line ${k + 1}`).join('\n'));
  // The keys pressed with the cursor on line `from` and line 10000 at the
  // top; where the box and the cursor are expected then, from where the box
  // was (`was`) and how many lines it shows.
  const cases = [
    // Above the sight, a move down comes to its top: the box stays; a page
    // down turns the page from there.
    { keys: ['ArrowDown'], from: 1, expect: (was) => ({ top: was.top, cursor: was.top + 1 }) },
    { keys: ['Shift', 'ArrowDown'], from: 1, expect: (was) => ({ top: was.top, cursor: was.top + 1, anchor: 1 }) },
    { keys: ['PageDown'], from: 1, expect: (was) => ({ top: was.bottom, cursor: was.bottom }) },
    { keys: ['Shift', 'PageDown'], from: 1, expect: (was) => ({ top: was.top, cursor: was.bottom, anchor: 1 }) },
    // Below it, a move up: the same from its bottom.
    { keys: ['ArrowUp'], from: 20000, expect: (was) => ({ top: was.top, cursor: was.bottom - 1 }) },
    { keys: ['PageUp'], from: 20000, expect: (was, lines) => ({ top: was.top - lines, cursor: was.top }) },
    { keys: ['Shift', 'PageUp'], from: 20000, expect: (was) => ({ top: was.top, cursor: was.top, anchor: 20000 }) },
    // A move away from the sight goes from the cursor, which is brought
    // into sight.
    { keys: ['ArrowDown'], from: 19000, expect: (was, lines) => ({ top: 19001 - lines, cursor: 19001 }) },
    { keys: ['PageUp'], from: 5000, expect: (was, lines) => ({ top: 5000 - lines, cursor: 5000 - lines }) },
  ];
  for (const { keys, from, expect } of cases) {
    const name = `${keys.join('+')} from line ${from}`;
    await select(page, await page.evaluate((n) => window.orvaneTesting.box.state.doc.line(n).from, from));
    await scrollTo(page, 10000);
    const was = await sight(page);
    await page.focus('.cm-content');
    for (const key of keys.slice(0, -1)) await page.keyboard.down(key);
    await page.keyboard.press(keys.at(-1));
    for (const key of keys.slice(0, -1).reverse()) await page.keyboard.up(key);
    await nextFrames(page);
    const now = await sight(page);
    const wanted = { anchor: now.cursor, ...expect(was, was.bottom - was.top) };
    // A line either way: the last line of a page may be cut by the box's edge.
    for (const key of ['top', 'cursor', 'anchor']) {
      assert.ok(Math.abs(now[key] - wanted[key]) <= 1, `${name}: ${key} ${JSON.stringify({ was, now, wanted })}`);
    }
    assert.ok(now.cursor >= now.top && now.cursor <= now.bottom, `${name}: the cursor in sight ${JSON.stringify(now)}`);
  }
});

test('the box\'s Japanese is drawn in a face the box names, found without searching the system\'s', async ({ page }) => {
  await setBox(page, '防風ランタン、雨風の中でも消えない。\n');
  const named = (await page.$eval('.cm-scroller', (e) => getComputedStyle(e).fontFamily))
    .split(',').map((name) => name.trim().replace(/^"|"$/g, ''));
  const session = await page.createCDPSession();
  await session.send('DOM.enable');
  await session.send('CSS.enable');
  const { root } = await session.send('DOM.getDocument');
  const { nodeId } = await session.send('DOM.querySelector', { nodeId: root.nodeId, selector: '.cm-line' });
  const { fonts } = await session.send('CSS.getPlatformFontsForNode', { nodeId });
  await session.detach();
  assert.ok(fonts.length > 0);
  for (const { familyName } of fonts) assert.ok(named.includes(familyName), `${familyName} is not one of ${named.join(', ')}`);
});

test('the help is docs/page.md, inside the page', async ({ page }) => {
  const readme = fs.readFileSync(path.join(__dirname, '../../docs/page.md'), 'utf8');
  await page.click('#help');
  const help = await page.$eval('#help-dialog', (d) => ({ open: d.open, text: d.querySelector('#help-text').textContent }));
  assert.ok(help.open);
  const firstWords = readme.split('# The web page\n')[1].trim().split('\n')[0].replace(/\*\*/g, '');
  assert.ok(help.text.startsWith(firstWords), help.text.slice(0, 200));
  assert.match(help.text, /Page from tables…/);
});

test('served from an address, the page can be installed and opens offline after one visit', async ({ context }) => {
  // A server of its own, stopped after the first visit; the browser's own
  // profile, as a private window installs nothing.
  const server = await serve(siteDir);
  const page = await openPage(context.browser().defaultBrowserContext(), `${server.origin}/`);
  const session = await page.createCDPSession();
  const manifest = await session.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  assert.equal(JSON.parse(manifest.data).display, 'standalone');
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  assert.deepEqual((await session.send('Page.getInstallabilityErrors')).installabilityErrors, []);
  await session.detach();
  await server.close();

  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.querySelectorAll('#encoding option').length > 1);
  await paste(page, samplePage);
  assert.equal(await execute(page), SAMPLE_MERGED);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('opened from file://, the page merges too', async ({ context, tmp }) => {
  // A copy of the folder, as a user would keep it.
  const copy = path.join(tmp, 'site');
  fs.cpSync(siteDir, copy, { recursive: true });
  const page = await openPage(context, `file://${copy}/index.html`);
  await paste(page, samplePage);
  assert.equal(await execute(page), SAMPLE_MERGED);
  assert.deepEqual(page.errors, []);
  assert.deepEqual(page.outside, []);
  await page.close();
});

// Tables built like the game's: the English one in windows-1251 (0x95 is
// its bullet), the Japanese one in UTF-8 whatever its declaration says, CR
// LF throughout.
function gameTable(declared, texts) {
  const entries = texts.map((text, k) => `\t<string id="st_${k}">\r\n\t\t<text>${text}</text>\r\n\t</string>\r\n`);
  return `<?xml version="1.0" encoding="${declared}"?>\r\n<string_table>\r\n${entries.join('')}</string_table>\r\n`;
}
const ENGLISH_TABLE = Buffer.from(gameTable('windows-1251', ['Sako TRG-42', '%c[d_cyan] \x95 heavy\\n', 'Portable Dynamo']),
                                  'latin1');
const JAPANESE_TABLE = Buffer.from(gameTable('windows-1251', ['サコ TRG-42', '%c[d_cyan] ・ 重い\\n', 'ハンドクランク充電器']));
// A table read from windows-1251 comes back in UTF-8, and its declaration says so.
const declaringUtf8 = (text) => text.replace('encoding="windows-1251"', 'encoding="UTF-8"');

// Chooses the tables in the page's dialog and makes the page; the status
// then.
async function makePage(page, english, translated) {
  await page.click('#from-tables');
  await (await page.$('#english-table')).uploadFile(english);
  if (translated) await (await page.$('#translated-table')).uploadFile(translated);
  await page.$eval('#status', (status) => { status.textContent = ''; });
  await page.click('#make-page');
  await page.waitForFunction(() => document.getElementById('status').textContent !== '' &&
                                   !document.getElementById('execute').disabled);
  return page.$eval('#status', (e) => e.textContent);
}

// The English table alone and with its translation: the page orvane-page
// writes, and what merging it gives.
const TABLE_PAGES = [
  [true, [3, 3, 0, 0, 0, 0]],
  [false, [3, 0, 0, 3, 0, 0]],
];
test('a page made from the game\'s tables is orvane-page\'s, and merges back to the translated table', async ({ page, tmp, language }) => {
  const english = path.join(tmp, 'eng.xml');
  const japanese = path.join(tmp, 'jpn.xml');
  fs.writeFileSync(english, ENGLISH_TABLE);
  fs.writeFileSync(japanese, JAPANESE_TABLE);
  await catchDownloads(page);
  for (const [withTranslations, counts] of TABLE_PAGES) {
    await setBox(page, 'kept');
    const status = await makePage(page, english, withTranslations ? japanese : null);
    assert.equal(status, SAID[language].pageMade('eng.xml'));
    assert.ok((await selection(page)).focused, 'the box has the focus, on the page');
    assert.equal(await page.$eval('#summary', (e) => e.textContent), SAID[language].pageSummary('eng.xml', counts));
    const expected = execFileSync(orvanePage, ['--encoding=utf-8', '-q', english,
                                               ...(withTranslations ? [`--translations=${japanese}`] : [])]);
    assert.equal(await boxText(page), expected.toString('utf8'));
    await page.click('#save');
    const { name, bytes } = await saved(page);
    assert.equal(name, 'eng-page.txt');
    assert.deepEqual(bytes, expected);
    // Folded back, the page gives the translated table (or the English one
    // in UTF-8), as orvane-merge does.
    const merged = await execute(page);
    assert.equal(merged, declaringUtf8(withTranslations ? JAPANESE_TABLE.toString('utf8')
                                                        : ENGLISH_TABLE.toString('latin1').replace('\x95', '•')));
  }
}, { inEachLanguage: true });

// Tables the page will not read, and what it says: the box is kept.
const REFUSED_TABLES = [
  ['utf16.xml', Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('<string_table/>', 'utf16le')]), null,
   (said) => said.tableUtf16('utf16.xml')],
  // windows-1251 with no declaration, and files read as UTF-8
  ['plain.xml', Buffer.from('<text>\x95</text>\n', 'latin1'), null, (said) => said.notInEncoding('plain.xml', 'utf-8')],
  // the translations' table is read the same way
  ['eng.xml', ENGLISH_TABLE, Buffer.from('<text>\x95</text>\n', 'latin1'), (said) => said.notInEncoding('other.xml', 'utf-8')],
];
test('a table the page cannot read leaves the box as it was and says why', async ({ page, tmp, language }) => {
  await page.select('#encoding', 'utf-8');
  for (const [name, bytes, translated, said] of REFUSED_TABLES) {
    const english = path.join(tmp, name);
    fs.writeFileSync(english, bytes);
    const other = translated && path.join(tmp, 'other.xml');
    if (other) fs.writeFileSync(other, translated);
    await setBox(page, 'kept');
    assert.equal(await makePage(page, english, other), said(SAID[language]), name);
    assert.ok(await page.$eval('#status', (e) => e.classList.contains('error')), name);
    assert.equal(await boxText(page), 'kept', name);
  }
}, { inEachLanguage: true });

describe('the page in headless chromium', () => {
  const session = browserSession(siteDir);

  // ORVANE_PAGE_TESTS=WORDS runs only the tests whose names hold them.
  const only = process.env.ORVANE_PAGE_TESTS;
  const runs = tests.flatMap((t) => (t.inEachLanguage
    ? Object.keys(BROWSER_LANGUAGES).map((language) => ({ ...t, name: `${t.name} [${language}]`, language }))
    : [{ ...t, language: 'en' }]));
  // ORVANE_PAGE_SHARD=K/N runs every Nth of them from the Kth: N runs side
  // by side, each with its own browser, cover them all.
  const [shard, shards] = (process.env.ORVANE_PAGE_SHARD ?? '1/1').split('/').map(Number);
  assert.ok(Number.isInteger(shards) && shard >= 1 && shard <= shards, `ORVANE_PAGE_SHARD ${process.env.ORVANE_PAGE_SHARD}`);
  for (const [index, { name, body, language }] of runs.entries()) {
    if (index % shards !== shard - 1) continue;
    if (only && !name.includes(only)) continue;
    nodeTest(name, async () => {
      const context = await session.browser.createBrowserContext();
      const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-page-'));
      try {
        const page = await openPage(context, `${session.server.origin}/`, { languages: BROWSER_LANGUAGES[language] });
        await body({ page, context, tmp, origin: session.server.origin, language });
        assert.deepEqual(page.errors, [], 'errors on the page');
        assert.deepEqual(page.outside, [], 'requests outside the page\'s origin');
      } finally {
        await context.close();
        fs.rmSync(tmp, { recursive: true, force: true });
      }
    });
  }

  // Last, once the others have run: every request the server saw was for
  // the page itself and the files of the app beside it.
  nodeTest('the server saw requests for the page only', () => {
    const paths = [...new Set(session.server.requests)];
    const own = new Set(['/', ...fs.readdirSync(siteDir).map((name) => `/${name}`)]);
    assert.deepEqual(paths.filter((p) => !own.has(p)), [], `the server saw ${paths.join(', ')}`);
  });
});
