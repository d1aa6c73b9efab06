// The page on a large file in chromium: Open…, Execute, Copy and Save, each
// timed until the frame after it is drawn, with the longest main-thread task
// meanwhile (PerformanceObserver "longtask": every task over 50 ms) and the
// longest frame ("long-animation-frame", which counts the style and layout
// work of drawing too, where a textarea spends its time).
//   node bench_page.cjs SITE_DIR LABEL PAGE_FILE RUNS
// LABEL names the page in the report ("editor", "textarea"); a page with no
// Copy button is timed without it.
'use strict';

const fs = require('node:fs');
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
    Math.max(0, ...window[list].filter((t) => t.startTime >= since).map((t) => t.duration)));
  // Save's download is caught at its link, its bytes counted, not written.
  window.savedBytes = null;
  HTMLAnchorElement.prototype.click = async function () {
    window.savedBytes = (await (await fetch(this.href)).arrayBuffer()).byteLength;
  };
}

async function timed(page, start, done) {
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
  return { longest, longestFrame, until };
}

async function main() {
  const [siteDir, label, pageFile, runsText] = process.argv.slice(2);
  const runs = Number(runsText || 3);
  const server = await serve(path.resolve(siteDir));
  const browser = await launchBrowser();
  const mb = (fs.statSync(pageFile).size / (1 << 20)).toFixed(1);
  const results = {};
  const record = (name, value) => (results[name] ??= []).push(value);
  try {
    const context = await browser.createBrowserContext();
    await context.overridePermissions(server.origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    for (let run = 0; run < runs; ++run) {
      const page = await context.newPage();
      await page.setViewport({ width: 1280, height: 900 });
      await page.evaluateOnNewDocument(() => {
        Object.defineProperty(navigator, 'languages', { get: () => ['en-US'] });
      });
      await page.goto(`${server.origin}/`, { waitUntil: 'load' });
      await page.waitForFunction(() => document.querySelectorAll('#encoding option').length > 1);
      await page.evaluate(instrument);
      await page.select('#encoding', 'utf-8');
      const status = () => page.$eval('#status', (s) => s.textContent);

      record('open', await timed(page, async () => {
        const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
        await chooser.accept([path.resolve(pageFile)]);
      }, () => / opened as /.test(document.getElementById('status').textContent)));
      record('Execute', await timed(page, () => page.click('#execute'),
                                    () => !document.getElementById('execute').disabled));
      if (await page.$('#copy')) {
        record('Copy', await timed(page, () => page.click('#copy'),
                                   () => /^Copied|could not/.test(document.getElementById('status').textContent)));
        const copied = await status();
        if (!copied.startsWith('Copied')) throw new Error(copied);
      }
      record('Save', await timed(page, () => page.click('#save'), () => window.savedBytes !== null));
      // Edited, the box is merged and saved as text.
      await page.focus('textarea#box, #box .cm-content');
      await page.keyboard.press('Home');
      await page.keyboard.type('x');
      await page.evaluate(() => { window.savedBytes = null; });
      record('Execute, edited', await timed(page, () => page.click('#execute'),
                                            () => !document.getElementById('execute').disabled));
      record('Save, edited', await timed(page, () => page.click('#save'), () => window.savedBytes !== null));
      await page.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  console.log(`${label}, ${mb} MB page, ${runs} runs (medians; each run's figure in brackets; ` +
              'a task or frame of 0 ms: none over 50 ms, the least the browser reports)');
  for (const [name, values] of Object.entries(results)) {
    const column = (label, key) => {
      const numbers = values.map((v) => v[key]);
      return `   ${label} ${median(numbers).toFixed(0).padStart(6)} ms [${numbers.map((v) => v.toFixed(0)).join(' ')}]`;
    };
    console.log(`  ${name.padEnd(16)}${column('longest task', 'longest')}${column('longest frame', 'longestFrame')}` +
                `${column('until drawn', 'until')}`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
