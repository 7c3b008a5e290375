// Times the gallery page in headless Chromium at 1k to 1M images (10 per
// page) against a bare page that holds only the same two manifests, line
// for line: the cost of parsing the data is the floor no page can go
// below. Also times a page switch, a thumbnail click to the viewer's image,
// search keystrokes to the next frame, and reads the renderer's memory.
//
//   VISTRANE_ENGINE=build/linux/engine/vistrane node bench/page/run.mjs
//
// Options: --sizes 1000,10000,100000,1000000  --runs 9
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launchBrowser, samplePng } from '../../tests/page/harness.mjs';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const treesDir = path.join(repoRoot, 'bench', 'trees');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 && process.argv[at + 1] ? process.argv[at + 1] : fallback;
}
const sizes = option('--sizes', '1000,10000,100000,1000000').split(',').map(Number);
const runs = Number(option('--runs', '9'));
const engine = path.resolve(option('--engine', process.env.VISTRANE_ENGINE || ''));
if (!fs.existsSync(engine) || !fs.statSync(engine).isFile()) {
  console.error('set VISTRANE_ENGINE (or --engine) to the built vistrane binary');
  process.exit(2);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value) => `${value.toFixed(1)} ms`;
const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;

// The query matching 1 % of `count` names (count a power of ten, at least
// 100): p000000 to p999999 share their leading digits in blocks.
function onePercentQuery(count) {
  const digits = Math.round(Math.log10(count / 100));
  return 'p' + '0'.repeat(6 - digits);
}

// Image k is p<k, six digits>.png in folder d<k / 1000>: "p" matches every
// name, and "p" followed by zeros matches an exact share of them.
const imageName = (k) => `d${String(Math.floor(k / 1000)).padStart(3, '0')}/p${String(k).padStart(6, '0')}.png`;

function ensureTree(count) {
  const root = path.join(treesDir, `page-${count}`);
  const done = path.join(root, '.complete');
  if (fs.existsSync(done)) return root;
  fs.rmSync(root, { recursive: true, force: true });
  for (let k = 0; k < count; k++) {
    const file = path.join(root, imageName(k));
    if (k % 1000 === 0) fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.closeSync(fs.openSync(file, 'w'));
  }
  fs.writeFileSync(done, '');
  return root;
}

function writePages(root) {
  const started = process.hrtime.bigint();
  const result = spawnSync(engine, ['-q', '-s', root, '-o', 'index.html', '-p', '10', '-e', 'png'], {
    cwd: root,
    encoding: 'utf8',
  });
  const engineMs = Number(process.hrtime.bigint() - started) / 1e6;
  if (result.status !== 0) throw new Error(`engine exit code ${result.status}: ${result.stdout}${result.stderr}`);
  const galleryPath = path.join(root, 'index.html');
  const lines = fs.readFileSync(galleryPath, 'utf8').split('\r\n');
  const manifestLines = lines.filter((line) => line.startsWith('manifest.push('));
  const tableLines = lines.filter((line) => line.startsWith('tableManifest.push('));
  const floorPath = path.join(root, 'floor.html');
  fs.writeFileSync(
    floorPath,
    [
      "<!DOCTYPE html><html lang='en'><head><meta charset='UTF-8'><title>floor</title></head><body>",
      '<script>const manifest=[];',
      ...manifestLines,
      '</script>',
      '<script>const tableManifest=[];',
      ...tableLines,
      '</script>',
      '</body></html>',
      '',
    ].join('\r\n'),
  );
  return {
    galleryUrl: pathToFileURL(galleryPath).href,
    floorUrl: pathToFileURL(floorPath).href,
    engineMs,
    bytes: fs.statSync(galleryPath).size,
    records: manifestLines.length,
  };
}

// Records when the first thumbnail slot receives its image address: the
// paging script fills page 1 in one go, so this is the end of that fill.
function watchFirstFill() {
  window.__vtnFilled = null;
  new MutationObserver((records, observer) => {
    if (records.some((r) => r.target.classList && r.target.classList.contains('thumb-slot'))) {
      window.__vtnFilled = performance.now();
      observer.disconnect();
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['src'] });
}

async function newPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  // A million-image page can take longer than Playwright's default 30 s to
  // load on a busy machine; a load is waited for however long it takes.
  page.setDefaultNavigationTimeout(0);
  await page.route('**/*', (route) =>
    route.request().url().startsWith('file:') ? route.continue() : route.abort());
  return { context, page };
}

// The renderer processes of this benchmark's browser (descendants of this
// process with --type=renderer), with their resident and peak resident
// memory in bytes. Other browsers on the machine are not descendants.
function rendererMemory() {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // the process ended meanwhile
    }
  }
  const found = [];
  const walk = (pid) => {
    for (const child of children.get(pid) || []) {
      try {
        const cmdline = fs.readFileSync(`/proc/${child}/cmdline`, 'utf8');
        if (cmdline.includes('--type=renderer')) {
          const status = fs.readFileSync(`/proc/${child}/status`, 'utf8');
          const kib = (key) => Number((status.match(new RegExp(`${key}:\\s+(\\d+)`)) || [0, 0])[1]) * 1024;
          found.push({ pid: child, rss: kib('VmRSS'), peak: kib('VmHWM') });
        }
      } catch {
        // the process ended meanwhile
      }
      walk(child);
    }
  };
  walk(process.pid);
  return found;
}

