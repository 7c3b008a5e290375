// A --thumbnails page on screens of 1, 2 and 3 device pixels per CSS pixel:
// every grid picture shown has at least as many pixels as its cell has
// device pixels, and a desktop at 1 loads no more than the thumbnails it
// always loaded, never the phones' denser copies.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { buildGallery, safeDecode, useBrowser, withGallery } from './harness.mjs';

const getBrowser = useBrowser();
const names = Array.from({ length: 14 }, (_, k) => `img${String(k + 1).padStart(2, '0')}.png`);

// Each shown grid picture: its cell's CSS width, the file it shows and how
// many pixels wide that file really is (naturalWidth counts CSS pixels of
// the chosen srcset candidate, not the file's own).
const readCells = (page) =>
  page.evaluate(async () => {
    const shown = Array.from(document.querySelectorAll('.gallery img.thumb')).filter(
      (img) => getComputedStyle(img).display !== 'none',
    );
    return Promise.all(
      shown.map(async (img) => {
        const file = new Image();
        file.src = img.currentSrc;
        await file.decode();
        return {
          cell: img.getBoundingClientRect().width,
          src: new URL(img.getAttribute('src'), document.baseURI).href,
          current: img.currentSrc,
          pixels: file.naturalWidth,
        };
      }),
    );
  });

for (const [form, args, shown] of [
  ['paged', ['-p', '10'], 10],
  ['unpaged', ['-p', '0'], 14],
]) {
  test(`${form}: every grid picture is as sharp as the screen at 1, 2 and 3 device pixels per CSS pixel`, async () => {
    const gallery = buildGallery(names, ['--thumbnails', ...args], 'pics', [640, 480]);
    const folder = path.dirname(gallery.pagePath);
    for (const ratio of [1, 2, 3]) {
      const device = { deviceScaleFactor: ratio, isMobile: ratio > 1, hasTouch: ratio > 1 };
      await withGallery(
        getBrowser(),
        gallery,
        { viewport: { width: 390, height: 844 }, device },
        async ({ page, requests, folderUrl }) => {
          // Lazy pictures below the fold load only when scrolled to.
          await page.evaluate(() => {
            for (const img of document.querySelectorAll('.gallery img.thumb')) img.loading = 'eager';
          });
          await page.waitForFunction(() =>
            Array.from(document.querySelectorAll('.gallery img.thumb'))
              .filter((img) => getComputedStyle(img).display !== 'none')
              .every((img) => img.complete && img.naturalWidth > 0),
          );
          const cells = await readCells(page);
          assert.equal(cells.length, shown);
          for (const cell of cells) {
            assert.ok(cell.pixels >= cell.cell * ratio, `${cell.current}: ${cell.pixels} px for ${cell.cell} x ${ratio}`);
            // Up to two the thumbnail serves; only a denser screen takes more.
            assert.equal(cell.current === cell.src, ratio < 3, cell.current);
          }
          if (ratio === 1) {
            // The bytes a desktop loads: the page and the thumbnails it shows.
            const loaded = new Set(
              requests
                .filter((url) => url.startsWith(folderUrl) && !url.endsWith('.html'))
                .map((url) => safeDecode(url.slice(folderUrl.length))),
            );
            const thumbnails = new Set(cells.map((cell) => safeDecode(cell.src.slice(folderUrl.length))));
            assert.deepEqual([...loaded].sort(), [...thumbnails].sort());
            const bytes = [...loaded].reduce((sum, rel) => sum + fs.statSync(path.join(folder, rel)).size, 0);
            assert.ok(bytes > 0);
          }
        },
      );
    }
  });
}
