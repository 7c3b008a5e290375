// The page as a reader sees it on a laptop and on a phone: the copy toast
// really shows, the page-number row fits any width from 320 px, the page's
// own folder has a button one can see and tap, and nothing fixed lies over
// content.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import {
  artefactsDir,
  buildGallery,
  ownFolderLabel,
  phone,
  useBrowser,
  waitForViewerImage,
  withGallery,
} from './harness.mjs';

const getBrowser = useBrowser();
before(() => fs.mkdirSync(artefactsDir, { recursive: true }));

const narrow = { viewport: { width: 320, height: 640 }, device: phone.device };

const overlaps = (a, b) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

describe('copy toast', () => {
  let gallery;
  before(() => {
    gallery = buildGallery(['a.png', 'trip/b.png'], ['-p', '10']);
  });

  test('each message is visible for its second, then gone again', async () => {
    await withGallery(getBrowser(), gallery, {
      permissions: ['clipboard-read', 'clipboard-write'],
      beforeLoad: (page) => page.clock.install(),
    }, async ({ page }) => {
      // The page's second is this clock's, so a busy machine cannot spend
      // it before the toast is looked at; its fading is the browser's own.
      await page.clock.pauseAt(Date.now() + 60000);
      const look = () => page.evaluate(() => {
        const el = document.getElementById('copy-toast');
        const box = el.getBoundingClientRect();
        return {
          text: el.textContent,
          opacity: getComputedStyle(el).opacity,
          inView: box.width > 0 && box.top >= 0 && box.bottom <= innerHeight,
        };
      });
      // [how to copy, message]
      const cases = [
        [() => page.click('tr:visible .dir-path[data-relpath="trip"]'), 'Path copied'],
        [() => page.evaluate(() => copyText('')), 'Copy failed'],
      ];
      for (const [copy, message] of cases) {
        await copy();
        await page.waitForFunction(
          () => getComputedStyle(document.getElementById('copy-toast')).opacity === '1');
        assert.deepEqual(await look(), { text: message, opacity: '1', inView: true });
        await page.clock.runFor(1000);
        await page.waitForFunction(
          () => getComputedStyle(document.getElementById('copy-toast')).opacity === '0',
          null, { timeout: 5000 });
      }
    });
  });
});

describe('page-number row', () => {
  // [page count, pages to look at]
  const counts = [
    [1, [1]],
    [2, [1, 2]],
    [7, [1, 4, 7]],
    [25, [1, 13, 25]],
    [1000, [1, 500, 999, 1000]],
  ];
  const galleries = new Map();
  before(() => {
    for (const [pages] of counts) {
      const names = Array.from({ length: pages }, (_, k) => `p${String(k).padStart(4, '0')}.png`);
      galleries.set(pages, buildGallery(names, ['-p', '1'], 'pics', [8, 8]));
    }
  });

  for (const [label, options] of [['320 px', narrow], ['390 px', phone], ['1366 px', { viewport: { width: 1366, height: 768 } }]]) {
    test(`every button is inside the window at ${label} and the page never scrolls sideways`, async () => {
      for (const [pages, shown] of counts) {
        await withGallery(getBrowser(), galleries.get(pages), options, async ({ page }) => {
          for (const p of shown) {
            await page.evaluate((n) => swapPage(n), p);
            const layout = await page.evaluate(() => ({
              width: innerWidth,
              scrollWidth: document.documentElement.scrollWidth,
              buttons: Array.from(document.querySelectorAll('.pagination button')).map((b) => {
                const r = b.getBoundingClientRect();
                return { text: b.textContent, left: r.left, right: r.right, width: r.width, height: r.height };
              }),
            }));
            const where = `${pages} pages, page ${p}`;
            assert.ok(layout.scrollWidth <= layout.width, `${where}: page is ${layout.scrollWidth} px wide`);
            const outside = layout.buttons.filter((b) => b.left < 0 || b.right > layout.width);
            assert.deepEqual(outside, [], `${where}: buttons outside the window`);
            const small = layout.buttons.filter((b) => b.width < 24 || b.height < 24);
            assert.deepEqual(small, [], `${where}: buttons smaller than 24 px`);
            // The reader can reach the last offered page by clicking its button.
            const last = layout.buttons.filter((b) => /^\d+$/.test(b.text)).pop();
            if (pages === 1) {
              assert.equal(last, undefined);
              continue;
            }
            await page.click(`.page-btn[data-page="${last.text}"]`);
            assert.equal(await page.evaluate(() => window.currentPage), Number(last.text));
          }
        });
      }
    });
  }
});

