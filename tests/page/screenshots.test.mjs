// Pictures of the page for a person to look at: the gallery, the open
// viewer and the search popup, in both themes, under artefacts/.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, test } from 'node:test';
import {
  artefactsDir,
  buildGallery,
  useBrowser,
  waitForViewerImage,
  withGallery,
} from './harness.mjs';

const tree = [
  ...Array.from({ length: 9 }, (_, k) => `2024/summer/beach ${k + 1}.png`),
  ...Array.from({ length: 9 }, (_, k) => `2024/winter/snow ${k + 1}.png`),
  'cabin.png',
  '사진 한장.png',
  'fish & chips.png',
];

const getBrowser = useBrowser();
before(() => {
  fs.mkdirSync(artefactsDir, { recursive: true });
});

for (const theme of ['light', 'dark']) {
  test(`${theme} theme`, async () => {
    const gallery = buildGallery(tree, ['-p', '12', '--theme', theme, '--title', 'Holidays'], 'pics', [480, 360]);
    await withGallery(getBrowser(), gallery, async ({ page }) => {
      const shot = async (name) => {
        const file = path.join(artefactsDir, `page-${theme}-${name}.png`);
        await page.screenshot({ path: file, fullPage: name === 'gallery' });
        assert.ok(fs.statSync(file).size > 0);
      };
      await page.waitForFunction(() =>
        Array.from(document.querySelectorAll('.thumb-slot'))
          .filter((img) => img.style.display !== 'none')
          .every((img) => img.complete && img.naturalWidth > 0));
      await shot('gallery');
      await page.click('.gallery img.thumb >> nth=4');
      await waitForViewerImage(page);
      await page.waitForTimeout(400); // fade-in and the play button
      await shot('viewer');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !$.magnificPopup.instance.isOpen);
      await page.click('.search-btn');
      await page.locator('#search-input').pressSequentially('s');
      await shot('search');
    });
  });
}
