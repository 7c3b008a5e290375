// Videos among the pictures: a cell with a frame and the length in the
// grid (the browser's frame, or a poster copy beside the page), a player in
// the viewer that stops when the reader moves on or closes, a file this
// browser cannot play offered as a link, and a slideshow that waits for a
// video's end. The videos are made here with ffmpeg from its test sources.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { before, test } from 'node:test';
import {
  artefactsDir,
  makeTempDir,
  phone,
  repoRoot,
  runEngine,
  samplePng,
  useBrowser,
  withGallery,
} from './harness.mjs';

const getBrowser = useBrowser();
const axeSource = fs.readFileSync(path.join(repoRoot, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');

// name, ffmpeg source, encoder arguments, seconds.
const videos = [
  ['b clip.mp4', 'testsrc=size=320x240:rate=25', ['-c:v', 'libx264', '-pix_fmt', 'yuv420p'], 3],
  ['c wave.webm', 'testsrc2=size=320x240:rate=25', ['-c:v', 'libvpx-vp9', '-b:v', '200k'], 2],
  // HEVC, which Chromium on Linux does not decode in software.
  ['d phone.mov', 'smptebars=size=320x240:rate=25', ['-c:v', 'libx265', '-tag:v', 'hvc1', '-pix_fmt', 'yuv420p'], 2],
];
const pictures = ['a.png', 'e.png'];
const extensions = ['-e', 'png,mp4,webm,mov'];
let videoDir;

function ffmpeg(args) {
  const made = spawnSync('ffmpeg', ['-v', 'error', '-y', ...args], { encoding: 'utf8' });
  assert.equal(made.status, 0, 'ffmpeg: ' + made.stderr);
}

before(() => {
  videoDir = makeTempDir('vtn-videos-');
  for (const [name, source, codec, seconds] of videos) {
    ffmpeg(['-f', 'lavfi', '-i', `${source}:duration=${seconds}`, ...codec, path.join(videoDir, name)]);
  }
  fs.mkdirSync(artefactsDir, { recursive: true });
});

// A folder of the two pictures and the three videos, and its page.
function buildVideoGallery(args) {
  const srcDir = path.join(makeTempDir(), 'clips');
  fs.mkdirSync(srcDir);
  pictures.forEach((name, k) => fs.writeFileSync(path.join(srcDir, name), samplePng(k, 320, 240)));
  for (const [name] of videos) fs.copyFileSync(path.join(videoDir, name), path.join(srcDir, name));
  return { srcDir, ...runEngine(srcDir, [...extensions, ...args]) };
}

// What a run with copies gives the page: a poster beside it for each video
// and the length read from the file. The poster stage is not this suite's,
// so the posters are made with ffmpeg and the records written as the page
// writer writes them (its unit test holds the writer to this form).
const posterLengths = { 'b clip.mp4': 3725, 'c wave.webm': 62, 'd phone.mov': -1 };
function addPosters(gallery) {
  const copies = path.join(gallery.srcDir, 'index_files');
  fs.mkdirSync(copies);
  let page = fs.readFileSync(gallery.pagePath, 'utf8');
  videos.forEach(([name], k) => {
    const poster = `p${k}.jpg`;
    ffmpeg(['-i', path.join(gallery.srcDir, name), '-frames:v', '1', '-vf', 'crop=240:240,scale=200:200', path.join(copies, poster)]);
    const address = name;  // these names need no encoding
    const length = posterLengths[name];
    const paged = `manifest.push({s:'${address}',a:`;
    if (page.includes(paged)) {
      page = page.replace(paged, `manifest.push({s:'${address}',g:'index_files/${poster}',a:`);
      page = page.replace(new RegExp(`(g:'index_files/${poster}'[^\\n]*),v:-1\\}\\);`), `$1,v:${length}});`);
    } else {
      const cell = `<span class='thumb thumb-video' src='${address}'`;
      assert.ok(page.includes(cell), name);
      page = page.replace(new RegExp(`(${cell}[^\\n]*)' tabindex='0'`),
        `$1' data-poster='index_files/${poster}'${length >= 0 ? ` data-length='${length}'` : ''} tabindex='0'`);
    }
  });
  fs.writeFileSync(gallery.pagePath, page);
  return gallery;
}

// Whether this browser decodes HEVC; where it does, the cannot-play cases
// have nothing to show.
const decodesHevc = (page) =>
  page.evaluate(() => document.createElement('video').canPlayType('video/mp4; codecs="hvc1.1.6.L93.B0"') !== '');

const readCells = (page) =>
  page.evaluate(() =>
    Array.from(document.querySelectorAll('.gallery .thumb'))
      .filter((el) => getComputedStyle(el).display !== 'none')
      .map((el) => {
        const box = el.getBoundingClientRect();
        const frame = el.querySelector('.thumb-frame');
        const label = el.querySelector('.thumb-length');
        const labelBox = label ? label.getBoundingClientRect() : null;
        return {
          tag: el.tagName,
          index: el.getAttribute('data-index'),
          name: el.tagName === 'IMG' ? el.alt : el.getAttribute('aria-label'),
          role: el.getAttribute('role'),
          tabIndex: el.tabIndex,
          box: [Math.round(box.width), Math.round(box.height), Math.round(box.top)],
          length: label ? label.textContent : null,
          labelInside: !labelBox || (labelBox.left >= box.left && labelBox.right <= box.right && labelBox.bottom <= box.bottom),
          drawn: el.tagName === 'IMG'
            ? el.complete && el.naturalWidth > 0
            : !!frame && (frame.tagName === 'VIDEO' ? frame.readyState >= 2 && frame.videoWidth > 0 : frame.complete && frame.naturalWidth > 0),
          frame: frame ? frame.tagName : null,
          none: el.classList.contains('thumb-video-none'),
        };
      }),
  );

// Every video cell has drawn its frame or given up on it.
const cellsSettled = (page) =>
  page.waitForFunction(() =>
    Array.from(document.querySelectorAll('.gallery .thumb'))
      .filter((el) => getComputedStyle(el).display !== 'none')
      .every((el) => {
        if (el.tagName === 'IMG') return el.complete && el.naturalWidth > 0;
        if (el.classList.contains('thumb-video-none')) return true;
        const frame = el.querySelector('.thumb-frame');
        if (!frame) return false;
        return frame.tagName === 'VIDEO' ? frame.readyState >= 2 && frame.videoWidth > 0 : frame.complete && frame.naturalWidth > 0;
      }));

const layouts = [
  ['paged', ['-p', '10']],
  ['unpaged', ['-p', '0']],
];

for (const [layout, args] of layouts) {
  for (const copies of [false, true]) {
    test(`${layout}, ${copies ? 'with posters' : 'browser frames'}: each video cell shows a frame and its length in a picture's box`, async () => {
      const built = buildVideoGallery(args);
      const gallery = copies ? addPosters(built) : built;
      await withGallery(getBrowser(), gallery, async ({ page, requests }) => {
        const hevc = await decodesHevc(page);
        await cellsSettled(page);
        const cells = await readCells(page);
        const picture = cells[0];
        assert.equal(picture.tag, 'IMG');
        assert.ok(picture.drawn);
        const expected = [
          // name, length without posters, with posters (from the records)
          ['b clip', '0:03', '1:02:05'],
          ['c wave', '0:02', '1:02'],
          ['d phone', '', ''],
        ];
        expected.forEach(([name, browserLength, recordLength], k) => {
          const cell = cells[k + 1];
          assert.equal(cell.tag, 'SPAN', name);
          assert.equal(cell.name, name);
          assert.equal(cell.index, String(k + 1));
          assert.equal(cell.role, 'button');
          assert.equal(cell.tabIndex, 0);
          assert.deepEqual(cell.box, picture.box, `${name}: the box of a picture's cell`);
          assert.ok(cell.labelInside, name);
          if (copies) {
            assert.equal(cell.frame, 'IMG', name);
            assert.ok(cell.drawn, `${name}: the poster is shown`);
            assert.equal(cell.length, recordLength, name);
          } else if (name === 'd phone' && !hevc) {
            assert.ok(cell.none, 'an undecodable video keeps a plain cell with the play mark');
            assert.equal(cell.frame, null);
          } else {
            assert.equal(cell.frame, 'VIDEO', name);
            assert.ok(cell.drawn, `${name}: the browser drew a frame`);
            assert.equal(cell.length, browserLength, name);
          }
        });
        assert.equal(cells[4].tag, 'IMG');
        const videoRequests = requests.filter((url) => /\.(mp4|webm|mov)$/.test(url));
        if (copies) assert.deepEqual(videoRequests, [], 'posters alone serve the grid');
        // A click on a video cell opens it, by keys as by the pointer.
        await page.focus('.gallery .thumb[data-index="2"]');
        await page.keyboard.press('Enter');
        await page.waitForSelector('.mfp-content .vtn-player');
        assert.equal(await page.textContent('.mfp-counter'), '3 / 5');
        assert.equal(await page.textContent('.mfp-title'), 'c wave');
      });
    });
  }
}

test('paging swaps cells between pictures and videos, and hides the slots left over', async () => {
  const gallery = buildVideoGallery(['-p', '2']);
  await withGallery(getBrowser(), gallery, async ({ page }) => {
    const kinds = async () =>
      page.evaluate(() =>
        Array.from(document.querySelectorAll('#gallery-container .thumb-slot')).map((el) =>
          `${el.getAttribute('data-slot')}:${el.tagName === 'IMG' ? 'picture' : 'video'}:${el.getAttribute('data-index')}:${el.style.display === 'none' ? 'hidden' : 'shown'}`));
    const steps = [
      [1, ['0:picture:0:shown', '1:video:1:shown']],
      [2, ['0:video:2:shown', '1:video:3:shown']],
      [3, ['0:picture:4:shown', '1:video::hidden']],
      [1, ['0:picture:0:shown', '1:video:1:shown']],
    ];
    for (const [pageNumber, expected] of steps) {
      await page.evaluate((p) => showPage(p), pageNumber);
      await cellsSettled(page);
      assert.deepEqual(await kinds(), expected, `page ${pageNumber}`);
    }
    // A picture slot that was a video's holds no source of a video.
    const pictureSources = await page.evaluate(() =>
      Array.from(document.querySelectorAll('img.thumb-slot')).map((img) => img.getAttribute('src')));
    assert.ok(pictureSources.every((src) => src === null || src.endsWith('.png')), pictureSources.join());
    await page.click('.thumb-slot[data-index="1"]');
    await page.waitForSelector('.mfp-content .vtn-player');
    assert.equal(await page.textContent('.mfp-counter'), '2 / 5');
  });
});

// The open viewer's player, as a handle kept across moves.
const player = (page) => page.evaluateHandle(() => document.querySelector('.mfp-content .vtn-player'));
const playerStopped = (handle) => handle.evaluate((v) => v.paused && !v.getAttribute('src'));
const counter = (page) => page.evaluate(() => document.querySelector('.mfp-counter')?.textContent ?? null);

async function swipeLeft(page) {
  const cdp = await page.context().newCDPSession(page);
  const point = (x) => [{ x, y: 300, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(300) });
  for (let step = 1; step <= 4; step++) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(300 - 40 * step) });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

for (const [how, options, leave, after] of [
  ['the right arrow', {}, (page) => page.keyboard.press('ArrowRight'), '3 / 5'],
  ['the left arrow', {}, (page) => page.keyboard.press('ArrowLeft'), '1 / 5'],
  ['the next button', {}, (page) => page.click('.mfp-arrow-right'), '3 / 5'],
  ['a swipe', phone, swipeLeft, '3 / 5'],
  // As a reader does who clicked the player to start it.
  ['the right arrow from the focused player', {}, async (page) => {
    await page.focus('.mfp-content .vtn-player');
    await page.waitForFunction(() => document.activeElement?.classList.contains('vtn-player'));
    await page.keyboard.press('ArrowRight');
  }, '3 / 5'],
  ['Escape', {}, (page) => page.keyboard.press('Escape'), null],
]) {
  test(`a playing video in the viewer stops on ${how}`, async () => {
    const gallery = buildVideoGallery(['-p', '10']);
    await withGallery(getBrowser(), gallery, options, async ({ page }) => {
      await page.click('.gallery .thumb[data-index="1"]');
      await page.waitForFunction(() => document.querySelector('.mfp-content .vtn-player')?.readyState >= 1 && !navBusy);
      // The opening ends with the slideshow button, which gives the
      // lightbox the focus.
      await page.waitForSelector('.mfp-btn-slideshow');
      const shown = await page.evaluate(() => {
        const v = document.querySelector('.mfp-content .vtn-player');
        const box = v.getBoundingClientRect();
        return {
          controls: v.controls,
          counter: document.querySelector('.mfp-counter').textContent,
          caption: document.querySelector('.mfp-title').textContent,
          inView: box.width > 0 && box.top >= 0 && box.bottom <= innerHeight && box.right <= innerWidth,
          focusInViewer: document.querySelector('.mfp-wrap').contains(document.activeElement),
        };
      });
      assert.deepEqual(shown, { controls: true, counter: '2 / 5', caption: 'b clip', inView: true, focusInViewer: true });
      const playing = await player(page);
      await playing.evaluate((v) => v.play());
      await page.waitForFunction((v) => v.currentTime > 0, playing);
      await leave(page);
      await page.waitForFunction((v) => v.paused && !v.getAttribute('src'), playing);
      assert.ok(await playerStopped(playing));
      assert.equal(await counter(page), after);
      const open = await page.evaluate(() => $.magnificPopup.instance.isOpen);
      assert.equal(open, after !== null);
      if (after !== null) {
        const focusInViewer = await page.evaluate(() => document.querySelector('.mfp-wrap').contains(document.activeElement));
        assert.ok(focusInViewer, 'the focus stays in the viewer');
      }
    });
  });
}

test('Space on the player plays and pauses it; Space elsewhere in the viewer runs the slideshow', async () => {
  const gallery = buildVideoGallery(['-p', '10']);
  await withGallery(getBrowser(), gallery, async ({ page }) => {
    await page.click('.gallery .thumb[data-index="1"]');
    await page.waitForFunction(() => document.querySelector('.mfp-content .vtn-player')?.readyState >= 1);
    // The viewer's opening ends with its slideshow button, which gives the
    // lightbox the focus: only then is the player focused.
    await page.waitForSelector('.mfp-btn-slideshow');
    await page.waitForFunction(() => document.activeElement?.classList.contains('mfp-wrap'));
    const state = () => page.evaluate(() => ({ show: slideshowRunning, paused: document.querySelector('.mfp-content .vtn-player').paused }));
    await page.focus('.mfp-content .vtn-player');
    await page.waitForFunction(() => document.activeElement?.classList.contains('vtn-player'));
    const steps = [
      [{ show: false, paused: false }, 'Space on the player plays it'],
      [{ show: false, paused: true }, 'and pauses it'],
    ];
    for (const [expected, what] of steps) {
      await page.keyboard.press('Space');
      await page.waitForFunction((p) => document.querySelector('.mfp-content .vtn-player').paused === p, expected.paused);
      assert.deepEqual(await state(), expected, what);
    }
    assert.equal(await page.evaluate(() => window.scrollY), 0, 'Space did not scroll the page');
    await page.focus('.mfp-wrap');
    await page.keyboard.press('Space');
    // The show starts on the video by playing it.
    await page.waitForFunction(() => slideshowRunning && !document.querySelector('.mfp-content .vtn-player').paused);
    await page.keyboard.press('Space');
    assert.equal(await page.evaluate(() => slideshowRunning), false);
  });
});

for (const copies of [false, true]) {
  test(`a video this browser cannot play offers ${copies ? 'its poster and ' : ''}a link to the file`, async (t) => {
    const built = buildVideoGallery(['-p', '10']);
    const gallery = copies ? addPosters(built) : built;
    await withGallery(getBrowser(), gallery, async ({ page }) => {
      if (await decodesHevc(page)) {
        t.skip('this browser decodes HEVC');
        return;
      }
      await page.click('.gallery .thumb[data-index="3"]');
      await page.waitForSelector('.mfp-content .vtn-video-none');
      const shown = await page.evaluate(() => {
        const panel = document.querySelector('.mfp-content .vtn-video-none');
        const link = panel.querySelector('a');
        const poster = panel.querySelector('img');
        return {
          player: !!document.querySelector('.mfp-content .vtn-player'),
          text: panel.querySelector('p').textContent,
          href: link.href,
          target: link.target,
          poster: poster ? poster.complete && poster.naturalWidth > 0 : null,
          caption: document.querySelector('.mfp-title').textContent,
          counter: document.querySelector('.mfp-counter').textContent,
          busy: navBusy,
        };
      });
      assert.deepEqual(shown, {
        player: false,
        text: 'This browser cannot play this video.',
        href: new URL('d%20phone.mov', gallery.pageUrl).href,
        target: '_blank',
        poster: copies ? true : null,
        caption: 'd phone',
        counter: '4 / 5',
        busy: false,
      });
      // The viewer goes on as with a picture.
      await page.keyboard.press('ArrowRight');
      await page.waitForFunction(() => document.querySelector('.mfp-counter').textContent === '5 / 5');
    });
  });
}

// The show's step is cut to a tenth, so that each video outlasts it.
const quickShow = {
  beforeLoad: (page) =>
    page.addInitScript(() => {
      const setIntervalOf = window.setInterval;
      window.setInterval = (fn, ms, ...rest) => setIntervalOf(fn, ms === 5000 ? 500 : ms, ...rest);
    }),
};

for (const [layout, args] of layouts) {
  test(`${layout}: the slideshow plays each video to its end and passes one it cannot play after its step`, async () => {
    const gallery = buildVideoGallery(args);
    await withGallery(getBrowser(), gallery, quickShow, async ({ page }) => {
      const hevc = await decodesHevc(page);
      await page.click('.gallery .thumb[data-index="0"]');
      await page.waitForFunction(() => !navBusy && document.querySelector('.mfp-counter'));
      // Each change of the counter, with the time it came and whether the
      // video that was shown had ended by then.
      await page.evaluate(() => {
        window.__shown = [];
        let last = '';
        const start = performance.now();
        setInterval(() => {
          const now = document.querySelector('.mfp-counter')?.textContent;
          if (now && now !== last) {
            last = now;
            window.__shown.push([now, Math.round(performance.now() - start)]);
          }
        }, 20);
      });
      await page.click('.mfp-btn-slideshow');
      await page.waitForFunction(() => window.__shown.some(([c]) => c === '5 / 5'), null, { timeout: 30000 });
      const shown = await page.evaluate(() => window.__shown);
      const at = Object.fromEntries(shown.map(([c, ms]) => [c, ms]));
      assert.deepEqual(shown.map(([c]) => c), ['1 / 5', '2 / 5', '3 / 5', '4 / 5', '5 / 5']);
      // 'b clip' lasts 3 s and 'c wave' 2 s against a step of half a second.
      assert.ok(at['3 / 5'] - at['2 / 5'] >= 2800, `held for b clip: ${JSON.stringify(shown)}`);
      assert.ok(at['4 / 5'] - at['3 / 5'] >= 1800, `held for c wave: ${JSON.stringify(shown)}`);
      if (!hevc) {
        assert.ok(at['5 / 5'] - at['4 / 5'] < 2000, `d phone passed after the step: ${JSON.stringify(shown)}`);
      }
      assert.equal(await page.evaluate(() => slideshowRunning), true);
      await page.keyboard.press('Escape');
      assert.deepEqual(await page.evaluate(() => [slideshowRunning, slideshowTimer]), [false, 0]);
    });
  });
}

test('the viewer on a video has no serious accessibility fault', async () => {
  const gallery = buildVideoGallery(['-p', '10']);
  for (const options of [{ viewport: { width: 1366, height: 768 } }, phone]) {
    await withGallery(getBrowser(), gallery, options, async ({ page }) => {
      for (const index of [1, 3]) {
        await page.click(`.gallery .thumb[data-index="${index}"]`);
        await page.waitForFunction(() => !navBusy && document.querySelector('.mfp-content .mfp-figure'));
        await page.waitForTimeout(150);  // the play button comes a moment later
        if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ content: axeSource });
        const faults = await page.evaluate(async () => {
          const result = await window.axe.run(document.querySelector('.mfp-wrap'), { resultTypes: ['violations'] });
          return result.violations
            .filter((v) => v.impact === 'serious' || v.impact === 'critical')
            .flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(' ')}`));
        });
        assert.deepEqual(faults, [], `item ${index}`);
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => !$.magnificPopup.instance.isOpen);
      }
    });
  }
});

// Pictures to look at, and the layout on a narrow phone in either theme.
for (const theme of ['light', 'dark']) {
  test(`${theme} theme: cells at 320, 390 and 1366 px, and the viewer`, async () => {
    const gallery = addPosters(buildVideoGallery(['-p', '10', '--theme', theme]));
    const plain = buildVideoGallery(['-p', '0', '--theme', theme]);
    const sizes = [
      ['320', { viewport: { width: 320, height: 640 }, device: { isMobile: true, hasTouch: true } }],
      ['390x3', { viewport: { width: 390, height: 844 }, device: { isMobile: true, hasTouch: true, deviceScaleFactor: 3 } }],
      ['1366', { viewport: { width: 1366, height: 768 } }],
    ];
    for (const [which, g] of [['posters', gallery], ['frames', plain]]) {
      for (const [size, options] of sizes) {
        await withGallery(getBrowser(), g, { ...options, colorScheme: theme }, async ({ page }) => {
          await cellsSettled(page);
          const cells = await readCells(page);
          const sameBox = cells.every((c) => c.box[0] === cells[0].box[0] && c.box[1] === cells[0].box[1]);
          assert.ok(sameBox, JSON.stringify(cells.map((c) => c.box)));
          assert.ok(cells.every((c) => c.labelInside));
          const width = await page.evaluate(() => document.documentElement.scrollWidth);
          assert.ok(width <= options.viewport.width, `no sideways scroll at ${size}: ${width}`);
          await page.screenshot({ path: path.join(artefactsDir, `page-videos-${theme}-${which}-${size}-grid.png`) });
          await page.click('.gallery .thumb[data-index="1"]');
          await page.waitForFunction(() => document.querySelector('.mfp-content .vtn-player')?.readyState >= 2);
          await page.waitForTimeout(150);
          await page.screenshot({ path: path.join(artefactsDir, `page-videos-${theme}-${which}-${size}-viewer.png`) });
        });
      }
    }
  });
}

// Files an unlucky user may have among the videos: empty, a picture or a
// text under a video's name, a cut-off file, and names that mean something
// in an address. Each cell still shows a frame or the plain mark, and each
// opens in the viewer as a player or as the link to the file.
test('hostile videos: a plain cell and a link instead of a broken box, names kept to their file', async () => {
  const srcDir = path.join(makeTempDir(), 'odd');
  fs.mkdirSync(srcDir);
  const real = fs.readFileSync(path.join(videoDir, 'c wave.webm'));
  const files = [
    // name, bytes, whether the browser can play it
    ['empty.mp4', Buffer.alloc(0), false],
    ['picture.mov', samplePng(3, 64, 48), false],
    ['notes.m4v', Buffer.from('not a video\r\n'), false],
    ['cut.webm', real.subarray(0, 200), false],
    ["it's #1 100%.webm", real, true],
    ['javascript:alert(1).webm', real, true],
  ];
  for (const [name, bytes] of files) fs.writeFileSync(path.join(srcDir, name), bytes);
  const gallery = { srcDir, ...runEngine(srcDir, ['-e', 'mp4,mov,m4v,webm', '-p', '10']) };
  await withGallery(getBrowser(), gallery, async ({ page }) => {
    await cellsSettled(page);
    const byName = Object.fromEntries((await readCells(page)).map((c) => [c.name, c]));
    const manifestNames = await page.evaluate(() => manifest.map((m) => [m.a, m.i]));
    for (const [name, , plays] of files) {
      const shown = name.slice(0, name.lastIndexOf('.'));
      const cell = byName[shown];
      assert.ok(cell, shown);
      assert.equal(cell.none, !plays, `${name}: ${plays ? 'a frame' : 'the plain mark'}`);
      if (plays) assert.ok(cell.drawn, name);
      const index = manifestNames.find(([a]) => a === shown)[1];
      await page.click(`.gallery .thumb[data-index="${index}"]`);
      await page.waitForFunction(() =>
        document.querySelector('.mfp-content .vtn-video-none') || document.querySelector('.mfp-content .vtn-player')?.readyState >= 2);
      const viewer = await page.evaluate(() => ({
        player: !!document.querySelector('.mfp-content .vtn-player'),
        href: document.querySelector('.mfp-content .vtn-video-none a')?.href ?? null,
        caption: document.querySelector('.mfp-title').textContent,
        busy: navBusy,
      }));
      assert.equal(viewer.caption, shown);
      assert.equal(viewer.player, plays, name);
      assert.equal(viewer.busy, false);
      if (!plays) {
        const link = new URL(viewer.href);
        assert.equal(link.protocol, 'file:', name);
        assert.equal(decodeURIComponent(link.pathname), path.join(srcDir, name), name);
      }
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !$.magnificPopup.instance.isOpen);
    }
  });
});

test('a search result and the address lead to a video as to a picture', async () => {
  const gallery = buildVideoGallery(['-p', '2']);
  await withGallery(getBrowser(), gallery, async ({ page }) => {
    await page.click('.search-btn');
    await page.fill('#search-input', 'wave');
    await page.click('#search-results li');
    await page.waitForFunction(() => document.querySelector('.mfp-content .vtn-player')?.readyState >= 1);
    assert.equal(await page.textContent('.mfp-title'), 'c wave');
    assert.equal(await page.evaluate(() => document.querySelector('.mfp-counter').textContent), '');
    await page.keyboard.press('Escape');
    await page.click('.search-close');
    await page.click('.gallery .thumb[data-index="1"]');
    await page.waitForFunction(() => document.querySelector('.mfp-content .vtn-player')?.readyState >= 1);
    const address = await page.evaluate(() => location.hash);
    await page.reload();
    await page.waitForFunction(() => document.querySelector('.mfp-content .vtn-player')?.readyState >= 1);
    assert.equal(await page.textContent('.mfp-title'), 'b clip', address);
    assert.equal(await page.textContent('.mfp-counter'), '2 / 5');
  });
});
