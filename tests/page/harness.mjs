// Shared driver for the browser checks: builds image trees in a temp
// folder, runs the engine over them and opens the page in headless
// Chromium from the local disk with every request watched.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

export const repoRoot = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  '..',
  '..',
);
// Screenshots go under the build folder (ctest passes it), so a read-only
// checkout can run the suite.
export const artefactsDir =
  process.env.VISTRANE_ARTEFACTS ?? path.join(repoRoot, 'build', 'artefacts');

// ---------------------------------------------------------------- PNG files

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// A real RGB PNG, so that naturalWidth proves the browser decoded it.
// colourAt(x, y) gives [r, g, b].
export function pngBytes(width, height, colourAt) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // truecolour
  const rows = Buffer.alloc(height * (1 + width * 3));
  let at = 0;
  for (let y = 0; y < height; y++) {
    rows[at++] = 0; // no filter
    for (let x = 0; x < width; x++) {
      const [r, g, b] = colourAt(x, y);
      rows[at++] = r;
      rows[at++] = g;
      rows[at++] = b;
    }
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', zlib.deflateSync(rows)),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

// A small picture whose hue depends on seed, so screenshots show
// distinguishable thumbnails.
export function samplePng(seed, width = 48, height = 36) {
  const hue = (seed * 47) % 360;
  const rgb = (h, l) => {
    const f = (n) => {
      const k = (n + h / 30) % 12;
      return Math.round(255 * (l - 0.5 * Math.min(l, 1 - l) *
        Math.max(-1, Math.min(k - 3, 9 - k, 1))));
    };
    return [f(0), f(8), f(4)];
  };
  return pngBytes(width, height, (x, y) =>
    rgb((hue + x * 2) % 360, 0.35 + (0.4 * y) / height));
}

// ------------------------------------------------------------ fixture trees

const tempRoots = [];

export function makeTempDir(prefix = 'vtn-page-') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  tempRoots.push(dir);
  return dir;
}

