// The first page's thumbnails are asked for while the page is still being
// read: before the file table's records and before the libraries, and only
// page 1's pictures, each once.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { buildGallery, readSlots, useBrowser, withGallery } from './harness.mjs';

const getBrowser = useBrowser();
const names = Array.from({ length: 25 }, (_, k) => `img${String(k + 1).padStart(3, '0')}.png`);

// What the page had defined when the first slot got its picture.
function watchFirstFill() {
  new MutationObserver((records, observer) => {
    if (!records.some((r) => r.target.classList && r.target.classList.contains('thumb-slot'))) return;
    observer.disconnect();
    window.__vtnFirstFill = {
      jquery: typeof window.jQuery,
      table: typeof tableManifest,
      behaviour: typeof openByIndex,
    };
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['src'] });
}

test('page 1 is filled before the file table, the libraries and the behaviour are read', async () => {
  const gallery = buildGallery(names, ['-p', '10']);
  const options = { beforeLoad: (page) => page.addInitScript(watchFirstFill) };
  await withGallery(getBrowser(), gallery, options, async ({ page, requests, folderUrl }) => {
    assert.deepEqual(await page.evaluate(() => window.__vtnFirstFill), {
      jquery: 'undefined',
      table: 'undefined',
      behaviour: 'undefined',
    });
    const { thumbs } = await readSlots(page);
    assert.deepEqual(thumbs.filter((s) => s.shown).map((s) => s.index), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9].map(String));
    const pictures = requests.filter((url) => url.endsWith('.png')).map((url) => url.slice(folderUrl.length));
    assert.deepEqual(pictures.sort(), names.slice(0, 10));
    // The page opens the viewer like any other once its behaviour is there.
    await page.click('.thumb-slot[data-slot="3"]');
    await page.waitForSelector('.mfp-counter');
    assert.equal(await page.textContent('.mfp-counter'), '4 / 25');
  });
});

// A link to a page, or to a picture, asks only for the pictures it shows:
// page 1's are never fetched on the way (one of them may be a panorama).
test('a link to a page loads only that page\'s pictures', async () => {
  const gallery = buildGallery(names, ['-p', '10']);
  const pageOf = (p) => names.slice((p - 1) * 10, p * 10);
  // [address, pictures that must be asked for, the page shown]
  const cases = [
    ['#page=3', pageOf(3), 3],
    ['#page=2', pageOf(2), 2],
    [`#image=14&path=${names[13]}`, pageOf(2), 2],
    ['#page=99', pageOf(1), 1],
    ['', pageOf(1), 1],
  ];
  for (const [hash, expected, shownPage] of cases) {
    await withGallery(getBrowser(), gallery, { hash }, async ({ page, requests, folderUrl }) => {
      if (hash.includes('image=')) await page.waitForSelector('.mfp-img');
      const { thumbs } = await readSlots(page);
      const shown = thumbs.filter((s) => s.shown).map((s) => Number(s.index));
      assert.deepEqual(shown, expected.map((name) => names.indexOf(name)), `${hash}: slots`);
      assert.equal(await page.evaluate(() => window.currentPage), shownPage);
      const pictures = requests.filter((url) => url.endsWith('.png')).map((url) => url.slice(folderUrl.length));
      const fromPageOne = pictures.filter((name) => pageOf(1).includes(name));
      assert.deepEqual(fromPageOne, shownPage === 1 ? pageOf(1) : [], `${hash}: page 1's pictures asked for`);
      assert.deepEqual([...new Set(pictures)].sort(), expected, `${hash}: pictures asked for`);
    });
  }
});