// The page's renderer is the largest one while the page is open (the
// others are spare or service processes).
const pageRenderer = () => rendererMemory().sort((a, b) => b.rss - a.rss)[0] || { rss: 0, peak: 0 };

async function jsHeapAfterGc(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  await cdp.detach();
  return usedSize;
}

async function memoryAfterLoad(browser, url) {
  const { context, page } = await newPage(browser);
  await page.goto(url, { waitUntil: 'load' });
  const heap = await jsHeapAfterGc(page);
  const renderer = pageRenderer();
  await context.close();
  return { heap, peak: renderer.peak };
}

async function loadTimes(browser, url, gallery) {
  const { context, page } = await newPage(browser);
  if (gallery) await page.addInitScript(watchFirstFill);
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  const times = await page.evaluate(() => ({
    ready: performance.getEntriesByType('navigation')[0].domContentLoadedEventStart,
    filled: window.__vtnFilled ?? null,
  }));
  await context.close();
  return times;
}

async function interactionTimes(browser, pages, count) {
  const { context, page } = await newPage(browser);
  await page.goto(pages.galleryUrl, { waitUntil: 'load' });
  const out = {};

  out.showPage = await page.evaluate((n) => {
    const script = [];
    const withLayout = [];
    for (let k = 0; k < n; k++) {
      const target = 1 + ((k * 7919) % totalPages);
      const t0 = performance.now();
      showPage(target);
      const t1 = performance.now();
      void document.body.offsetHeight; // style and layout of the new page
      const t2 = performance.now();
      script.push(t1 - t0);
      withLayout.push(t2 - t0);
    }
    showPage(1);
    return { script, withLayout };
  }, 31);

  // Real pictures for page 1 only, so the viewer has something to show.
  const firstPage = await page.evaluate(() => manifest.slice(0, perPage).map((m) => m.s));
  const root = path.dirname(fileURLToPath(pages.galleryUrl));
  firstPage.forEach((rel, k) => fs.writeFileSync(path.join(root, ...rel.split('/')), samplePng(k, 640, 480)));
  await page.reload({ waitUntil: 'load' });
  out.click = [];
  for (let k = 0; k < runs + 1; k++) {
    out.click.push(await page.evaluate(async (slot) => {
      const img = document.querySelector(`.thumb-slot[data-slot="${slot}"]`);
      const t0 = performance.now();
      img.click();
      await new Promise((resolve) => {
        const poll = () => {
          const shown = document.querySelector('.mfp-content img.mfp-img');
          if (shown && shown.complete && shown.naturalWidth > 0) requestAnimationFrame(() => resolve());
          else requestAnimationFrame(poll);
        };
        poll();
      });
      const elapsed = performance.now() - t0;
      $.magnificPopup.close();
      return elapsed;
    }, k % 10));
    await page.waitForFunction(() => !navBusy && !$.magnificPopup.instance.isOpen);
  }

  const opened = [];
  for (let k = 0; k < runs; k++) {
    opened.push(await page.evaluate(async () => {
      const t0 = performance.now();
      document.querySelector('.search-btn').click();
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
      const elapsed = performance.now() - t0;
      document.getElementById('search-close').click();
      return elapsed;
    }));
  }
  out.popupFirst = opened[0];
  out.popup = opened.slice(1);
  await page.click('.search-btn');
  // One query typed after `prefix`: from the key to the list's change, and
  // to the frame after it. The count of matches is read from the list.
  const search = async (query, expected, prefix) => {
    const times = [];
    for (let k = 0; k < runs; k++) {
      await page.fill('#search-input', prefix);
      await page.evaluate(() => {
        const list = document.getElementById('search-results');
        window.__vtnSearch = new Promise((resolve) => {
          let t0 = null;
          document.addEventListener('beforeinput', () => (t0 = performance.now()), { capture: true, once: true });
          new MutationObserver((records, observer) => {
            observer.disconnect();
            const rendered = performance.now() - t0;
            requestAnimationFrame(() =>
              setTimeout(() => {
                const first = list.querySelector('li[data-index]');
                resolve({
                  rendered,
                  painted: performance.now() - t0,
                  matches: first ? Number(first.getAttribute('aria-setsize')) : 0,
                  drawn: list.children.length,
                });
              }));
          }).observe(list, { childList: true });
        });
      });
      await page.keyboard.insertText(query.slice(prefix.length));
      const result = await page.evaluate(() => window.__vtnSearch);
      if (result.matches !== expected) throw new Error(`query ${query} found ${result.matches}, expected ${expected}`);
      times.push(result);
    }
    await page.fill('#search-input', '');
    return times;
  };
  const share = onePercentQuery(count);
  out.searches = [
    [`"p" typed (all ${count})`, await search('p', count, '')],
    [`"${share}" typed (${count / 100})`, await search(share, count / 100, '')],
    [`"${share.slice(0, -1)}"+"0" (${count / 100})`, await search(share, count / 100, share.slice(0, -1))],
  ];

  // The viewer from the last of all matches, then the memory after it all.
  await page.fill('#search-input', 'p');
  out.searchOpen = await page.evaluate(async () => {
    const container = document.querySelector('.search-container');
    container.scrollTop = container.scrollHeight;
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const last = document.querySelector('#search-results li:last-child');
    const t0 = performance.now();
    last.click();
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    const elapsed = performance.now() - t0;
    const counter = document.querySelector('.mfp-counter')?.textContent;
    $.magnificPopup.close();
    return { elapsed, counter };
  });
  out.heapAfterUse = await jsHeapAfterGc(page);
  out.peakAfterUse = pageRenderer().peak;
  await context.close();
  return out;
}

