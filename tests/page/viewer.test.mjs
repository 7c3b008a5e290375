// The viewer opens where the reader clicked, moves only among search
// matches, and ignores clicks and arrow keys while its first image loads.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import {
  buildGallery,
  closeViewer,
  openGallery,
  readManifest,
  readViewer,
  relativeOfSource,
  sleep,
  useBrowser,
  waitForViewerImage,
  withGallery,
} from './harness.mjs';

const tree = Array.from({ length: 12 }, (_, k) => `set${k % 3}/photo${String(k).padStart(2, '0')}.png`);

const getBrowser = useBrowser();

for (const [mode, args] of [
  ['paged', ['-p', '5']],
  ['unpaged', ['-p', '0']],
]) {
  describe(`viewer, ${mode}`, () => {
    let gallery;
    before(() => {
      gallery = buildGallery(tree, args);
    });

    test('opens at the clicked thumbnail and at the clicked file name', async () => {
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        const manifest = await readManifest(page);
        const total = manifest.length;
        // [what to click, index it must open at]
        const clicks = mode === 'paged'
          ? [
              [async () => page.click('.thumb-slot[data-slot="2"]'), 2],
              [async () => { await page.click('#btn-next'); await page.click('.thumb-slot[data-slot="3"]'); }, 8],
              [async () => page.click('tr.page-row[data-slot="1"] .file-link'), 6],
            ]
          : [
              [async () => page.click('.gallery img.thumb[data-index="2"]'), 2],
              [async () => page.click('.gallery img.thumb[data-index="11"]'), 11],
              [async () => page.click('.file-link[data-index="6"]'), 6],
            ];
        for (const [click, index] of clicks) {
          await click();
          const viewer = await waitForViewerImage(page);
          assert.equal(viewer.counter, `${index + 1} / ${total}`);
          assert.equal(viewer.caption, manifest[index].a);
          assert.ok(viewer.loaded);
          assert.equal(await page.evaluate(() => document.body.classList.contains('vtn-lightbox-open')), true);
          assert.deepEqual(
            await page.$$eval('.mfp-arrow', (arrows) => arrows.map((a) => a.title)),
            ['Prev', 'Next'],
          );
          await closeViewer(page);
          assert.equal(await page.evaluate(() => navBusy), false);
          assert.equal(await page.evaluate(() => document.body.classList.contains('vtn-lightbox-open')), false);
        }
        // Out-of-range requests are ignored.
        await page.evaluate(() => { openByIndex(-1); openByIndex(manifest.length); });
        assert.equal((await readViewer(page)).open, false);
      });
    });

    test('a second click while the first image loads does nothing', async () => {
      // In paged mode the first slots show photo images too; hold whichever
      // image the first thumbnail shows, from the start.
      const probe = await openGallery(getBrowser(), gallery);
      const manifest = await readManifest(probe.page);
      await probe.context.close();
      const first = manifest[0];
      const held = relativeOfSource(gallery, first.s);
      await withGallery(getBrowser(), gallery, {
        hold: [held],
        waitUntil: 'domcontentloaded',
        permissions: ['clipboard-read', 'clipboard-write'],
      }, async (view) => {
        const { page } = view;
        const firstThumb = mode === 'paged' ? '.thumb-slot[data-slot="0"]' : '.gallery img.thumb[data-index="0"]';
        const otherThumb = mode === 'paged' ? '.thumb-slot[data-slot="1"]' : '.gallery img.thumb[data-index="1"]';
        const otherLink = mode === 'paged' ? 'tr.page-row[data-slot="3"] .file-link' : '.file-link[data-index="3"]';
        await page.waitForFunction(() => typeof openByIndex === 'function');
        await page.locator(firstThumb).dispatchEvent('click');
        await page.waitForFunction(() => $.magnificPopup.instance && $.magnificPopup.instance.isOpen);
        assert.equal(await page.evaluate(() => navBusy), true);
        // The lightbox covers the page, so the later clicks are delivered to
        // the elements themselves, as a fast double click would be.
        await page.locator(otherThumb).dispatchEvent('click');
        await page.locator(otherLink).dispatchEvent('click');
        await page.evaluate(() => openByIndex(5));
        await page.keyboard.press('ArrowRight');
        // A folder click is not a viewer request: in unpaged mode it still
        // copies; the paged table ignores every click while the viewer loads.
        const folderButton = mode === 'paged' ? 'tr.page-row[data-slot="3"] .dir-path' : '.dir-path[data-relpath="set0"]';
        await page.locator(folderButton).first().dispatchEvent('click');
        await sleep(150);
        const toastText = await page.evaluate(() => document.getElementById('copy-toast')?.textContent || null);
        assert.equal(toastText, mode === 'paged' ? null : 'Path copied');
        const waiting = await readViewer(page);
        assert.equal(waiting.counter, `1 / ${manifest.length}`);
        assert.equal(waiting.loaded, false);
        view.release(held);
        const shown = await waitForViewerImage(page);
        assert.equal(shown.counter, `1 / ${manifest.length}`);
        assert.equal(shown.caption, first.a);
        // Once loaded, the arrows move again.
        await page.keyboard.press('ArrowRight');
        assert.equal((await waitForViewerImage(page)).counter, `2 / ${manifest.length}`);
      });
    });
  });
}

test('a search result opens the viewer among the matches only', async () => {
  const names = ['cabin-1.png', 'x.png', 'cabin-2.png', 'y.png', 'cabin-3.png', 'cabin-4.png', 'z.png', 'cabin-5.png'];
  const gallery = buildGallery(names, ['-p', '3']);
  await withGallery(getBrowser(), gallery, async ({ page }) => {
    await page.click('.search-btn');
    await page.fill('#search-input', 'cabin');
    const results = await page.$$eval('#search-results li', (lis) => lis.map((li) => li.textContent));
    assert.equal(results.length, 5);
    await page.click('#search-results li:nth-child(3)');
    const viewer = await waitForViewerImage(page);
    assert.equal(viewer.counter, '3 / 5');
    assert.equal(viewer.caption, results[2]);
    const captions = [viewer.caption];
    for (let step = 0; step < 5; step++) {
      const counter = (await readViewer(page)).counter;
      await page.keyboard.press('ArrowRight');
      await page.waitForFunction((c) => document.querySelector('.mfp-counter')?.textContent !== c, counter);
      const next = await waitForViewerImage(page);
      captions.push(next.caption);
      assert.match(next.counter, / \/ 5$/);
    }
    // Right from 3 of 5: 4, 5, then around to 1, 2, 3.
    assert.deepEqual(captions, [2, 3, 4, 0, 1, 2].map((k) => results[k]));
  });
});
