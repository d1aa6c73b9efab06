// Puts the page together as one index.html, with esbuild.
//
// A page opened from file:// may not load scripts or start workers from
// files, so everything goes inside index.html: the style sheet, the page's
// script, and the worker's script (the WebAssembly module's loader with its
// binary inside, then the worker) as text that the page turns into a blob.
// Chromium starts no module worker from a blob on a file:// page, so the
// worker is a classic script, where the loader's import.meta.url is the
// worker's own address.
// Served from an address, the page is an installable app that opens
// offline: beside index.html go its manifest, icons and service worker,
// which index.html asks for only when it is not a file.
// The page's help is docs/page.md, as HTML, inside the page too, so that it
// opens offline.
//   node bundle.cjs --page DIR --module orvane.mjs --catalogues catalogues.js
//                   --help-text docs/page.md --node-modules DIR --out DIR
'use strict';

const fs = require('node:fs');
const crypto = require('node:crypto');
const path = require('node:path');
const { parseArgs } = require('node:util');


const { values: options } = parseArgs({
  options: {
    page: { type: 'string' },
    module: { type: 'string' },
    catalogues: { type: 'string' },
    'help-text': { type: 'string' },
    'node-modules': { type: 'string' },
    out: { type: 'string' },
  },
});
for (const name of ['page', 'module', 'catalogues', 'help-text', 'node-modules', 'out']) {
  if (!options[name]) {
    console.error(`bundle: --${name} is missing`);
    process.exit(2);
  }
}
const nodeModules = path.resolve(options['node-modules']);
const { build } = require(path.join(nodeModules, 'esbuild'));

// The two modules the build makes stand beside the page's own.
const made = { './orvane.mjs': path.resolve(options.module), './catalogues.js': path.resolve(options.catalogues) };
const madeModules = {
  name: 'made-modules',
  setup(builder) {
    builder.onResolve({ filter: /^\.\/(orvane\.mjs|catalogues\.js)$/ }, (args) => ({ path: made[args.path] }));
  },
};

async function script(entry, define = {}) {
  const result = await build({
    entryPoints: [path.join(options.page, entry)],
    bundle: true,
    format: 'iife',
    target: 'es2022',
    minify: true,
    legalComments: 'none',
    write: false,
    logLevel: 'warning',
    nodePaths: [nodeModules],
    plugins: [madeModules],
    define,
  });
  const text = result.outputFiles[0].text;
  if (/<\/script/i.test(text)) throw new Error(`${entry} holds '</script', which would end its element early`);
  return text;
}

// The text of docs/page.md under HELP_HEADING, to its next heading, as
// HTML: paragraphs, **bold**, `code`; links within the documents are dropped.
const HELP_HEADING = '# The web page';
function helpHtml(document) {
  const start = `\n${document}`.indexOf(`\n${HELP_HEADING}\n`);
  if (start < 0) throw new Error(`the page's help has no "${HELP_HEADING}"`);
  const body = document.slice(start + HELP_HEADING.length + 1).split(/\n#{1,3} /)[0];
  const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  const inline = (text) => escape(text)
    .replace(/`([^`]+)`/g, '<code>$1</code>')
    .replace(/\*\*([^*]+)\*\*/g, '<strong>$1</strong>')
    .replace(/\[([^\]]+)\]\(#[^)]*\)/g, '$1');
  return body.trim().split(/\n\s*\n/).map((paragraph) => `<p>${inline(paragraph.replace(/\s*\n\s*/g, ' '))}</p>`).join('\n');
}

const APP_FILES = ['manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

async function main() {
  const pieces = {
    '/*@page.css@*/': fs.readFileSync(path.join(options.page, 'page.css'), 'utf8'),
    '/*@worker@*/': await script('worker.js', { 'import.meta.url': 'self.location.href' }),
    '/*@app@*/': await script('app.js'),
    '/*@help@*/': helpHtml(fs.readFileSync(options['help-text'], 'utf8')),
  };
  let html = fs.readFileSync(path.join(options.page, 'index.html'), 'utf8');
  for (const [marker, text] of Object.entries(pieces)) {
    if (html.split(marker).length !== 2) throw new Error(`index.html must hold ${marker} once`);
    html = html.replace(marker, () => text);
  }
  fs.mkdirSync(options.out, { recursive: true });
  fs.writeFileSync(path.join(options.out, 'index.html'), html);
  for (const name of APP_FILES) fs.copyFileSync(path.join(options.page, name), path.join(options.out, name));
  // A new page is a new cache: the worker of the old one lets go of it.
  const version = crypto.createHash('sha256').update(html).digest('hex').slice(0, 16);
  const worker = fs.readFileSync(path.join(options.page, 'sw.js'), 'utf8');
  if (worker.split('/*@version@*/').length !== 2) throw new Error('sw.js must hold /*@version@*/ once');
  fs.writeFileSync(path.join(options.out, 'sw.js'), worker.replace('/*@version@*/', version));
}

main().catch((error) => {
  console.error(`bundle: ${error.message}`);
  process.exit(1);
});