const browser = await launchBrowser();
const report = [];
const line = (text) => {
  report.push(text);
  console.log(text);
};
line(`Chromium ${browser.version()}, ${runs} runs per figure, medians`);
try {
  for (const count of sizes) {
    const root = ensureTree(count);
    const pages = writePages(root);
    const gallery = [];
    const floor = [];
    // Paired runs, each pair in the other order than the one before, so
    // that a drift in the machine's load weighs on both pages alike.
    for (let k = 0; k < runs; k++) {
      if (k % 2) floor.push(await loadTimes(browser, pages.floorUrl, false));
      gallery.push(await loadTimes(browser, pages.galleryUrl, true));
      if (!(k % 2)) floor.push(await loadTimes(browser, pages.floorUrl, false));
    }
    const filled = median(gallery.map((g) => g.filled));
    const ready = median(gallery.map((g) => g.ready));
    const floorReady = median(floor.map((f) => f.ready));
    // Other work on the machine shifts single loads by whole seconds at
    // 100k; each gallery load is paired with the floor load right after it,
    // and the fastest loads show the cost without interference.
    const pairRatio = median(gallery.map((g, k) => g.filled / floor[k].ready));
    const minFilled = Math.min(...gallery.map((g) => g.filled));
    const minFloor = Math.min(...floor.map((f) => f.ready));
    line(`\n${count} images (${pages.records} records, page ${(pages.bytes / 1048576).toFixed(1)} MiB, engine ${ms(pages.engineMs)})`);
    line(`  navigation -> page 1 filled      ${ms(filled)}`);
    line(`  navigation -> DOMContentLoaded   ${ms(ready)}`);
    line(`  floor (manifests only) ready     ${ms(floorReady)}`);
    line(`  page 1 filled / floor            ${(filled / floorReady).toFixed(3)}x of the medians, ${pairRatio.toFixed(3)}x median of paired runs`);
    line(`  fastest filled / fastest floor   ${ms(minFilled)} / ${ms(minFloor)} = ${(minFilled / minFloor).toFixed(3)}x`);
    const times = await interactionTimes(browser, pages, count);
    line(`  showPage (script)                ${ms(median(times.showPage.script))}  max ${ms(Math.max(...times.showPage.script))}`);
    line(`  showPage + style and layout      ${ms(median(times.showPage.withLayout))}  max ${ms(Math.max(...times.showPage.withLayout))}`);
    line(`  thumbnail click -> image shown   ${ms(median(times.click.slice(1)))}  first click ${ms(times.click[0])}`);
    line(`  search button -> popup drawn     ${ms(median(times.popup))}  first opening ${ms(times.popupFirst)}`);
    for (const [label, t] of times.searches) {
      line(`  search ${label.padEnd(26)}${ms(median(t.map((x) => x.rendered)))} to the list, ${ms(median(t.map((x) => x.painted)))} to the next frame, ${t[0].drawn} rows drawn`);
    }
    line(`  last of all matches -> viewer    ${ms(times.searchOpen.elapsed)} to the next frame, counter ${times.searchOpen.counter}`);
    const galleryMemory = await memoryAfterLoad(browser, pages.galleryUrl);
    const floorMemory = await memoryAfterLoad(browser, pages.floorUrl);
    line(`  JS heap after load (after GC)    ${mib(galleryMemory.heap)} / floor ${mib(floorMemory.heap)} = ${(galleryMemory.heap / floorMemory.heap).toFixed(2)}x; after search and viewer ${mib(times.heapAfterUse)}`);
    line(`  renderer peak RSS after load     ${mib(galleryMemory.peak)} / floor ${mib(floorMemory.peak)} = ${(galleryMemory.peak / floorMemory.peak).toFixed(2)}x; after search and viewer ${mib(times.peakAfterUse)}`);
  }
} finally {
  await browser.close();
}
fs.mkdirSync(path.join(repoRoot, 'artefacts'), { recursive: true });
fs.writeFileSync(path.join(repoRoot, 'artefacts', 'bench-page.txt'), report.join('\n') + '\n');
