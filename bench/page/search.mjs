// The search's first key: a million names, ASCII and Hangul, the key typed
// as soon as the popup is drawn, while the names are still being prepared
// for comparing. Two engines write a page over the same tree, and each run
// loads both, in turns, so a drift in the machine's load weighs on both.
//
//   VISTRANE_ENGINE=build/linux/engine/vistrane node bench/page/search.mjs \
//     --reference /tmp/ref/build/linux/engine/vistrane
//
// Options: --count 1000000  --runs 7  --sets ascii,camera,hangul
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launchBrowser } from '../../tests/page/harness.mjs';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const treesDir = path.join(repoRoot, 'bench', 'trees');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 && process.argv[at + 1] ? process.argv[at + 1] : fallback;
}
const count = Number(option('--count', '1000000'));
const runs = Number(option('--runs', '7'));
const sets = option('--sets', 'ascii,camera,hangul').split(',');
const engines = {
  candidate: path.resolve(process.env.VISTRANE_ENGINE || ''),
  reference: path.resolve(option('--reference', '')),
};
for (const [role, file] of Object.entries(engines)) {
  if (!fs.existsSync(file) || !fs.statSync(file).isFile()) {
    console.error(`the ${role} engine is missing: set VISTRANE_ENGINE and --reference`);
    process.exit(2);
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value) => `${value.toFixed(1)} ms`;

// Digits written as Hangul syllables, so a Hangul name holds no ASCII.
const syllables = '공일이삼사오육칠팔구';
const digits = (k) => String(k).padStart(6, '0');
// [set, file name of image k, the key typed (it matches every name)]
const nameSets = {
  ascii: [(k) => `p${digits(k)}.png`, 'p'],
  camera: [(k) => `IMG_${digits(k)}.png`, 'i'],
  hangul: [(k) => `제주여행${Array.from(digits(k), (d) => syllables[d]).join('')}.png`, '제'],
};

function ensureTree(set) {
  const [nameOf] = nameSets[set];
  const root = path.join(treesDir, `search-${set}-${count}`);
  const done = path.join(root, '.complete');
  if (fs.existsSync(done)) return root;
  fs.rmSync(root, { recursive: true, force: true });
  for (let k = 0; k < count; k++) {
    const folder = path.join(root, `d${String(Math.floor(k / 1000)).padStart(4, '0')}`);
    if (k % 1000 === 0) fs.mkdirSync(folder, { recursive: true });
    fs.closeSync(fs.openSync(path.join(folder, nameOf(k)), 'w'));
  }
  fs.writeFileSync(done, '');
  return root;
}

function writePage(engine, root, name) {
  const result = spawnSync(engine, ['-q', '-s', root, '-o', name, '-p', '10', '-e', 'png'], { cwd: root });
  if (result.status !== 0) throw new Error(`${engine}: exit code ${result.status}`);
  return pathToFileURL(path.join(root, name)).href;
}

// One load: the popup opened and the key typed into the field as an input
// event, at once (in the click's own task: every name is still to prepare)
// or once the popup is drawn; the time to the result list and to the frame
// after it, and the matches found.
async function firstKey(browser, url, key, when) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  page.setDefaultNavigationTimeout(0);
  page.setDefaultTimeout(0);
  await page.route('**/*', (route) => (route.request().url().startsWith('file:') ? route.continue() : route.abort()));
  await page.goto(url, { waitUntil: 'load' });
  const result = await page.evaluate(async ([typed, at]) => {
    const field = document.getElementById('search-input');
    const list = document.getElementById('search-results');
    document.querySelector('.search-btn').click();
    if (at === 'drawn') await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    const t0 = performance.now();
    field.value = typed;
    field.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: typed }));
    const listed = performance.now() - t0;
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    const painted = performance.now() - t0;
    const first = list.querySelector('li[data-index]');
    return { listed, painted, matches: first ? Number(first.getAttribute('aria-setsize')) : 0 };
  }, [key, when]);
  await context.close();
  if (result.matches !== count) throw new Error(`${url}: "${key}" found ${result.matches} of ${count}`);
  return result;
}

// Paired runs, each pair in the other order than the one before, so that
// a drift in the machine's load weighs on both pages alike.
async function measure(browser, set, urls, when) {
  const key = nameSets[set][1];
  const times = { reference: [], candidate: [] };
  for (let k = 0; k < runs; k++) {
    const order = k % 2 ? ['candidate', 'reference'] : ['reference', 'candidate'];
    for (const role of order) times[role].push(await firstKey(browser, urls[role], key, when));
  }
  const of = (role, field) => median(times[role].map((t) => t[field]));
  const pairs = (field) => median(times.candidate.map((t, k) => t[field] / times.reference[k][field]));
  const row = (label, field) =>
    `  ${label.padEnd(16)} reference ${ms(of('reference', field))}  candidate ${ms(of('candidate', field))}  ` +
    `ratio ${(of('candidate', field) / of('reference', field)).toFixed(3)}x (median of pairs ${pairs(field).toFixed(3)}x)`;
  return [
    `\n${set}: first key "${key}" ${when === 'drawn' ? 'once the popup is drawn' : 'as the popup opens'}`,
    row('to the list', 'listed'),
    row('to the frame', 'painted'),
  ];
}

const browser = await launchBrowser();
const report = [`Chromium ${browser.version()}, ${count} names, ${runs} paired runs, medians`];
console.log(report[0]);
try {
  for (const set of sets) {
    const root = ensureTree(set);
    const urls = {
      reference: writePage(engines.reference, root, 'reference.html'),
      candidate: writePage(engines.candidate, root, 'candidate.html'),
    };
    for (const when of ['at once', 'drawn']) {
      for (const line of await measure(browser, set, urls, when)) {
        report.push(line);
        console.log(line);
      }
    }
  }
} finally {
  await browser.close();
}
fs.mkdirSync(path.join(repoRoot, 'artefacts'), { recursive: true });
fs.writeFileSync(path.join(repoRoot, 'artefacts', 'bench-search.txt'), report.join('\n') + '\n');
