// The page is self-contained: used from end to end it asks for nothing but
// itself and its own images.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  buildGallery,
  closeViewer,
  safeDecode,
  useBrowser,
  waitForViewerImage,
  withGallery,
} from './harness.mjs';

const tree = Array.from({ length: 23 }, (_, k) => `f${k % 4}/img ${k}.png`);

const getBrowser = useBrowser();

for (const [mode, args] of [
  ['paged', ['-p', '10']],
  ['unpaged', ['-p', '0']],
]) {
  test(`${mode}: no request except the page and its images`, async () => {
    const gallery = buildGallery(tree, args);
    await withGallery(getBrowser(), gallery, {
      permissions: ['clipboard-read', 'clipboard-write'],
    }, async (view) => {
      const { page } = view;
      if (mode === 'paged') {
        await page.click('#btn-next');
        await page.click('#page-numbers .page-btn[data-page="3"]');
      }
      await page.click('.gallery img.thumb >> nth=0');
      await waitForViewerImage(page);
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Space');
      await page.waitForTimeout(200);
      await closeViewer(page);
      await page.click('.search-btn');
      await page.fill('#search-input', 'img 1');
      await page.click('#search-results li >> nth=0');
      await waitForViewerImage(page);
      await closeViewer(page);
      await page.keyboard.press('Escape');
      await page.locator('.dir-path:visible').first().click();
      await page.waitForTimeout(300);

      const images = new Set(tree);
      const foreign = view.requests.filter((url) => {
        if (url === gallery.pageUrl) return false;
        if (!url.startsWith(view.folderUrl)) return true;
        return !images.has(safeDecode(url.slice(view.folderUrl.length)));
      });
      assert.deepEqual(foreign, []);
      assert.ok(view.requests.length > 1, 'images were requested through the router');
      assert.equal(
        await page.evaluate(() =>
          document.querySelectorAll('script[src], link[href], iframe, object, embed').length),
        0,
        'no external script, style or frame',
      );
    });
  });
}
