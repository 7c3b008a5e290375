// A folder of 1,000 photos with 100 phone-sized videos among them against
// the same page without the videos (`-e jpg`), in headless Chromium at
// 1920x1080: the time until every cell in view is painted (a picture
// decoded, a video's frame drawn or its poster decoded), the bytes the page
// read to get there (file bytes received, per the DevTools protocol, so a
// video counts only what was read of it), the renderer's peak memory.
// The videos alone are measured too (a hundred of them in view at 100 a
// page). Each form with and without --thumbnails, and at 10, 100 and all a page.
// The files are made at bench time with ffmpeg (one photo sequence, one
// 1080p H.264 video copied), under --dir; the pages go to --dir/pages.
//
//   VISTRANE_ENGINE=build/linux/engine/vistrane node bench/page/videos.mjs
//
// Options: --dir /tmp/vistrane-video-bench  --runs 3  --per-page 10,100,0
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser } from '../../tests/page/harness.mjs';
import { rendererPeak } from './renderer_memory.mjs';

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 && process.argv[at + 1] ? process.argv[at + 1] : fallback;
}
const dir = path.resolve(option('--dir', '/tmp/vistrane-video-bench'));
const runs = Number(option('--runs', '3'));
const perPages = option('--per-page', '10,100,0').split(',');
const engine = path.resolve(option('--engine', process.env.VISTRANE_ENGINE || ''));
if (!fs.existsSync(engine)) {
  console.error('set VISTRANE_ENGINE to the built engine');
  process.exit(2);
}

const photoCount = 1000;
const videoEvery = 10; // a video after every ten photos: 100 of them
function ffmpeg(args) {
  const made = spawnSync('ffmpeg', ['-v', 'error', '-y', ...args]);
  if (made.status !== 0) throw new Error('ffmpeg: ' + made.stderr);
}
function makeTree() {
  const done = path.join(dir, '.made');
  if (fs.existsSync(done)) return;
  fs.rmSync(dir, { recursive: true, force: true });
  const frames = path.join(dir, 'frames');
  fs.mkdirSync(frames, { recursive: true });
  ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=2048x1536:rate=25', '-frames:v', String(photoCount), '-q:v', '3', path.join(frames, 'f%04d.jpg')]);
  const video = path.join(frames, 'clip.mp4');
  ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=1920x1080:rate=30:duration=12', '-f', 'lavfi', '-i', 'sine=duration=12',
    '-c:v', 'libx264', '-preset', 'veryfast', '-b:v', '8M', '-pix_fmt', 'yuv420p', '-c:a', 'aac', video]);
  const tree = path.join(dir, 'tree');
  fs.mkdirSync(tree);
  // Names in the order the page lists them: a video after every ten photos.
  for (let k = 0; k < photoCount; k++) {
    const at = String(k + Math.floor(k / videoEvery)).padStart(5, '0');
    fs.renameSync(path.join(frames, `f${String(k + 1).padStart(4, '0')}.jpg`), path.join(tree, `m${at}.jpg`));
    if (k % videoEvery === videoEvery - 1) {
      fs.copyFileSync(video, path.join(tree, `m${String(k + Math.floor(k / videoEvery) + 1).padStart(5, '0')}.mp4`));
    }
  }
  fs.rmSync(frames, { recursive: true });
  fs.writeFileSync(done, '');
}

