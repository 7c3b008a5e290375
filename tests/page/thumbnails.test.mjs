// A page made with --thumbnails: the grid loads only the small copies in the
// folder beside the page, the viewer opens the originals, and a picture
// browsers cannot show (a TIFF) opens through its JPEG copy.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import {
  buildGallery,
  readViewer,
  relativeOfSource,
  useBrowser,
  waitForViewerImage,
  withGallery,
} from './harness.mjs';

const getBrowser = useBrowser();
const names = Array.from({ length: 12 }, (_, k) => `trip/img${String(k + 1).padStart(2, '0')}.png`);
const copyAddress = /^index_files\/g[0-9a-f]{16}\.jpg$/;

// What the page asked for, relative to its own folder.
const asked = (requests, folderUrl) =>
  requests.filter((url) => url.startsWith(folderUrl) && !url.endsWith('.html')).map((url) => url.slice(folderUrl.length));

// Every grid picture shown has finished loading a copy from the folder.
const readGrid = (page) =>
  page.evaluate(() =>
    Array.from(document.querySelectorAll('.gallery img.thumb'))
      .filter((img) => getComputedStyle(img).display !== 'none')
      .map((img) => ({ src: img.getAttribute('src'), loaded: img.complete && img.naturalWidth > 0 })),
  );

for (const [form, args, shown] of [
  ['paged', ['-p', '10'], 10],
  ['unpaged', ['-p', '0'], 12],
]) {
  test(`${form}: the grid loads the copies and the viewer the original`, async () => {
    const gallery = buildGallery(names, ['--thumbnails', ...args], 'pics', [320, 240]);
    await withGallery(getBrowser(), gallery, async ({ page, requests, folderUrl }) => {
      await page.waitForFunction(() =>
        Array.from(document.querySelectorAll('.gallery img.thumb'))
          .filter((img) => getComputedStyle(img).display !== 'none')
          .every((img) => img.complete && img.naturalWidth > 0),
      );
      const grid = await readGrid(page);
      assert.equal(grid.length, shown);
      for (const cell of grid) {
        assert.match(cell.src, copyAddress);
        assert.ok(cell.loaded, cell.src);
      }
      assert.deepEqual(asked(requests, folderUrl).filter((p) => !copyAddress.test(p)), []);
      await page.click('.gallery img.thumb[data-index="2"]');
      const viewer = await waitForViewerImage(page);
      assert.equal(relativeOfSource(gallery, viewer.src), names[2]);
      assert.equal(viewer.counter, '3 / 12');
    });
  });
}

test('a TIFF opens in the viewer through its JPEG copy', async () => {
  const gallery = buildGallery(['a.png'], ['--thumbnails', '-e', 'png,tif'], 'pics', [320, 240]);
  const tiff = path.join(gallery.srcDir, 'b.tif');
  const made = spawnSync('convert', ['-size', '640x480', 'gradient:red-blue', tiff]);
  assert.equal(made.status, 0, 'ImageMagick makes the TIFF');
  const again = spawnSync(process.env.VISTRANE_ENGINE, ['-q', '-s', gallery.srcDir, '-o', 'index.html', '-e', 'png,tif', '--thumbnails'], {
    cwd: gallery.srcDir,
  });
  assert.equal(again.status, 0);
  await withGallery(getBrowser(), gallery, async ({ page }) => {
    await page.click('.gallery img.thumb[data-index="1"]');
    const viewer = await waitForViewerImage(page);
    assert.match(relativeOfSource(gallery, viewer.src), /^index_files\/v[0-9a-f]{16}\.jpg$/);
    assert.ok(viewer.loaded);
    assert.equal((await readViewer(page)).caption, 'b');
  });
});
