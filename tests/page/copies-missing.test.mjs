// A page made with --thumbnails, then moved, mailed or synced without its
// _files folder while the photos stay beside it: every cell falls back to
// its original once, and a cell whose original is gone too stays broken
// without asking again. The reader's place names the originals, never the
// copies, and an address written when it named a copy still opens the
// picture, even after the copies were made anew under other names.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { makeTempDir, runEngine, sleep, useBrowser, waitForViewerImage, withGallery, writeImageTree } from './harness.mjs';

const getBrowser = useBrowser();
const pngs = ['a.png', 'trip/b.png', 'trip/c d.png'];
const tiff = 'e.tif';
// In the page's order: a folder's own files before its subfolders.
const all = ['a.png', tiff, 'trip/b.png', 'trip/c d.png'];
const copyPath = /^index_files\/[gv][0-9a-f]{16}\.jpg$/;

// Three PNGs and a TIFF (which browsers cannot show: its viewer opens a
// JPEG copy) with their copies beside the page.
// `out` is the page's path from the photos' folder.
function buildCopiesGallery(args, out = 'index.html') {
  const root = makeTempDir();
  const srcDir = path.join(root, 'pics');
  fs.mkdirSync(srcDir, { recursive: true });
  fs.mkdirSync(path.join(root, 'site'));
  writeImageTree(srcDir, pngs, [320, 240]);
  const made = spawnSync('convert', ['-size', '320x240', 'gradient:red-blue', path.join(srcDir, tiff)]);
  assert.equal(made.status, 0, 'ImageMagick makes the TIFF');
  const page = runEngine(srcDir, ['--thumbnails', '-e', 'png,tif', ...args], out);
  return { srcDir, pageDir: path.dirname(page.pagePath), localUrl: pathToFileURL(root).href + '/', ...page };
}

// The shown grid cells in order: what each asks for now and whether it shows.
const readGrid = (page) =>
  page.evaluate(() =>
    Array.from(document.querySelectorAll('.gallery img.thumb'))
      .filter((img) => getComputedStyle(img).display !== 'none')
      .map((img) => ({ src: decodeURIComponent(img.getAttribute('src')), shown: img.complete && img.naturalWidth > 0 })),
  );

const settledGrid = async (page) => {
  await page.waitForFunction(() =>
    Array.from(document.querySelectorAll('.gallery img.thumb'))
      .filter((img) => getComputedStyle(img).display !== 'none')
      .every((img) => img.complete));
  // Time for a loop of retries to show itself, were there one.
  await sleep(300);
  return readGrid(page);
};

// [form, engine options, pages to look at with the names each shows]
const forms = [
  ['paged', ['-p', '2'], [[1, all.slice(0, 2)], [2, all.slice(2)]]],
  ['unpaged', ['-p', '0'], [[0, all]]],
];

describe('a page without its copies folder', () => {
  // [what is gone besides the copies, the names that must still show,
  //  the page's path from the photos]
  const losses = [
    ['nothing else', [], pngs, 'index.html'],
    ['one original too', ['trip/b.png'], ['a.png', 'trip/c d.png'], 'index.html'],
    ['nothing else, the page in another folder', [], pngs, '../site/index.html'],
  ];
  for (const [form, args, pages] of forms) {
    for (const [loss, gone, showing, out] of losses) {
      test(`${form}, ${loss}: each cell falls back to its original once`, async () => {
        const gallery = buildCopiesGallery(args, out);
        // The originals as the page names them, from its own folder.
        const base = path.relative(gallery.pageDir, gallery.srcDir).split(path.sep).join('/');
        const named = (name) => (base ? `${base}/${name}` : name);
        fs.rmSync(path.join(gallery.pageDir, 'index_files'), { recursive: true });
        for (const name of gone) fs.rmSync(path.join(gallery.srcDir, name));
        await withGallery(getBrowser(), gallery, async ({ page, requests }) => {
          for (const [number, names] of pages) {
            if (number > 1) await page.evaluate((p) => showPage(p), number);
            const grid = await settledGrid(page);
            assert.deepEqual(grid.map((cell) => cell.src), names.map(named), `page ${number}: the originals are asked for`);
            assert.deepEqual(grid.filter((cell) => cell.shown).map((cell) => cell.src),
              names.filter((name) => showing.includes(name)).map(named));
          }
          const pageFolder = pathToFileURL(gallery.pageDir).href + '/';
          const asked = requests.filter((url) => !url.endsWith('.html'))
            .map((url) => path.posix.relative(pageFolder, decodeURIComponent(url)) || url);
          const count = (name) => asked.filter((p) => p === name).length;
          for (const name of all) assert.equal(count(named(name)), 1, `${name} asked for once`);
          assert.equal(asked.filter((p) => copyPath.test(p)).length, all.length, 'each copy asked for once');
        });
      });
    }
  }

  test('with its copies folder the grid asks for no original', async () => {
    const gallery = buildCopiesGallery(['-p', '0']);
    await withGallery(getBrowser(), gallery, async ({ page, requests, folderUrl }) => {
      const grid = await settledGrid(page);
      assert.ok(grid.every((cell) => copyPath.test(cell.src) && cell.shown), JSON.stringify(grid));
      assert.deepEqual(requests.filter((url) => url.startsWith(folderUrl) && !url.endsWith('.html') &&
        !copyPath.test(decodeURIComponent(url.slice(folderUrl.length)))), []);
    });
  });
});

describe('the address of a picture on a page with copies', () => {
  const viewerPath = () => new URLSearchParams(location.hash.slice(1)).get('path');

  for (const [form, args] of forms) {
    test(`${form}: the viewer names the original, a PNG's and a TIFF's`, async () => {
      const gallery = buildCopiesGallery(args);
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        for (const k of [2, 1]) {
          await page.evaluate((i) => openByIndex(i), k);
          await waitForViewerImage(page);
          await page.waitForFunction((want) => location.hash.includes(`image=${want}&`), k + 1);
          assert.equal(await page.evaluate(viewerPath), all[k]);
          await page.evaluate(() => $.magnificPopup.close());
          await page.waitForFunction(() => !$.magnificPopup.instance.isOpen);
        }
      });
    });

    test(`${form}: an address that named a copy still opens the picture`, async () => {
      const gallery = buildCopiesGallery(args);
      // The copies today's pages named: the grid's on a page without paging,
      // the viewer's (of the TIFF) on any page.
      let named;
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        named = await page.evaluate(() => typeof thumbs !== 'undefined'
          ? Array.from(thumbs).map((t) => t.getAttribute('src'))
          : manifest.map((m) => m.s));
      });
      const renamed = 'index_files/g0123456789abcdef.jpg';
      // [address, the picture it must open (0-based)]
      const cases = [
        [`#image=2&path=${named[1]}`, 1],
        [`#image=4&path=${named[1]}`, 1],
        [`#image=3&path=${renamed}`, 2],
        [`#image=1&path=${encodeURIComponent(all[3])}`, 3],
      ];
      if (form === 'unpaged') cases.push([`#image=1&path=${named[2]}`, 2]);
      for (const [hash, want] of cases) {
        await withGallery(getBrowser(), gallery, { hash }, async ({ page }) => {
          await waitForViewerImage(page);
          const counter = await page.evaluate(() => document.querySelector('.mfp-counter').textContent);
          assert.equal(counter, `${want + 1} / ${all.length}`, hash);
        });
      }
    });
  }
});
