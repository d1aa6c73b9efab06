// What the page tests and the benchmark share: a static server on
// 127.0.0.1 that records what it is asked for, and Debian's chromium.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
                '.css': 'text/css', '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
                '.png': 'image/png' };

/// Serves `root` on 127.0.0.1 at a free port.
function serve(root) {
  const requests = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    requests.push(url.pathname);
    const relative = path.normalize(decodeURIComponent(url.pathname)).replace(/^(\/|\.\.)+/, '');
    const file = path.join(root, relative === '' ? 'index.html' : relative);
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        requests,
        close: () => new Promise((done) => {
          server.close(done);
          // A browser's connections kept alive would hold the server open.
          server.closeAllConnections();
        }),
      });
    });
  });
}

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('chromium is not on PATH (Debian package "chromium")');
}

/// Headless chromium with a profile of its own, removed when it closes.
async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-chromium-'));
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', `--user-data-dir=${profile}`];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// The site served and a browser started once for the tests of the suite it
// is called in, both closed after them: `session.server` and
// `session.browser` once the suite's tests run.
function browserSession(siteDir) {
  const { before, after } = require('node:test');
  const session = {};
  before(async () => {
    session.server = await serve(siteDir);
    session.browser = await launchBrowser();
  });
  after(async () => {
    await session.browser?.close();
    await session.server?.close();
  });
  return session;
}

module.exports = { browserSession, launchBrowser, serve };