// The pages lie beside the tree, not in it: one page's copies would be
// pictures of the next page's scan.
function writePage(name, args) {
  const pages = path.join(dir, 'pages');
  fs.mkdirSync(pages, { recursive: true });
  const result = spawnSync(engine, ['-q', '-s', path.join(dir, 'tree'), '-o', path.join(pages, name), ...args], { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`engine: ${result.status} ${result.stderr}`);
  return pathToFileURL(path.join(pages, name)).href;
}

// Every cell in the viewport shows its picture, frame or poster (a video
// this browser cannot draw counts once it has given up).
const allVisiblePainted = () => {
  const cells = Array.from(document.querySelectorAll('.gallery .thumb')).filter((el) => {
    if (getComputedStyle(el).display === 'none') return false;
    const box = el.getBoundingClientRect();
    return box.bottom > 0 && box.top < innerHeight;
  });
  return cells.length > 0 && cells.every((el) => {
    if (el.tagName === 'IMG') return el.complete && el.naturalWidth > 0;
    if (el.classList.contains('thumb-video-none')) return true;
    const frame = el.querySelector('.thumb-frame');
    if (!frame) return false;
    return frame.tagName === 'VIDEO' ? frame.readyState >= 2 : frame.complete && frame.naturalWidth > 0;
  });
};

async function measure(url) {
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  const urls = new Map();
  const received = new Map();
  cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, e.request.url));
  cdp.on('Network.dataReceived', (e) => {
    const address = urls.get(e.requestId);
    if (address) received.set(address, (received.get(address) || 0) + e.dataLength);
  });
  const started = Date.now();
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(allVisiblePainted, null, { timeout: 120000, polling: 'raf' });
  const painted = Date.now() - started;
  const of = (test) => [...received].filter(([address]) => test(address));
  const videos = of((a) => a.endsWith('.mp4'));
  const pictures = of((a) => a.endsWith('.jpg'));
  const sum = (list) => list.reduce((total, [, bytes]) => total + bytes, 0);
  const cellsInView = await page.evaluate(() =>
    Array.from(document.querySelectorAll('.gallery .thumb')).filter((el) => {
      const box = el.getBoundingClientRect();
      return getComputedStyle(el).display !== 'none' && box.bottom > 0 && box.top < innerHeight;
    }).length);
  const peak = rendererPeak();
  await browser.close();
  return { painted, cellsInView, pictureFiles: pictures.length, pictureBytes: sum(pictures), videoFiles: videos.length, videoBytes: sum(videos), peak };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

makeTree();
console.log(`${photoCount} photos and ${photoCount / videoEvery} videos (1080p H.264, 12 s) in ${dir}/tree; medians of ${runs} rounds, the forms interleaved`);
for (const thumbnails of [false, true]) {
  for (const perPage of perPages) {
    const copies = thumbnails ? ['--thumbnails'] : [];
    const photos = writePage('photos.html', ['-e', 'jpg', '-p', perPage, ...copies]);
    const mixed = writePage('mixed.html', ['-e', 'jpg,mp4', '-p', perPage, ...copies]);
    // The videos alone: what a hundred of them in view cost.
    const only = writePage('videos.html', ['-e', 'mp4', '-p', perPage, ...copies]);
    const pages = { photos, mixed, videos: only };
    const results = { photos: [], mixed: [], videos: [] };
    for (let r = 0; r < runs; r++) {
      // Each round in the other order than the one before.
      for (const form of r % 2 ? ['mixed', 'photos'] : ['photos', 'mixed']) {
        results[form].push(await measure(pages[form]));
      }
      results.videos.push(await measure(pages.videos));
    }
    const m = (form, key) => median(results[form].map((x) => x[key]));
    for (const form of ['photos', 'mixed', 'videos']) {
      console.log(
        `${thumbnails ? '--thumbnails ' : ''}-p ${perPage.padEnd(3)} ${form.padEnd(6)}: painted ${m(form, 'painted')} ms, ` +
          `${m(form, 'cellsInView')} cells in view, pictures ${m(form, 'pictureFiles')} files / ${(m(form, 'pictureBytes') / 1e6).toFixed(2)} MB, ` +
          `videos ${m(form, 'videoFiles')} files / ${(m(form, 'videoBytes') / 1e6).toFixed(2)} MB, renderer peak ${(m(form, 'peak') / 1048576).toFixed(0)} MiB`,
      );
    }
    const ratio = (key) => (m('mixed', key) / m('photos', key)).toFixed(2);
    const bytes = (form) => m(form, 'pictureBytes') + m(form, 'videoBytes');
    console.log(`  mixed / photos: painted ${ratio('painted')}x, bytes ${(bytes('mixed') / bytes('photos')).toFixed(2)}x, renderer peak ${ratio('peak')}x`);
  }
}
