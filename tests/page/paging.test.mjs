// Paging: the page-number row, the thumbnail and row slots of a page, the
// previous and next buttons at the ends, and the document title.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import {
  buildGallery,
  readManifest,
  readPageNumbers,
  readSlots,
  useBrowser,
  withGallery,
} from './harness.mjs';

const numbered = (count) =>
  Array.from({ length: count }, (_, k) => `img${String(k + 1).padStart(3, '0')}.png`);

const getBrowser = useBrowser();

describe('page-number row', () => {
  // [total pages, current page, row with the current page in brackets]
  const rows = [
    [7, 1, '[1] 2 3 4 5 6 7'],
    [8, 4, '1 2 3 [4] 5 6 ... 8'],
    [8, 5, '1 ... 3 4 [5] 6 7 8'],
    [10, 1, '[1] 2 3 4 5 ... 10'],
    [10, 5, '1 ... 3 4 [5] 6 7 ... 10'],
    [10, 10, '1 ... 6 7 8 9 [10]'],
    [100, 50, '1 ... 48 49 [50] 51 52 ... 100'],
  ];
  for (const total of [...new Set(rows.map((r) => r[0]))]) {
    test(`${total} pages`, async () => {
      const gallery = buildGallery(numbered(total), ['-p', '1']);
      await withGallery(getBrowser(), gallery, async (view) => {
        for (const [, current, expected] of rows.filter((r) => r[0] === total)) {
          await view.page.evaluate((p) => showPage(p), current);
          assert.equal(await readPageNumbers(view.page), expected, `page ${current}`);
          const ellipses = await view.page.$$eval('#page-numbers .page-ellipsis', (els) =>
            els.map((el) => el.tagName + ':' + el.textContent));
          assert.ok(ellipses.every((e) => e === 'SPAN:...'), ellipses.join());
        }
        // A click on a page-number button goes to that page.
        await view.page.click(`#page-numbers .page-btn[data-page="${total}"]`);
        assert.equal(await view.page.evaluate(() => window.currentPage), total);
        assert.match(await readPageNumbers(view.page), new RegExp(`\\[${total}\\]$`));
      });
    });
  }
});

describe('25 images at 10 per page', () => {
  let gallery;
  before(() => {
    gallery = buildGallery(numbered(25), ['-p', '10', '--title', 'Trip']);
  });

  test('page 3 fills five slots and rows and hides the rest', async () => {
    await withGallery(getBrowser(), gallery, async ({ page }) => {
      const manifest = await readManifest(page);
      assert.equal(manifest.length, 25);
      await page.click('#btn-next');
      await page.click('#btn-next');
      assert.equal(await page.evaluate(() => window.currentPage), 3);
      const { thumbs, rows } = await readSlots(page);
      assert.equal(thumbs.length, 10);
      assert.equal(rows.length, 10);
      for (let slot = 0; slot < 10; slot++) {
        if (slot < 5) {
          const m = manifest[20 + slot];
          assert.deepEqual(
            { shown: thumbs[slot].shown, index: thumbs[slot].index, alt: thumbs[slot].alt },
            { shown: true, index: String(20 + slot), alt: m.a },
            `slot ${slot}`,
          );
          assert.equal(thumbs[slot].src, m.s, `slot ${slot} source`);
          assert.equal(rows[slot].shown, true, `row ${slot}`);
          assert.equal(rows[slot].first, String(21 + slot), `row ${slot} first cell`);
          assert.equal(rows[slot].index, String(20 + slot), `row ${slot} file button`);
        } else {
          assert.equal(thumbs[slot].shown, false, `slot ${slot} hidden`);
          assert.equal(thumbs[slot].index, '', `slot ${slot} data-index`);
          assert.equal(rows[slot].shown, false, `row ${slot} hidden`);
        }
      }
      // Every shown thumbnail really decodes its image.
      await page.waitForFunction(() =>
        Array.from(document.querySelectorAll('.thumb-slot'))
          .filter((img) => img.style.display !== 'none')
          .every((img) => img.complete && img.naturalWidth > 0));
      assert.equal(await page.title(), 'Trip - Page 3 / 3');
    });
  });

  test('previous on the first page and next on the last change nothing', async () => {
    await withGallery(getBrowser(), gallery, async ({ page }) => {
      const state = async () => ({
        current: await page.evaluate(() => window.currentPage),
        title: await page.title(),
        numbers: await readPageNumbers(page),
        slots: await readSlots(page),
      });
      assert.equal(await page.title(), 'Trip - Page 1 / 3');
      const first = await state();
      await page.click('#btn-prev');
      assert.deepEqual(await state(), first);
      await page.evaluate(() => showPage(3));
      const last = await state();
      assert.equal(last.current, 3);
      await page.click('#btn-next');
      assert.deepEqual(await state(), last);
      // Out-of-range requests are ignored too.
      await page.evaluate(() => { showPage(0); showPage(4); });
      assert.deepEqual(await state(), last);
    });
  });
});

test('a single page has no pagination bar and still gets the title suffix', async () => {
  const gallery = buildGallery(numbered(5), ['-p', '10', '--title', 'Small']);
  await withGallery(getBrowser(), gallery, async ({ page }) => {
    assert.equal(await page.locator('.pagination').count(), 0);
    assert.equal(await page.locator('#page-numbers').count(), 0);
    // One slot per image when the page has room for more.
    const { thumbs, rows } = await readSlots(page);
    assert.deepEqual(thumbs.map((t) => t.shown), [true, true, true, true, true]);
    assert.deepEqual(rows.map((r) => r.shown), [true, true, true, true, true]);
    assert.equal(await page.title(), 'Small - Page 1 / 1');
  });
});
