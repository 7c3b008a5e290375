// Search and viewer over 100,000 names: the result list draws only the rows
// in view, yet every match stays reachable by scrolling and by keyboard,
// and the viewer opened from a result moves among the matches only.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import {
  closeViewer,
  makeTempDir,
  runEngine,
  samplePng,
  useBrowser,
  waitForViewerImage,
  withGallery,
} from './harness.mjs';

const count = 100000;
// Image k is IMG_<k, six digits>.png in folder f<k / 1000>: "img_" matches
// every name, "img_0999" a hundred.
const relativeOf = (k) => `f${String(Math.floor(k / 1000)).padStart(3, '0')}/IMG_${String(k).padStart(6, '0')}.png`;
const wide = 'img_';
const narrow = 'img_0999';

const getBrowser = useBrowser();

const popupShown = (page) =>
  page.evaluate(() => document.getElementById('search-popup').classList.contains('active'));

// The rows drawn now: [position among the matches, name] in list order.
const drawnRows = (page) =>
  page.$$eval('#search-results li[data-index]', (lis) =>
    lis.map((li) => [Number(li.getAttribute('aria-posinset')), li.textContent]));

const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return el.id || `${el.getAttribute('aria-posinset')}:${el.textContent}`;
  });

async function search(page, text) {
  if (!(await popupShown(page))) await page.click('.search-btn');
  await page.fill('#search-input', text);
}

// Scrolls the popup to its end with the mouse wheel, the way a reader
// would, and waits until the rows there are drawn.
async function wheelToEnd(page) {
  const box = await page.locator('.search-container').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  for (let k = 0; k < 200; k++) {
    const atEnd = await page.evaluate(() => {
      const c = document.querySelector('.search-container');
      return c.scrollTop + c.clientHeight >= c.scrollHeight - 1;
    });
    if (atEnd) break;
    await page.mouse.wheel(0, 1e6);
  }
  await page.waitForFunction((n) => {
    const last = document.querySelector('#search-results li:last-child');
    return last && last.getAttribute('aria-posinset') === String(n);
  }, count);
}