export function removeTempDirs() {
  for (const dir of tempRoots.splice(0)) {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Writes every relative path (with "/" between folders) as a valid PNG.
export function writeImageTree(root, relativePaths, size = [48, 36]) {
  relativePaths.forEach((rel, k) => {
    const file = path.join(root, ...rel.split('/'));
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, samplePng(k, ...size));
  });
}

export function enginePath() {
  const engine = process.env.VISTRANE_ENGINE;
  if (!engine || !fs.existsSync(engine)) {
    throw new Error(
      'VISTRANE_ENGINE must name the built vistrane binary (got ' +
        JSON.stringify(engine) + ')',
    );
  }
  return engine;
}

// Runs the engine in srcDir (as the front end does) and returns the page.
export function runEngine(srcDir, extraArgs = [], outName = 'index.html') {
  const result = spawnSync(
    enginePath(),
    ['-q', '-s', srcDir, '-o', outName, ...extraArgs],
    { cwd: srcDir, encoding: 'utf8', maxBuffer: 64 << 20 },
  );
  if (result.status !== 0) {
    throw new Error(
      `engine ended with exit code ${result.status}: ${result.stdout}` +
        result.stderr,
    );
  }
  const pagePath = path.join(srcDir, outName);
  return { pagePath, pageUrl: pathToFileURL(pagePath).href };
}

// One gallery: a folder `folderName` inside a fresh temp dir holding the
// given images, and the page the engine wrote into it.
export function buildGallery(relativePaths, extraArgs = [], folderName = 'pics', size) {
  const srcDir = path.join(makeTempDir(), folderName);
  fs.mkdirSync(srcDir, { recursive: true });
  writeImageTree(srcDir, relativePaths, size);
  return { srcDir, ...runEngine(srcDir, extraArgs) };
}

// ------------------------------------------------------------------ browser

export function chromiumPath() {
  const fromEnv = process.env.VISTRANE_CHROMIUM;
  if (fromEnv) return fromEnv;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return '/usr/bin/chromium';
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    args: [
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// Opens a gallery page offline. Every request is routed: the page itself
// and the images under its own folder (or under gallery.localUrl) go through (images listed in
// `hold` wait until released), anything else is aborted and recorded.
// `problems` collects foreign requests and script errors; `assertClean`
// fails the calling test on any of them.
export async function openGallery(browser, gallery, options = {}) {
  const context = await browser.newContext({
    viewport: options.viewport || { width: 1100, height: 800 },
    colorScheme: options.colorScheme || 'light',
    // A phone: { isMobile: true, hasTouch: true, deviceScaleFactor: 2 }.
    ...options.device,
  });
  if (options.permissions) await context.grantPermissions(options.permissions);
  const page = await context.newPage();
  const problems = [];
  const requests = [];
  const pageUrl = gallery.pageUrl;
  const folderUrl = pageUrl.slice(0, pageUrl.lastIndexOf('/') + 1);
  const held = new Map();
  const holdNames = new Set(options.hold || []);
  await page.route('**/*', async (route) => {
    const url = route.request().url();
    requests.push(url);
    // A page written outside its source folder reaches up to `localUrl`.
    const local = url === pageUrl || url.startsWith(gallery.localUrl ?? folderUrl);
    if (!local) {
      problems.push('foreign request: ' + url);
      await route.abort();
      return;
    }
    const relative = safeDecode(url.slice(folderUrl.length));
    if (holdNames.has(relative)) {
      if (!held.has(relative)) {
        let release;
        const gate = new Promise((resolve) => (release = resolve));
        held.set(relative, { gate, release });
      }
      await held.get(relative).gate;
    }
    await route.continue().catch(() => {});
  });
  page.on('pageerror', (error) => problems.push('page error: ' + error.message));
  page.on('dialog', (dialog) => {
    problems.push('dialog: ' + dialog.message());
    dialog.dismiss().catch(() => {});
  });
  await page.addInitScript(() => {
    window.addEventListener('error', (event) => {
      (window.__vtnErrors = window.__vtnErrors || []).push(String(event.message));
    });
  });
  if (options.beforeLoad) await options.beforeLoad(page, context);
  await page.goto(pageUrl + (options.hash || ''), { waitUntil: options.waitUntil || 'load' });
  const release = (relative) => {
    if (!held.has(relative)) {
      let resolveNow;
      held.set(relative, { gate: new Promise((r) => (resolveNow = r)), release: () => resolveNow() });
    }
    held.get(relative).release();
  };
  const assertClean = async () => {
    const errors = await page.evaluate(() => window.__vtnErrors || []).catch(() => []);
    const all = problems.concat(errors.map((e) => 'window error: ' + e));
    if (all.length) throw new Error('page misbehaved:\n' + all.join('\n'));
  };
  return { context, page, problems, requests, release, assertClean, folderUrl };
}

// One browser for all the tests of a file, closed with the file's temp
// folders at its end. Call at the top level; the getter is valid inside
// tests, once the browser is up.
export function useBrowser() {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    removeTempDirs();
  });
  return () => browser;
}

// Opens the gallery, runs body(view), fails on anything the page did
// wrong meanwhile, and always closes the page's context.
export const phone = {
  viewport: { width: 390, height: 844 },
  device: { isMobile: true, hasTouch: true },
};

export async function withGallery(browser, gallery, options, body) {
  if (typeof options === 'function') [options, body] = [{}, options];
  const view = await openGallery(browser, gallery, options);
  try {
    await body(view);
    await view.assertClean();
  } finally {
    await view.context.close();
  }
}

// ------------------------------------------------------------ page readings

// A name such as "100% sure" reaches the browser with a bare "%".
export function safeDecode(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

// The relative path an image address stands for, whether the page holds
// it relative or already resolved against the page's folder.
export function relativeOfSource(gallery, source) {
  const folderUrl = gallery.pageUrl.slice(0, gallery.pageUrl.lastIndexOf('/') + 1);
  const rest = source.startsWith(folderUrl) ? source.slice(folderUrl.length) : source;
  return safeDecode(rest);
}

export const readManifest = (page) =>
  page.evaluate(() => manifest.map((m) => ({ s: m.s, a: m.a, i: m.i, p: m.p })));

export const readTableManifest = (page) =>
  page.evaluate(() => tableManifest.map((m) => ({ ...m })));

// The page-number row as text: "[1] 2 3 ... 8".
export const readPageNumbers = (page) =>
  page.evaluate(() =>
    Array.from(document.getElementById('page-numbers').children)
      .map((el) =>
        el.classList.contains('current') ? `[${el.textContent}]` : el.textContent,
      )
      .join(' '),
  );

// Every thumbnail slot and every row slot, in document order.
export const readSlots = (page) =>
  page.evaluate(() => ({
    thumbs: Array.from(document.querySelectorAll('.thumb-slot')).map((img) => ({
      shown: img.style.display !== 'none' && getComputedStyle(img).display !== 'none',
      index: img.getAttribute('data-index'),
      alt: img.getAttribute('alt'),
      src: img.getAttribute('src'),
    })),
    rows: Array.from(document.querySelectorAll('tr.page-row')).map((tr) => ({
      shown: getComputedStyle(tr).display !== 'none',
      first: tr.cells[0].textContent,
      dir: tr.querySelector('.dir-path').textContent,
      relpath: tr.querySelector('.dir-path').getAttribute('data-relpath'),
      tooltip: tr.querySelector('.dir-path').getAttribute('title'),
      file: tr.querySelector('.file-link').textContent,
      index: tr.querySelector('.file-link').getAttribute('data-index'),
    })),
  }));

// The open viewer: counter, caption and the shown image.
export const readViewer = (page) =>
  page.evaluate(() => {
    const open = !!($.magnificPopup.instance && $.magnificPopup.instance.isOpen);
    const img = document.querySelector('.mfp-content img.mfp-img');
    return {
      open,
      counter: document.querySelector('.mfp-counter')?.textContent ?? null,
      caption: document.querySelector('.mfp-title')?.textContent ?? null,
      src: img ? img.getAttribute('src') : null,
      loaded: img ? img.complete && img.naturalWidth > 0 : false,
    };
  });

export async function waitForViewerImage(page) {
  await page.waitForFunction(() => {
    const img = document.querySelector('.mfp-content img.mfp-img');
    return img && img.complete && img.naturalWidth > 0 && !navBusy;
  });
  return readViewer(page);
}

export async function closeViewer(page) {
  await page.evaluate(() => $.magnificPopup.close());
  await page.waitForFunction(() => !$.magnificPopup.instance.isOpen);
}

// Display name rule of the page: last component without its extension.
export function displayName(relative) {
  const name = relative.slice(relative.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  if (dot <= 0 || dot === name.length - 1) return name;
  if (name.slice(dot).includes(' ')) return name;
  return name.slice(0, dot);
}

export const fileNameOf = (relative) => relative.slice(relative.lastIndexOf('/') + 1);

// The folder cell of the table: the directory part with its "/", or the
// label of the page's own folder.
export const ownFolderLabel = '(this folder)';
export function shownDirectory(relative) {
  const cut = relative.lastIndexOf('/');
  return cut < 0 ? ownFolderLabel : relative.slice(0, cut + 1);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
