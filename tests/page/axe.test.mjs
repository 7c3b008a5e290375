// axe-core over the gallery, the open viewer and the open search popup, in
// both modes and both themes: no violation of impact serious or critical,
// except the contrast of the few colours the page's design fixes (white on
// the blue buttons and light table heading, the pale grey footer and page
// gap marks), which are listed here so that no other element can join them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import {
  buildGallery,
  phone,
  repoRoot,
  useBrowser,
  waitForViewerImage,
  withGallery,
} from './harness.mjs';

const axeSource = fs.readFileSync(path.join(repoRoot, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
const getBrowser = useBrowser();

const tree = ['cabin.png', 'fish & chips.png', ...Array.from({ length: 10 }, (_, k) => `trip/day ${k}.png`)];

// Elements whose colours are the design's own: [selector, foreground, background].
const designColours = [
  ['.pagination button', '#ffffff', '#4a90d9'],
  ['.file-list th', '#ffffff', '#4a90d9'],
  ['.search-btn', '#ffffff', '#4a90d9'],
  ['.app-version', '#aaaaaa', null],
  ['.page-ellipsis', '#aaaaaa', null],
];

async function seriousViolations(page) {
  await page.addScriptTag({ content: axeSource });
  const violations = await page.evaluate(async (design) => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    const out = [];
    for (const v of result.violations) {
      if (v.impact !== 'serious' && v.impact !== 'critical') continue;
      for (const node of v.nodes) {
        const el = document.querySelector(node.target[0]);
        if (v.id === 'color-contrast' && el) {
          const data = node.any[0]?.data || {};
          const known = design.some(([selector, fg, bg]) =>
            el.matches(selector) && data.fgColor === fg && (bg === null || data.bgColor === bg));
          if (known) continue;
        }
        out.push(`${v.id} (${v.impact}): ${node.target.join(' ')}: ${node.failureSummary}`);
      }
    }
    return out;
  }, designColours);
  return violations;
}

for (const [mode, args] of [['paged', ['-p', '5']], ['unpaged', ['-p', '0']]]) {
  for (const theme of ['light', 'dark']) {
    test(`${mode}, ${theme} theme: gallery, viewer and search popup`, async () => {
      const gallery = buildGallery(tree, [...args, '--theme', theme]);
      for (const options of [{ viewport: { width: 1366, height: 768 } }, phone]) {
        await withGallery(getBrowser(), gallery, options, async ({ page }) => {
          const found = {};
          found.gallery = await seriousViolations(page);
          await page.click('.gallery .thumb >> nth=1');
          await waitForViewerImage(page);
          await page.waitForSelector('.mfp-btn-slideshow');
          found.viewer = await seriousViolations(page);
          await page.keyboard.press('Escape');
          await page.waitForFunction(() => !$.magnificPopup.instance.isOpen);
          await page.click('.search-btn');
          await page.fill('#search-input', 'day');
          found.search = await seriousViolations(page);
          assert.deepEqual(found, { gallery: [], viewer: [], search: [] }, JSON.stringify(options.viewport));
        });
      }
    });
  }
}
