// The page on a large file in chromium, step by step as a translator goes:
// Open…, Execute, a warning clicked, scrolling (the scroll bar dragged to
// the middle, the wheel, Page Down with the cursor out of sight, Ctrl+End,
// the last warning chosen by keys, and with long lines wrapped), Ctrl+A,
// Copy, Save, typing, Execute after the edit, a real Ctrl+V of the whole
// text, Execute after the paste. A step that a page of a few lines does too
// (web/test/paste_floor.html: the paste, read from the clipboard as the page
// reads it and then dropped) is timed there as well, as its floor. Each step is timed until the frame after its outcome is drawn, with
// the longest main-thread task meanwhile (PerformanceObserver "longtask":
// every task over 50 ms) and the longest frame ("long-animation-frame",
// which counts the style and layout work of drawing too). The memory of all
// the browser's processes (their PSS, summed) is sampled throughout.
//   node bench_page.cjs SITE_DIR LABEL PAGE_FILE RUNS
// LABEL names the page in the report. With ORVANE_BENCH_COLLECT=1 the page's
// garbage is collected after each step, before its memory is taken: what the
// page holds, apart from when the browser gets round to collecting.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launchBrowser, serve } = require('./harness.cjs');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Runs in the page: the long tasks since `since`, and a way to wait for the
// frame after the present one.
function instrument() {
  window.longTasks = [];
  window.longFrames = [];
  new PerformanceObserver((list) => window.longTasks.push(...list.getEntries())).observe({ type: 'longtask', buffered: true });
  new PerformanceObserver((list) => window.longFrames.push(...list.getEntries()))
    .observe({ type: 'long-animation-frame', buffered: true });
  window.nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  window.longestSince = (since) => ['longTasks', 'longFrames'].map((list) =>
    Math.max(0, ...window[list].filter((t) => t.startTime + t.duration >= since).map((t) => t.duration)));
  // Save's download is caught at its link, the size of its blob taken, not
  // written (reading the blob back would be timed with it).
  window.savedBytes = null;
  const sizes = new Map();
  const createObjectURL = URL.createObjectURL.bind(URL);
  URL.createObjectURL = (blob) => {
    const url = createObjectURL(blob);
    sizes.set(url, blob.size);
    return url;
  };
  HTMLAnchorElement.prototype.click = function () {
    window.savedBytes = sizes.get(this.href);
  };
}

// The most the browser's processes held during the step being timed, sampled;
// not while the benchmark's own tab fills the clipboard.
let stepPeak = 0;
let stepPeakByKind = {};
let sampling = true;

async function timed(page, start, done) {
  stepPeak = 0;
  stepPeakByKind = {};
  const since = await page.evaluate(() => performance.now());
  await start();
  await page.waitForFunction(done, { timeout: 600_000, polling: 50 });
  // The frame that shows the outcome, and a moment for tasks it leaves.
  const until = await page.evaluate(async (t0) => {
    await window.nextFrame();
    return performance.now() - t0;
  }, since);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const [longest, longestFrame] = await page.evaluate((t0) => window.longestSince(t0), since);
  if (process.env.ORVANE_BENCH_COLLECT === '1') {
    const session = await page.createCDPSession();
    await session.send('HeapProfiler.collectGarbage');
    await session.detach();
  }
  // Where the memory is: each kind of process, and the page's own JavaScript heap.
  const byKind = {};
  const memory = browserMemory(page.browser().process().pid, byKind);
  byKind['page JS heap'] = (await page.metrics()).JSHeapUsedSize / (1 << 20);
  const atPeak = stepPeak > memory ? stepPeakByKind : byKind;
  return { longest, longestFrame, until, memory: Math.max(memory, stepPeak), byKind, atPeak };
}

