// Times "Execute" on a large page in chromium, next to setting the box's
// value to the same result text: both until the next frame is drawn.
//   node bench_page.cjs SITE_DIR PAGE_FILE RUNS
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { launchBrowser, serve } = require('./harness.cjs');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const [siteDir, pageFile, runsText] = process.argv.slice(2);
  const runs = Number(runsText || 5);
  const text = fs.readFileSync(pageFile, 'utf8');
  const server = await serve(path.resolve(siteDir));
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    await page.goto(`${server.origin}/`, { waitUntil: 'load' });
    await page.waitForFunction(() => document.querySelectorAll('#encoding option').length > 1);
    await page.evaluate((value) => {
      window.benchInput = value;
      window.nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      window.timeExecute = async () => {
        const box = document.getElementById('box');
        const button = document.getElementById('execute');
        box.value = window.benchInput;
        await window.nextFrame();
        const done = new Promise((resolve) => {
          const observer = new MutationObserver(() => {
            if (!button.disabled) {
              observer.disconnect();
              resolve();
            }
          });
          observer.observe(button, { attributes: true });
        });
        const start = performance.now();
        button.click();
        await done;
        await window.nextFrame();
        const elapsed = performance.now() - start;
        window.benchResult = box.value;
        return elapsed;
      };
      window.timeSetValue = async () => {
        const box = document.getElementById('box');
        box.value = window.benchInput;
        await window.nextFrame();
        const start = performance.now();
        box.value = window.benchResult;
        await window.nextFrame();
        return performance.now() - start;
      };
    }, text);
    await page.evaluate(() => window.timeExecute());  // warms up the worker and the heap
    const execute = [];
    const setValue = [];
    const ratios = [];
    for (let k = 0; k < runs; ++k) {
      const e = await page.evaluate(() => window.timeExecute());
      const s = await page.evaluate(() => window.timeSetValue());
      execute.push(e);
      setValue.push(s);
      ratios.push(e / s);
    }
    const mb = (Buffer.byteLength(text) / (1 << 20)).toFixed(1);
    console.log(`page: ${mb} MB, ${runs} runs in turn`);
    console.log(`Execute:                      median ${median(execute).toFixed(0)} ms  (${execute.map((v) => v.toFixed(0)).join(' ')})`);
    console.log(`box.value = result (no merge): median ${median(setValue).toFixed(0)} ms  (${setValue.map((v) => v.toFixed(0)).join(' ')})`);
    console.log(`ratio Execute / set value:     median ${median(ratios).toFixed(2)} (goal: at most 1.5)`);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