describe('phone layout', () => {
  const tree = [
    'cabin.png',
    ...Array.from({ length: 6 }, (_, k) => `2024/a rather long folder name without breaks_${k}/photo_${k}_with_a_long_name.png`),
    'tall.png',
  ];
  let gallery;
  before(() => {
    gallery = buildGallery(tree, ['-p', '8', '--title', 'Holidays'], 'pics', [60, 60]);
  });

  test('the own-folder button is labelled, a Tab stop of tap size, and still copies', async () => {
    for (const [mode, args] of [['paged', ['-p', '8']], ['unpaged', ['-p', '0']]]) {
      const own = buildGallery(['top.png', 'sub/low.png'], args);
      await withGallery(getBrowser(), own, {
        ...phone,
        permissions: ['clipboard-read', 'clipboard-write'],
      }, async ({ page }) => {
        const button = page.locator('.dir-path:visible').filter({ hasText: ownFolderLabel });
        assert.equal(await button.count(), 1, mode);
        const box = await button.boundingBox();
        assert.ok(box.width >= 24 && box.height >= 24, `${mode}: ${JSON.stringify(box)}`);
        assert.equal(await button.getAttribute('data-relpath'), '');
        await button.focus();
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => document.getElementById('copy-toast')?.classList.contains('show-toast'));
        assert.equal(await page.textContent('#copy-toast'), 'Path copied');
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()), own.srcDir + '/');
      });
    }
  });

  test('tap targets are at least 24 px and nothing fixed covers content', async () => {
    await withGallery(getBrowser(), gallery, phone, async ({ page }) => {
      await page.waitForFunction(() =>
        Array.from(document.querySelectorAll('.thumb-slot'))
          .filter((img) => img.style.display !== 'none')
          .every((img) => img.complete));
      const layout = await page.evaluate(() => {
        const box = (el) => {
          const r = el.getBoundingClientRect();
          return { x: r.x + scrollX, y: r.y + scrollY, width: r.width, height: r.height };
        };
        const visible = (el) => el.getClientRects().length > 0;
        return {
          scrollWidth: document.documentElement.scrollWidth,
          width: innerWidth,
          targets: Array.from(document.querySelectorAll('button, .thumb'))
            .filter(visible)
            .map((el) => ({ what: el.className || el.id, ...box(el) })),
          search: box(document.querySelector('.search-btn')),
          thumbs: Array.from(document.querySelectorAll('.thumb')).filter(visible).map(box),
          footer: box(document.querySelector('.app-version')),
          footerFixed: getComputedStyle(document.querySelector('.app-version')).position === 'fixed',
          info: box(document.querySelector('.info-section')),
        };
      });
      assert.ok(layout.scrollWidth <= layout.width, `page is ${layout.scrollWidth} px wide`);
      const small = layout.targets.filter((t) => t.width < 24 || t.height < 24);
      assert.deepEqual(small, [], 'tap targets under 24 px');
      // At the top of the page the fixed search button lies over no thumbnail.
      assert.deepEqual(layout.thumbs.filter((t) => overlaps(t, layout.search)), []);
      // The footer follows the content instead of lying over it.
      assert.equal(layout.footerFixed, false);
      assert.ok(!overlaps(layout.footer, layout.info));
      assert.ok(layout.footer.y >= layout.info.y + layout.info.height);
      await page.screenshot({ path: path.join(artefactsDir, 'page-phone-gallery.png'), fullPage: true });
    });
  });

  test('the play button leaves a portrait picture whole', async () => {
    const portrait = buildGallery(['tall.png', 'wide.png'], ['-p', '10'], 'pics', [300, 1200]);
    for (const [label, options] of [['phone', phone], ['laptop', { viewport: { width: 1366, height: 768 } }]]) {
      await withGallery(getBrowser(), portrait, options, async ({ page }) => {
        await page.click('.thumb-slot[data-slot="0"]');
        await waitForViewerImage(page);
        await page.waitForSelector('.mfp-btn-slideshow');
        const boxes = await page.evaluate(() => {
          const box = (el) => {
            const r = el.getBoundingClientRect();
            return { x: r.x, y: r.y, width: r.width, height: r.height };
          };
          // The picture without the lightbox's padding around it, and the
          // close glyph at the right end of its full-width strip.
          const img = document.querySelector('.mfp-img');
          const style = getComputedStyle(img);
          const image = box(img);
          const top = parseFloat(style.paddingTop);
          image.y += top;
          image.height -= top + parseFloat(style.paddingBottom);
          const close = box(document.querySelector('.mfp-close'));
          close.x += close.width - 44;
          close.width = 44;
          return { play: box(document.querySelector('.mfp-btn-slideshow')), image, close };
        });
        assert.ok(!overlaps(boxes.play, boxes.image), `${label}: ${JSON.stringify(boxes)}`);
        assert.ok(!overlaps(boxes.play, boxes.close), `${label}: ${JSON.stringify(boxes)}`);
        assert.ok(boxes.play.y >= 0 && boxes.play.height >= 24);
        if (label === 'phone') {
          await page.waitForTimeout(300);
          await page.screenshot({ path: path.join(artefactsDir, 'page-phone-viewer.png') });
        }
      });
    }
  });
});
