// Times the gallery page in headless Chromium at 1k, 10k and 100k images
// (10 per page) against a bare page that holds only the same two
// manifests, line for line: the cost of parsing the data is the floor no
// page can go below.
//
//   VISTRANE_ENGINE=build/linux/engine/vistrane node bench/page/run.mjs
//
// Options: --sizes 1000,10000,100000  --runs 9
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
const sizes = option('--sizes', '1000,10000,100000').split(',').map(Number);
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

// Image k is p<k>.png in folder d<k / 1000>: the query "p000" then matches
// exactly the first 1,000 names and "p" matches every name.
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
  await page.route('**/*', (route) =>
    route.request().url().startsWith('file:') ? route.continue() : route.abort());
  return { context, page };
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
  for (let k = 0; k < runs; k++) {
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

  await page.click('.search-btn');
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
              setTimeout(() => resolve({ rendered, painted: performance.now() - t0, items: list.children.length })));
          }).observe(list, { childList: true });
        });
      });
      await page.keyboard.insertText(query.slice(prefix.length));
      const result = await page.evaluate(() => window.__vtnSearch);
      if (result.items !== expected) throw new Error(`query ${query} listed ${result.items}, expected ${expected}`);
      times.push(result);
    }
    await page.fill('#search-input', '');
    return times;
  };
  if (count >= 100000) {
    out.search1kTyped = await search('p000', 1000, '');
    out.search1kLastKey = await search('p000', 1000, 'p00');
    out.searchAll = await search('p', count, '');
  }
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
    for (let k = 0; k < runs; k++) {
      gallery.push(await loadTimes(browser, pages.galleryUrl, true));
      floor.push(await loadTimes(browser, pages.floorUrl, false));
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
    line(`  thumbnail click -> image shown   ${ms(median(times.click))}`);
    if (times.search1kTyped) {
      for (const [label, key] of [
        ['search "p000" (1,000 hits) typed', 'search1kTyped'],
        ['search "p00" + "0" (1,000 hits)', 'search1kLastKey'],
        [`search "p" (${count} hits)`, 'searchAll'],
      ]) {
        const t = times[key];
        line(`  ${label.padEnd(33)}${ms(median(t.map((x) => x.rendered)))} rendered, ${ms(median(t.map((x) => x.painted)))} to the next frame`);
      }
    }
  }
} finally {
  await browser.close();
}
fs.mkdirSync(path.join(repoRoot, 'artefacts'), { recursive: true });
fs.writeFileSync(path.join(repoRoot, 'artefacts', 'bench-page.txt'), report.join('\n') + '\n');
