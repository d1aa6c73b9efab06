// The yardstick of the page's memory: floor_memory.html, the least page that
// does the job (the page's editor bare, the clipboard's text whole, the
// merge's module in a worker), walked through the steps the benchmark walks the page through,
// with the memory of all the browser's processes at most in each step and
// after it with the page's garbage collected.
//   node bench_floor_memory.cjs ORVANE_MJS PAGE_FILE RUNS
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launchBrowser, serve } = require('./harness.cjs');
const { browserMemory, closeBench } = require('./bench_page.cjs');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const [moduleFile, pageFile, runsText] = process.argv.slice(2);
  const runs = Number(runsText || 3);
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-floor-'));
  fs.symlinkSync(path.resolve(__dirname, 'floor_memory.html'), path.join(root, 'index.html'));
  await require('esbuild').build({ entryPoints: [path.join(__dirname, 'floor_memory.js')], bundle: true,
                                   format: 'iife', outfile: path.join(root, 'floor.js'), logLevel: 'warning',
                                   nodePaths: (process.env.NODE_PATH ?? '').split(path.delimiter) });
  fs.symlinkSync(path.resolve(moduleFile), path.join(root, 'orvane.mjs'));
  fs.symlinkSync(path.resolve(pageFile), path.join(root, 'page.txt'));
  fs.writeFileSync(path.join(root, 'copier.html'), '<!doctype html><title>copier</title>');
  const server = await serve(root);
  const browser = await launchBrowser();
  const pid = browser.process().pid;
  let stepPeak = 0;
  let sampling = true;
  const sampler = setInterval(() => {
    if (sampling) stepPeak = Math.max(stepPeak, browserMemory(pid));
  }, 100);
  const results = {};
  try {
    const context = await browser.createBrowserContext();
    await context.overridePermissions(server.origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    for (let run = 0; run < runs; ++run) {
      const page = await context.newPage();
      await page.goto(`${server.origin}/`, { waitUntil: 'load' });
      const session = await page.createCDPSession();
      // `start` done once the status line says `said`: the most memory
      // meanwhile, and what stays once the page's garbage is collected.
      const step = async (name, start, said) => {
        stepPeak = 0;
        await page.evaluate(() => { document.getElementById('status').textContent = ''; });
        await start();
        await page.waitForFunction((words) => document.getElementById('status').textContent.startsWith(words),
                                   { timeout: 600_000, polling: 50 }, said);
        await new Promise((resolve) => setTimeout(resolve, 300));
        const most = Math.max(stepPeak, browserMemory(pid));
        await session.send('HeapProfiler.collectGarbage');
        (results[name] ??= []).push({ most, collected: browserMemory(pid) });
      };
      await step('Open…', () => page.evaluate(() => window.floor.open('/page.txt')), 'opened');
      await step('Execute', () => page.evaluate(() => window.floor.execute()), 'merged');
      await step('Copy', () => page.evaluate(() => window.floor.copy()), 'copied');
      await step('Save', () => page.evaluate(() => window.floor.save()), 'saved');
      sampling = false;
      const copier = await context.newPage();
      await copier.goto(`${server.origin}/copier.html`);
      await copier.bringToFront();
      await copier.evaluate(async () => navigator.clipboard.writeText(await (await fetch('/page.txt')).text()));
      await copier.close();
      await page.bringToFront();
      sampling = true;
      await step('paste (Ctrl+V)', () => page.evaluate(() => window.floor.paste()), 'pasted');
      await step('Execute, pasted', () => page.evaluate(() => window.floor.execute()), 'merged');
      await session.detach();
      await page.close();
    }
  } finally {
    await closeBench({ sampler, browser, server, root });
  }
  const mb = (fs.statSync(pageFile).size / (1 << 20)).toFixed(1);
  console.log(`floor (the editor bare, floor_memory.html), ${mb} MB page (${path.basename(pageFile)}), ${runs} runs ` +
              '(medians; memory of all the browser\'s processes, PSS)');
  for (const [name, values] of Object.entries(results)) {
    const mib = (key) => median(values.map((v) => v[key])).toFixed(0).padStart(5);
    console.log(`  ${name.padEnd(16)} memory at most ${mib('most')} MiB   after, garbage collected ${mib('collected')} MiB`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
