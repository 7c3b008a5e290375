// The file table follows the gallery page by page; in unpaged mode the
// gallery and the table are plain markup that needs no script.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import {
  buildGallery,
  displayName,
  fileNameOf,
  readManifest,
  readSlots,
  relativeOfSource,
  shownDirectory,
  useBrowser,
  withGallery,
} from './harness.mjs';

const tree = [
  'cover.png',
  'trip/day1/a.png',
  'trip/day1/b.png',
  'trip/day2/c.png',
  'trip/d.png',
  'zoo/e.png',
  'zoo/f.png',
  'g.png',
  'zoo/lions/h.png',
  'zoo/lions/i.png',
  'j.png',
  'k.png',
  'trip/day2/l.png',
];

// What the table must show for one relative path: directory part with its
// trailing "/", the copy value without it, and the file name.
function rowFor(relative) {
  const cut = relative.lastIndexOf('/');
  return {
    dir: shownDirectory(relative),
    relpath: cut < 0 ? '' : relative.slice(0, cut),
    file: fileNameOf(relative),
  };
}

const getBrowser = useBrowser();

test('paged: every page shows the same images in the gallery and the table', async () => {
  const gallery = buildGallery(tree, ['-p', '4']);
  await withGallery(getBrowser(), gallery, async ({ page }) => {
    const manifest = await readManifest(page);
    assert.deepEqual(
      manifest.map((m) => relativeOfSource(gallery, m.s)).sort(),
      [...tree].sort(),
      'the manifest holds every image once',
    );
    assert.equal(
      await page.$$eval('#file-list-tbody tr:not(.page-row)', (rows) => rows.length),
      0,
      'the table body has no markup rows in paged mode',
    );
    const totalPages = await page.evaluate(() => totalPages);
    assert.equal(totalPages, 4);
    for (let p = 1; p <= totalPages; p++) {
      await page.evaluate((n) => showPage(n), p);
      const { thumbs, rows } = await readSlots(page);
      for (let slot = 0; slot < 4; slot++) {
        const k = (p - 1) * 4 + slot;
        if (k >= manifest.length) {
          assert.equal(thumbs[slot].shown, false);
          assert.equal(rows[slot].shown, false);
          continue;
        }
        const m = manifest[k];
        const relative = relativeOfSource(gallery, m.s);
        assert.equal(m.i, k);
        assert.equal(m.p, p);
        assert.equal(m.a, displayName(relative));
        assert.equal(thumbs[slot].index, String(k), `page ${p} slot ${slot}`);
        assert.equal(thumbs[slot].alt, m.a);
        const expected = rowFor(relative);
        assert.deepEqual(
          {
            shown: rows[slot].shown,
            first: rows[slot].first,
            index: rows[slot].index,
            dir: rows[slot].dir,
            relpath: rows[slot].relpath,
            file: rows[slot].file,
          },
          { shown: true, first: String(k + 1), index: String(k), ...expected },
          `page ${p} row ${slot}`,
        );
        const full = gallery.srcDir + (expected.relpath ? '/' + expected.relpath : '');
        assert.equal(rows[slot].tooltip, full, `page ${p} row ${slot} tooltip`);
      }
    }
  });
});

describe('unpaged (-p 0)', () => {
  let gallery;
  before(() => {
    gallery = buildGallery(tree, ['-p', '0']);
  });

  test('gallery and table are markup, present without scripts', async () => {
    const context = await getBrowser().newContext({ javaScriptEnabled: false });
    try {
      const page = await context.newPage();
      await page.route('**/*', (route) =>
        route.request().url().startsWith('file:') ? route.continue() : route.abort());
      await page.goto(gallery.pageUrl);
      const thumbs = await page.$$eval('.gallery img.thumb', (imgs) =>
        imgs.map((img) => ({
          src: img.getAttribute('src'),
          alt: img.getAttribute('alt'),
          index: img.getAttribute('data-index'),
          loading: img.getAttribute('loading'),
          decoding: img.getAttribute('decoding'),
        })));
      assert.equal(thumbs.length, tree.length);
      thumbs.forEach((t) => (t.src = relativeOfSource(gallery, t.src)));
      assert.deepEqual(thumbs.map((t) => t.src).sort(), [...tree].sort());
      thumbs.forEach((t, k) => {
        assert.deepEqual(
          { index: t.index, loading: t.loading, decoding: t.decoding, alt: t.alt },
          { index: String(k), loading: 'lazy', decoding: 'async', alt: displayName(t.src) },
        );
      });
      assert.equal(await page.locator('.thumb-slot').count(), 0);
      const rows = await page.$$eval('#file-list-tbody tr', (trs) =>
        trs.map((tr) => ({
          first: tr.cells[0].textContent,
          dir: tr.querySelector('.dir-path').textContent,
          relpath: tr.querySelector('.dir-path').getAttribute('data-relpath'),
          file: tr.querySelector('.file-link').textContent,
          index: tr.querySelector('.file-link').getAttribute('data-index'),
        })));
      assert.equal(rows.length, tree.length);
      rows.forEach((row, k) => {
        assert.deepEqual(row, { first: String(k + 1), index: String(k), ...rowFor(thumbs[k].src) });
      });
      assert.equal(await page.locator('.pagination').count(), 0);
    } finally {
      await context.close();
    }
  });

  test('every thumbnail loads and the scripts build the manifest from them', async () => {
    await withGallery(getBrowser(), gallery, async ({ page }) => {
      await page.evaluate(async () => {
        for (const img of document.querySelectorAll('.gallery img.thumb')) {
          img.scrollIntoView();
          if (!img.complete) await new Promise((r) => img.addEventListener('load', r, { once: true }));
        }
      });
      const broken = await page.$$eval('.gallery img.thumb', (imgs) =>
        imgs.filter((img) => !(img.naturalWidth > 0)).map((img) => img.getAttribute('src')));
      assert.deepEqual(broken, []);
      const manifest = await page.evaluate(() => manifest.map((m) => ({ a: m.a, i: m.i })));
      const alts = await page.$$eval('.gallery img.thumb', (imgs) => imgs.map((img) => img.alt));
      assert.deepEqual(manifest, alts.map((a, i) => ({ a, i })));
    });
  });
});
