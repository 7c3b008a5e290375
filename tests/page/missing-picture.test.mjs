// A picture deleted after the page was written: the viewer shows the
// lightbox's error text and keeps its close button, the picture's name and
// the counter; the arrows and the slideshow go on past it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import {
  artefactsDir,
  buildGallery,
  phone,
  useBrowser,
  waitForViewerImage,
  withGallery,
} from './harness.mjs';

const getBrowser = useBrowser();
const names = ['p1.png', 'p2.png', 'p3.png', 'p4.png', 'p5.png'];
before(() => fs.mkdirSync(artefactsDir, { recursive: true }));

// What the reader sees of the viewer's frame.
const frame = (page) =>
  page.evaluate(() => {
    const shown = (selector) => {
      const el = document.querySelector(selector);
      if (!el || !el.checkVisibility()) return null;
      // Shown means on top, too: the text is not under the picture's box.
      const box = el.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return box.width > 0 && box.height > 0 && el.contains(hit) ? el.textContent : null;
    };
    return {
      close: shown('.mfp-close'),
      caption: shown('.mfp-title'),
      counter: shown('.mfp-counter'),
      error: shown('.mfp-preloader'),
      arrows: document.querySelectorAll('.mfp-arrow').length,
    };
  });

const waitForError = (page) =>
  page.waitForFunction(() => document.querySelector('.mfp-container.mfp-s-error') && !navBusy);

for (const [mode, args] of [
  ['paged', ['-p', '10']],
  ['unpaged', ['-p', '0']],
]) {
  describe(`a missing picture, ${mode}`, () => {
    let gallery;
    before(() => {
      gallery = buildGallery(names, args);
      fs.rmSync(path.join(gallery.srcDir, 'p3.png'));
    });

    // Opened at it, and reached again from a neighbour (the lightbox then
    // knows the picture failed and takes another path).
    test('keeps close, name and counter; arrows and slideshow go past it', async () => {
      for (const [label, viewport, options] of [
        ['1366', { width: 1366, height: 900 }, {}],
        ['390', phone.viewport, { device: phone.device }],
      ]) {
        await withGallery(getBrowser(), gallery, { viewport, ...options }, async ({ page, problems }) => {
          await page.click('.thumb[data-index="2"]');
          await waitForError(page);
          const expected = {
            close: '×',
            caption: 'p3',
            counter: '3 / 5',
            error: 'The image could not be loaded.',
            arrows: 2,
          };
          assert.deepEqual(await frame(page), expected, 'opened at the missing picture');
          await page.screenshot({ path: path.join(artefactsDir, `page-missing-picture-${mode}-${label}.png`) });
          await page.keyboard.press('ArrowRight');
          assert.equal((await waitForViewerImage(page)).counter, '4 / 5');
          await page.keyboard.press('ArrowLeft');
          await waitForError(page);
          assert.deepEqual(await frame(page), expected, 'reached again from the next one');
          // The slideshow's tick moves on past it.
          await page.waitForSelector('.mfp-btn-slideshow');
          await page.keyboard.press('Space');
          await page.evaluate(() => nextImage());
          assert.equal((await waitForViewerImage(page)).counter, '4 / 5');
          assert.equal(await page.evaluate(() => slideshowRunning), true);
          await page.click('.mfp-close');
          await page.waitForFunction(() => !$.magnificPopup.instance.isOpen);
          // The browser reports the failed request itself; nothing else went wrong.
          problems.splice(0);
        });
      }
    });
  });
}
