// The page with the keyboard alone and through a screen reader's eyes:
// thumbnails are Tab stops that open the viewer with Enter or Space, the
// focus is visible and comes back to what opened the viewer, and every
// control has a name.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import {
  artefactsDir,
  buildGallery,
  readManifest,
  readViewer,
  useBrowser,
  waitForViewerImage,
  withGallery,
} from './harness.mjs';

const tree = Array.from({ length: 7 }, (_, k) => `set${k % 2}/shot${k}.png`);
const getBrowser = useBrowser();
before(() => fs.mkdirSync(artefactsDir, { recursive: true }));

const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return {
      className: el.className,
      index: el.getAttribute('data-index'),
      outline: getComputedStyle(el).outlineStyle,
    };
  });

async function closeWithEscape(page) {
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !$.magnificPopup.instance.isOpen);
}

for (const [mode, args] of [
  ['paged', ['-p', '5']],
  ['unpaged', ['-p', '0']],
]) {
  describe(`keyboard, ${mode}`, () => {
    let gallery;
    before(() => {
      gallery = buildGallery(tree, args);
    });

    test('Tab reaches the thumbnails, Enter and Space open them, focus comes back', async () => {
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        const manifest = await readManifest(page);
        // The search button, at the top of the screen, is the first stop.
        await page.keyboard.press('Tab');
        assert.equal((await focused(page)).className, 'search-btn');
        await page.keyboard.press('Tab');
        const first = await focused(page);
        assert.match(first.className, /\bthumb\b/);
        assert.equal(first.index, '0');
        assert.notEqual(first.outline, 'none', 'the focused thumbnail shows it');
        // [key, how many Tabs further, the image it opens]
        for (const [key, tabs, index] of [['Enter', 1, 1], [' ', 2, 3]]) {
          for (let n = 0; n < tabs; n++) await page.keyboard.press('Tab');
          assert.equal((await focused(page)).index, String(index));
          await page.keyboard.press(key === ' ' ? 'Space' : key);
          const viewer = await waitForViewerImage(page);
          assert.equal(viewer.counter, `${index + 1} / ${manifest.length}`);
          // Space opened the viewer and nothing else: no slideshow, no scroll.
          assert.equal(await page.evaluate(() => slideshowRunning), false);
          await closeWithEscape(page);
          const back = await focused(page);
          assert.equal(back.index, String(index), `${key}: focus back on the thumbnail`);
        }
        await page.screenshot({ path: path.join(artefactsDir, `page-keyboard-focus-${mode}.png`) });
      });
    });

    test('a file name opened with Enter gets the focus back', async () => {
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        const link = page.locator('.file-link:visible').nth(2);
        await link.focus();
        await page.keyboard.press('Enter');
        await waitForViewerImage(page);
        await closeWithEscape(page);
        assert.equal(await link.evaluate((el) => el === document.activeElement), true);
      });
    });

    test('every control has a name; the picture has its caption as alt text', async () => {
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        const button = (name) => page.getByRole('button', { name, exact: true });
        assert.equal(await button('Search').count(), 1);
        await button('Search').click();
        assert.ok(await button('Close').isVisible(), 'the popup close button');
        await page.keyboard.press('Escape');
        // A thumbnail is a button named by its picture's name.
        const manifest = await readManifest(page);
        await button(manifest[2].a).click();
        const viewer = await waitForViewerImage(page);
        await page.waitForSelector('.mfp-btn-slideshow');
        const inViewer = (name) => page.locator('.mfp-wrap').getByRole('button', { name, exact: true });
        for (const name of ['Prev', 'Next', 'Play', 'Close']) {
          assert.equal(await inViewer(name).count(), 1, name);
        }
        await page.keyboard.press('Space');
        assert.equal(await inViewer('Stop').count(), 1);
        await page.keyboard.press('Space');
        assert.equal(await page.getAttribute('.mfp-content img.mfp-img', 'alt'), viewer.caption);
        await page.keyboard.press('ArrowRight');
        await page.waitForFunction((c) => document.querySelector('.mfp-title').textContent !== c, viewer.caption);
        const next = await waitForViewerImage(page);
        assert.equal(await page.getAttribute('.mfp-content img.mfp-img', 'alt'), next.caption);
      });
    });
  });
}

test('the viewer\'s buttons show focus with a ring; the current page number is marked', async () => {
  const gallery = buildGallery(tree, ['-p', '3']);
  await withGallery(getBrowser(), gallery, async ({ page }) => {
    const current = () => page.$$eval('[aria-current]', (els) => els.map((el) => `${el.textContent}:${el.getAttribute('aria-current')}`));
    assert.deepEqual(await current(), ['1:page']);
    await page.click('.page-btn[data-page="2"]');
    assert.deepEqual(await current(), ['2:page']);
    await page.focus('.thumb-slot[data-slot="0"]');
    await page.keyboard.press('Enter');
    await waitForViewerImage(page);
    await page.waitForSelector('.mfp-btn-slideshow');
    await page.waitForFunction(() => document.activeElement.classList.contains('mfp-wrap'));
    const rings = [];
    for (let n = 0; n < 4; n++) {
      await page.keyboard.press('Tab');
      rings.push(await page.evaluate(() => {
        const el = document.activeElement;
        const style = getComputedStyle(el);
        return `${el.className.split(' ')[0]} ${style.outlineStyle} ${style.outlineWidth}`;
      }));
    }
    assert.deepEqual(rings.sort(), [
      'mfp-arrow solid 3px',
      'mfp-arrow solid 3px',
      'mfp-btn-slideshow solid 3px',
      'mfp-close solid 3px',
    ]);
  });
});

test('the previous and next page buttons are named in the page language', async () => {
  const gallery = buildGallery(tree, ['-p', '3', '-l', 'ko']);
  await withGallery(getBrowser(), gallery, async ({ page }) => {
    for (const name of ['이전', '다음']) {
      assert.equal(await page.getByRole('button', { name, exact: true }).count(), 1, name);
    }
    assert.equal((await readViewer(page)).open, false);
  });
});