describe('search over 100,000 names', () => {
  let gallery;
  // Display names in list order (the scan order), and the subset "narrow"
  // finds, in the same order.
  let names;
  let few;
  before(() => {
    const srcDir = path.join(makeTempDir(), 'many');
    for (let k = 0; k < count; k++) {
      const file = path.join(srcDir, ...relativeOf(k).split('/'));
      if (k % 1000 === 0) fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, '');
    }
    gallery = { srcDir, ...runEngine(srcDir, ['-p', '10']) };
    const page = fs.readFileSync(gallery.pagePath, 'utf8');
    const paths = Array.from(page.matchAll(/^manifest\.push\(\{s:'([^']*)',a:'([^']*)'/gm), (m) => [m[1], m[2]]);
    assert.equal(paths.length, count);
    names = paths.map(([, a]) => a);
    few = names.filter((a) => a.toLowerCase().includes(narrow));
    assert.equal(few.length, 100);
    // The engine reads no image, so only the ones the tests open become
    // real pictures, after the page is written.
    const opened = new Set([...names.slice(0, 10), names[count - 1], ...few.slice(0, 4)]);
    paths.forEach(([s, a], k) => {
      if (opened.has(a)) fs.writeFileSync(path.join(srcDir, ...s.split('/')), samplePng(k, 64, 48));
    });
  });

  test('a query matching every name lets the reader scroll to the last match, open it and come back', async () => {
    await withGallery(getBrowser(), gallery, async ({ page }) => {
      await search(page, wide);
      const rows = await drawnRows(page);
      assert.deepEqual(rows[0], [1, names[0]]);
      assert.ok(rows.length < 100, `only the rows near the view are drawn, got ${rows.length}`);
      const filled = await page.evaluate(() => {
        const view = document.querySelector('.search-container').getBoundingClientRect();
        const last = document.querySelector('#search-results li:last-child').getBoundingClientRect();
        return last.bottom >= view.bottom;
      });
      assert.ok(filled, 'the drawn rows reach the bottom of the popup');
      assert.equal(await page.getAttribute('#search-results li', 'aria-setsize'), String(count));
      // The scroll range stands for every match, so the wheel reaches the end.
      await wheelToEnd(page);
      const atEnd = await drawnRows(page);
      assert.deepEqual(atEnd.at(-1), [count, names[count - 1]]);
      const last = page.locator('#search-results li:last-child');
      const lastBox = await last.boundingBox();
      const viewBox = await page.locator('.search-container').boundingBox();
      assert.ok(lastBox.y + lastBox.height <= viewBox.y + viewBox.height + 1, 'the last match is in view');
      await last.click();
      const viewer = await waitForViewerImage(page);
      assert.equal(viewer.counter, `${count} / ${count}`);
      assert.equal(viewer.caption, names[count - 1]);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.getElementById('search-popup').classList.contains('active'));
      assert.equal(await page.inputValue('#search-input'), wide);
      // The focus comes back a moment after the popup, once the lightbox
      // has put back its own.
      await page.waitForFunction(() => document.activeElement.id === 'search-input', null, { timeout: 5000 });
      // Back where the reader left it, with the same rows drawn.
      await page.waitForFunction((n) => {
        const last = document.querySelector('#search-results li:last-child');
        return last && last.getAttribute('aria-posinset') === String(n);
      }, count);
      assert.deepEqual(await drawnRows(page), atEnd);
    });
  });

  test('the keyboard reaches every match, in order, Enter opens it, and Tab stays in the popup', async () => {
    await withGallery(getBrowser(), gallery, async ({ page }) => {
      // Arrow keys walk the matches one by one, in list order.
      await search(page, narrow);
      const walked = [];
      for (let k = 0; k < few.length + 1; k++) {
        await page.keyboard.press('ArrowDown');
        walked.push(await focused(page));
      }
      assert.deepEqual(walked, [...few.map((a, k) => `${k + 1}:${a}`), `${few.length}:${few.at(-1)}`]);
      // Tab goes round the close button, the field and the results.
      // [key, focus after it]
      const round = [
        ['Tab', 'search-close'],
        ['Tab', 'search-input'],
        ['Tab', `1:${few[0]}`],
        ['Tab', `2:${few[1]}`],
        ['Shift+Tab', `1:${few[0]}`],
        ['Shift+Tab', 'search-input'],
        ['Shift+Tab', 'search-close'],
        ['Shift+Tab', `${few.length}:${few.at(-1)}`],
        ['ArrowUp', `${few.length - 1}:${few.at(-2)}`],
      ];
      for (const [key, expected] of round) {
        await page.keyboard.press(key);
        assert.equal(await focused(page), expected, key);
      }
      await search(page, 'zzz');
      for (const expected of ['search-close', 'search-input']) {
        await page.keyboard.press('Tab');
        assert.equal(await focused(page), expected, 'Tab without results');
      }

      // Every one of 100,000 matches comes into view: page by page down to
      // the last, with each row seen whole in the popup on the way.
      await search(page, wide);
      await page.keyboard.press('ArrowDown');
      const sweep = await page.evaluate((n) => {
        const seen = new Uint8Array(n + 1);
        const box = document.querySelector('.search-container').getBoundingClientRect();
        const look = () => {
          for (const li of document.querySelectorAll('#search-results li')) {
            const r = li.getBoundingClientRect();
            if (r.top >= box.top - 1 && r.bottom <= box.bottom + 1) seen[Number(li.getAttribute('aria-posinset'))] = 1;
          }
        };
        look();
        for (let steps = 0; steps < n; steps++) {
          const from = document.activeElement;
          from.dispatchEvent(new KeyboardEvent('keydown', { key: 'PageDown', bubbles: true, cancelable: true }));
          if (document.activeElement === from) break;
          look();
        }
        let missing = 0;
        for (let k = 1; k <= n; k++) missing += 1 - seen[k];
        return { missing, last: document.activeElement.getAttribute('aria-posinset') };
      }, count);
      assert.deepEqual(sweep, { missing: 0, last: String(count) });
      // Real keys from there: Home, Tab, End, ArrowUp; then Enter opens.
      const keys = [
        ['Home', `1:${names[0]}`],
        ['Tab', `2:${names[1]}`],
        ['End', `${count}:${names[count - 1]}`],
        ['ArrowUp', `${count - 1}:${names[count - 2]}`],
        ['Home', `1:${names[0]}`],
      ];
      for (const [key, expected] of keys) {
        await page.keyboard.press(key);
        assert.equal(await focused(page), expected, key);
      }
      for (let k = 0; k < 5; k++) await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      const viewer = await waitForViewerImage(page);
      assert.equal(viewer.counter, `6 / ${count}`);
      assert.equal(viewer.caption, names[5]);
      await closeViewer(page);
    });
  });

  test('the viewer from a result moves among the matches; from a thumbnail, among all images', async () => {
    await withGallery(getBrowser(), gallery, async ({ page }) => {
      // First from a thumbnail, so the list kept for later opens is made.
      await page.click('.thumb-slot[data-slot="5"]');
      let viewer = await waitForViewerImage(page);
      assert.equal(viewer.counter, `6 / ${count}`);
      assert.equal(viewer.caption, names[5]);
      await closeViewer(page);
      await search(page, narrow);
      assert.equal(await page.getAttribute('#search-results li', 'aria-setsize'), '100');
      await page.click('#search-results li:nth-child(3)');
      viewer = await waitForViewerImage(page);
      assert.deepEqual([viewer.counter, viewer.caption], ['3 / 100', few[2]]);
      await page.evaluate(() => $.magnificPopup.instance.next());
      viewer = await waitForViewerImage(page);
      assert.deepEqual([viewer.counter, viewer.caption], ['4 / 100', few[3]]);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.getElementById('search-popup').classList.contains('active'));
      assert.equal(await page.getAttribute('#search-results li', 'aria-setsize'), '100');
      // Opening the whole list again after the matches: the kept list is
      // whole and unchanged by the earlier opens.
      await page.locator('#search-close').click();
      await page.click('.thumb-slot[data-slot="0"]');
      viewer = await waitForViewerImage(page);
      assert.deepEqual([viewer.counter, viewer.caption], [`1 / ${count}`, names[0]]);
      await page.evaluate(() => $.magnificPopup.instance.prev());
      await page.waitForFunction(() => document.querySelector('.mfp-counter')?.textContent.startsWith('100000 '));
      assert.equal(await page.textContent('.mfp-title'), names[count - 1]);
      await closeViewer(page);
    });
  });
});
