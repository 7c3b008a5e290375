// The gallery of a folder of camera-sized photos in headless Chromium at
// 1920x1080, with and without --thumbnails: the time until every thumbnail
// in view is painted, what the page fetched to get there, the renderer's
// peak memory, a page switch at 100 a page and a click to the viewer's
// picture. Uses the photos bench/run_thumbnail_bench.sh makes.
//
//   VISTRANE_ENGINE=build/linux/engine/vistrane node bench/page/thumbnails.mjs
//
// Options: --photos /tmp/vistrane-thumb-bench/photos  --runs 3
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launchBrowser } from '../../tests/page/harness.mjs';
import { rendererPeak } from './renderer_memory.mjs';

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 && process.argv[at + 1] ? process.argv[at + 1] : fallback;
}
const photos = path.resolve(option('--photos', '/tmp/vistrane-thumb-bench/photos'));
const runs = Number(option('--runs', '3'));
const engine = path.resolve(option('--engine', process.env.VISTRANE_ENGINE || ''));
if (!fs.existsSync(engine) || !fs.existsSync(photos)) {
  console.error('set VISTRANE_ENGINE, and make the photos with bench/run_thumbnail_bench.sh');
  process.exit(2);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

function writePage(name, args) {
  const result = spawnSync(engine, ['-q', '-s', photos, '-o', path.join(photos, name), '-e', 'jpg', ...args]);
  if (result.status !== 0) throw new Error(`engine: ${result.status} ${result.stderr}`);
  return pathToFileURL(path.join(photos, name)).href;
}

// Every thumbnail in the viewport has been decoded and painted.
const allVisiblePainted = () => {
  const cells = Array.from(document.querySelectorAll('.gallery img.thumb')).filter((img) => {
    if (getComputedStyle(img).display === 'none') return false;
    const box = img.getBoundingClientRect();
    return box.bottom > 0 && box.top < innerHeight;
  });
  return cells.length > 0 && cells.every((img) => img.complete && img.naturalWidth > 0);
};

async function measure(url) {
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
  const page = await context.newPage();
  const fetched = new Set();
  await page.route('**/*', (route) => {
    const address = route.request().url();
    if (address.endsWith('.jpg')) fetched.add(address);
    return route.continue();
  });
  const started = Date.now();
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(allVisiblePainted, null, { timeout: 120000, polling: 'raf' });
  const painted = Date.now() - started;
  const shown = new Set(fetched);
  const bytes = [...shown].reduce((sum, address) => sum + fs.statSync(fileURLToPath(address)).size, 0);
  let pageSwitch = null;
  if (await page.$('#btn-next')) {
    const before = Date.now();
    await page.click('#btn-next');
    await page.waitForFunction(allVisiblePainted, null, { timeout: 120000, polling: 'raf' });
    pageSwitch = Date.now() - before;
  }
  const clicked = Date.now();
  await page.click('.gallery img.thumb[data-index]:not([style*="none"])');
  await page.waitForFunction(() => {
    const img = document.querySelector('.mfp-content img.mfp-img');
    return img && img.complete && img.naturalWidth > 0;
  }, null, { timeout: 120000, polling: 'raf' });
  const viewer = Date.now() - clicked;
  const peak = rendererPeak();
  await browser.close();
  return { painted, files: shown.size, bytes, pageSwitch, viewer, peak };
}

const count = fs.readdirSync(photos, { recursive: true }).filter((n) => String(n).endsWith('.jpg') && !String(n).includes('_files')).length;
console.log(`${count} photos in ${photos}; medians of ${runs} rounds, the two forms interleaved`);
for (const perPage of ['10', '100', '0']) {
  const plain = writePage('plain.html', ['-p', perPage]);
  const thumbs = writePage('index.html', ['-p', perPage, '--thumbnails']);
  const results = { plain: [], thumbs: [] };
  for (let r = 0; r < runs; r++) {
    results.plain.push(await measure(plain));
    results.thumbs.push(await measure(thumbs));
  }
  for (const [form, list] of Object.entries(results)) {
    const m = (key) => median(list.map((x) => x[key]));
    console.log(
      `-p ${perPage.padEnd(3)} ${form.padEnd(6)}: painted ${m('painted')} ms, ${m('files')} files / ` +
        `${(m('bytes') / 1e6).toFixed(2)} MB, renderer peak ${(m('peak') / 1048576).toFixed(0)} MiB, ` +
        (perPage === '100' ? `page switch ${m('pageSwitch')} ms, ` : '') +
        `viewer ${m('viewer')} ms`,
    );
  }
}