// The processes under `pid`, itself included.
function processTree(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const parent = Number(fs.readFileSync(`/proc/${entry}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  for (const queue = [pid]; queue.length;) {
    const next = queue.pop();
    found.push(next);
    queue.push(...(children.get(next) ?? []));
  }
  return found;
}

// PSS of the browser's processes, in MiB: memory shared between them counted
// once; with `byKind`, also by kind of process (chromium's --type, "browser"
// for the first).
function browserMemory(pid, byKind = null) {
  let kib = 0;
  for (const id of processTree(pid)) {
    try {
      const found = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${id}/smaps_rollup`, 'utf8'));
      if (!found) continue;
      kib += Number(found[1]);
      if (byKind) {
        const kind = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${id}/cmdline`, 'utf8'))?.[1] ?? 'browser';
        byKind[kind] = (byKind[kind] ?? 0) + Number(found[1]) / 1024;
      }
    } catch {
      // gone meanwhile
    }
  }
  return kib / 1024;
}

/// Ends a walk: its memory sampler, its browser and server, its directory.
async function closeBench({ sampler, browser, server, root }) {
  clearInterval(sampler);
  await browser.close();
  await server.close();
  fs.rmSync(root, { recursive: true, force: true });
}

const notBusy = () => !document.getElementById('execute').disabled;

// Where the box stands, in the page: its scroll offset, the cursor, and
// whether the lines are laid out as they are (no measuring left to do).
function boxPlace() {
  const box = window.orvaneTesting.box;
  return { top: box.scrollDOM.scrollTop, from: box.state.selection.main.from, head: box.state.selection.main.head };
}

// The ways the box is scrolled, each a step: the scroll bar dragged to the
// middle, the wheel turned, Page Down with the cursor at the start, out of sight,
// Ctrl+End, the last warning chosen with End and Enter in the list; then,
// with long lines wrapped, the scroll bar again and Page Down, and wrapping
// turned off again (the page remembers it).
async function scrollingSteps(page, record) {
  const moved = (before, key) => `(${boxPlace})().${key} !== ${JSON.stringify(before[key])}`;
  const dragTo = (fraction) => page.evaluate((f) => {
    const scroller = document.querySelector('.cm-scroller');
    scroller.scrollTop = scroller.scrollHeight * f;
  }, fraction);
  const press = async (key, modifier = null) => {
    if (modifier) await page.keyboard.down(modifier);
    await page.keyboard.press(key);
    if (modifier) await page.keyboard.up(modifier);
  };
  let before = await page.evaluate(boxPlace);
  record('scrolling', await timed(page, () => dragTo(0.5), moved(before, 'top')));
  before = await page.evaluate(boxPlace);
  record('wheel', await timed(page, async () => {
    const { x, y, width, height } = await (await page.$('.cm-scroller')).boundingBox();
    await page.mouse.move(x + width / 2, y + height / 2);
    for (let notch = 0; notch < 5; ++notch) await page.mouse.wheel({ deltaY: 120 });
  }, moved(before, 'top')));
  // The cursor where the page put it after Execute, at the start, far above.
  await page.focus('.cm-content');
  await page.evaluate(() => window.orvaneTesting.box.dispatch({ selection: { anchor: 0 } }));
  before = await page.evaluate(boxPlace);
  record('Page Down', await timed(page, () => press('PageDown'), moved(before, 'head')));
  before = await page.evaluate(boxPlace);
  record('Ctrl+End', await timed(page, () => press('End', 'Control'),
                                 '(() => { const { state } = window.orvaneTesting.box; return state.selection.main.head === state.doc.length; })()'));
  if (await page.$('#warnings [role="option"]')) {
    await page.focus('#warnings');
    before = await page.evaluate(boxPlace);
    record('last warning (End, Enter)', await timed(page, async () => {
      await press('End');
      await press('Enter');
    }, moved(before, 'from')));
  }
  const wrapped = (on) => `(getComputedStyle(document.querySelector('.cm-content')).whiteSpace !== 'pre') === ${on}`;
  record('wrap on', await timed(page, () => page.click('#wrap'), wrapped(true)));
  before = await page.evaluate(boxPlace);
  record('scrolling, wrapped', await timed(page, () => dragTo(0.3), moved(before, 'top')));
  await page.focus('.cm-content');
  await page.evaluate(() => window.orvaneTesting.box.dispatch({ selection: { anchor: 0 } }));
  before = await page.evaluate(boxPlace);
  record('Page Down, wrapped', await timed(page, () => press('PageDown'), moved(before, 'head')));
  record('wrap off', await timed(page, () => page.click('#wrap'), wrapped(false)));
}
const boxLength = () => window.orvaneTesting.box.state.doc.length;

async function main() {
  const [siteDir, label, pageFile, runsText] = process.argv.slice(2);
  const runs = Number(runsText || 3);
  // The page and the text to paste, served side by side.
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bench-'));
  fs.symlinkSync(path.resolve(siteDir, 'index.html'), path.join(root, 'index.html'));
  fs.symlinkSync(path.resolve(pageFile), path.join(root, 'page.txt'));
  fs.writeFileSync(path.join(root, 'copier.html'), '<!doctype html><title>copier</title>');
  fs.symlinkSync(path.join(__dirname, 'paste_floor.html'), path.join(root, 'paste_floor.html'));
  const server = await serve(root);
  const browser = await launchBrowser();
  let peak = 0;
  const sampler = setInterval(() => {
    if (!sampling) return;
    const byKind = {};
    const now = browserMemory(browser.process().pid, byKind);
    peak = Math.max(peak, now);
    if (now > stepPeak) [stepPeak, stepPeakByKind] = [now, byKind];
  }, 100);
  const mb = (fs.statSync(pageFile).size / (1 << 20)).toFixed(1);
  const results = {};
  const record = (name, value) => (results[name] ??= []).push(value);
  // The floors of a step: its name, then each floor's name, as results.
  const floors = {};
  const recordFloor = (step, name, value) => ((floors[step] ??= {})[name] ??= []).push(value);
  try {
    const context = await browser.createBrowserContext();
    await context.overridePermissions(server.origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    for (let run = 0; run < runs; ++run) {
      const page = await context.newPage();
      await page.setViewport({ width: 1280, height: 900 });
      await page.evaluateOnNewDocument(() => {
        Object.defineProperty(navigator, 'languages', { get: () => ['en-US'] });
        // The page puts its box here; nothing else is changed.
        window.orvaneTesting = {};
      });
      await page.goto(`${server.origin}/`, { waitUntil: 'load' });
      await page.waitForFunction(() => document.querySelectorAll('#encoding option').length > 1);
      await page.evaluate(instrument);
      await page.select('#encoding', 'utf-8');
      const status = () => page.$eval('#status', (s) => s.textContent);

      record('Open…', await timed(page, async () => {
        const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
        await chooser.accept([path.resolve(pageFile)]);
      }, () => / opened as /.test(document.getElementById('status').textContent)));
      record('Execute', await timed(page, () => page.click('#execute'), notBusy));
      const firstWarning = '#warnings [role="option"], #warnings li[data-line]';
      if (await page.$(firstWarning)) {
        record('warning clicked', await timed(page, () => page.click(firstWarning), () => {
          const { state } = window.orvaneTesting.box;
          return !state.selection.main.empty;
        }));
      }
      await scrollingSteps(page, record);
      record('Ctrl+A', await timed(page, async () => {
        await page.focus('.cm-content');
        await page.keyboard.down('Control');
        await page.keyboard.press('KeyA');
        await page.keyboard.up('Control');
      }, () => {
        const { state } = window.orvaneTesting.box;
        return state.selection.main.to - state.selection.main.from === state.doc.length;
      }));
      record('Copy', await timed(page, () => page.click('#copy'),
                                 () => /^Copied|could not/.test(document.getElementById('status').textContent)));
      const copied = await status();
      if (!copied.startsWith('Copied')) throw new Error(copied);
      record('Save', await timed(page, () => page.click('#save'), () => window.savedBytes !== null));
      // Edited, the box is merged and saved as text.
      await page.focus('.cm-content');
      await page.keyboard.down('Control');
      await page.keyboard.press('Home');
      await page.keyboard.up('Control');
      const before = await page.evaluate(boxLength);
      record('typing', await timed(page, () => page.keyboard.type('x'),
                                   `window.orvaneTesting.box.state.doc.length === ${before + 1}`));
      await page.evaluate(() => { window.savedBytes = null; });
      record('Execute, edited', await timed(page, () => page.click('#execute'), notBusy));
      record('Save, edited', await timed(page, () => page.click('#save'), () => window.savedBytes !== null));

      // The whole page on the clipboard, pasted over the whole box with Ctrl+V.
      // It is copied in a tab of its own, closed then, as from another
      // program: the copy's own memory is not the page's.
      sampling = false;
      const copier = await context.newPage();
      await copier.goto(`${server.origin}/copier.html`);
      await copier.bringToFront();
      const length = await copier.evaluate(async () => {
        const text = await (await fetch('/page.txt')).text();
        await navigator.clipboard.writeText(text);
        return text.length;
      });
      await copier.close();
      await page.bringToFront();
      sampling = true;
      await page.focus('.cm-content');
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyA');
      await page.keyboard.up('Control');
      record('paste (Ctrl+V)', await timed(page, async () => {
        await page.keyboard.down('Control');
        await page.keyboard.press('KeyV', { commands: ['paste'] });
        await page.keyboard.up('Control');
      }, `window.orvaneTesting.box.state.doc.length === ${length} &&
          !document.getElementById('execute').disabled`));
      record('Execute, pasted', await timed(page, () => page.click('#execute'), notBusy));
      await page.close();
      // The same text pasted into a page that only reads it, each way the
      // page may read it.
      for (const way of ['read', 'event']) {
        const floor = await context.newPage();
        await floor.goto(`${server.origin}/paste_floor.html?way=${way}`, { waitUntil: 'load' });
        await floor.evaluate(instrument);
        await floor.focus('#target');
        recordFloor('paste (Ctrl+V)', way === 'read' ? 'clipboard read' : 'paste event\'s text', await timed(floor, async () => {
          await floor.keyboard.down('Control');
          await floor.keyboard.press('KeyV', { commands: ['paste'] });
          await floor.keyboard.up('Control');
        }, `window.pasted !== null`));
        const got = await floor.evaluate(() => window.pasted);
        if (got < length) throw new Error(`the floor page (${way}) was given ${got} of ${length}`);
        await floor.close();
      }
    }
  } finally {
    await closeBench({ sampler, browser, server, root });
  }
  console.log(`${label}, ${mb} MB page (${path.basename(pageFile)}), ${runs} runs (medians; each run's figure in ` +
              'brackets; a task or frame of 0 ms: none over 50 ms, the least the browser reports)');
  const row = (name, values) => {
    const column = (title, key) => {
      const numbers = values.map((v) => v[key]);
      return `   ${title} ${median(numbers).toFixed(0).padStart(6)} ms [${numbers.map((v) => v.toFixed(0)).join(' ')}]`;
    };
    console.log(`  ${name.padEnd(28)}${column('longest task', 'longest')}${column('longest frame', 'longestFrame')}` +
                `${column('until drawn', 'until')}   memory at most ${median(values.map((v) => v.memory)).toFixed(0).padStart(5)} MiB ` +
                `[${values.map((v) => v.memory.toFixed(0)).join(' ')}]`);
  };
  for (const [name, values] of Object.entries(results)) {
    row(name, values);
    for (const [floor, floorValues] of Object.entries(floors[name] ?? {})) row(`  floor: ${floor}`, floorValues);
  }
  console.log(`  memory of all the browser's processes at most: ${peak.toFixed(0)} MiB (PSS)`);
  console.log('  memory after each step of the last run, by process (MiB, PSS) and the page\'s JavaScript heap:');
  for (const [name, values] of Object.entries(results)) {
    const { byKind } = values[values.length - 1];
    console.log(`    ${name.padEnd(26)} ${Object.entries(byKind).map(([kind, mib]) => `${kind} ${mib.toFixed(0)}`).join(', ')}`);
  }
  console.log('  memory at each step\'s most, by process (MiB, PSS; the median run\'s):');
  for (const [name, values] of Object.entries(results)) {
    const { atPeak } = [...values].sort((a, b) => a.memory - b.memory)[Math.floor(values.length / 2)];
    console.log(`    ${name.padEnd(26)} ${Object.entries(atPeak).map(([kind, mib]) => `${kind} ${mib.toFixed(0)}`).join(', ')}`);
  }
}

if (require.main === module) {
  main().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}

module.exports = { browserMemory, closeBench };
