// Names that are markup, script or URL syntax are shown exactly as named,
// load their images and never run as code, in both layouts.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import {
  buildGallery,
  closeViewer,
  displayName,
  fileNameOf,
  readViewer,
  shownDirectory,
  useBrowser,
  waitForViewerImage,
  withGallery,
} from './harness.mjs';

const hostile = [
  "it's.png",
  'say "hi".png',
  'fish & chips.png',
  'a<b>c.png',
  'tag #1.png',
  '100% sure.png',
  '%41%2F.png',
  'why?.png',
  'q?x=1#y.png',
  '사진 한장.png',
  '🎉 party.png',
  '<img src=x onerror="window.__vtnInjected=1">.png',
  "'+(window.__vtnInjected=2)+'.png",
  '";window.__vtnInjected=3;x=".png',
  'x</script>/inner<script>window.__vtnInjected=4</script>.png',
  '<svg onload=window.__vtnInjected=5>/pic.png',
  "it's/&amp; day/\"q\".png",
];
const folderName = 'my "pics" & <b>\'x\' #1 %41';
const title = '<b>"Tom\'s" & co</b></title><script>window.__vtnInjected=6</script>';

const getBrowser = useBrowser();

for (const [mode, args] of [
  ['paged', ['-p', '50']],
  ['unpaged', ['-p', '0']],
]) {
  describe(`hostile names, ${mode}`, () => {
    let gallery;
    before(() => {
      gallery = buildGallery(hostile, [...args, '--title', title], folderName);
    });

    test('thumbnails, table and title show every name exactly and load every image', async () => {
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        await page.waitForFunction(() =>
          Array.from(document.querySelectorAll('.gallery img.thumb'))
            .filter((img) => getComputedStyle(img).display !== 'none')
            .every((img) => img.complete));
        const thumbs = await page.$$eval('.gallery img.thumb', (imgs) =>
          imgs
            .filter((img) => getComputedStyle(img).display !== 'none')
            .map((img) => ({ alt: img.alt, index: img.dataset.index, width: img.naturalWidth })));
        assert.deepEqual(
          thumbs.map((t) => t.alt).sort(),
          hostile.map(displayName).sort(),
          'thumbnail alt texts',
        );
        const broken = thumbs.filter((t) => !(t.width > 0)).map((t) => t.alt);
        assert.deepEqual(broken, [], 'images that did not load');

        const rows = await page.$$eval('#file-list-tbody tr', (trs) =>
          trs
            .filter((tr) => getComputedStyle(tr).display !== 'none')
            .map((tr) => ({
              index: tr.querySelector('.file-link').dataset.index,
              dir: tr.querySelector('.dir-path').textContent,
              file: tr.querySelector('.file-link').textContent,
            })));
        // Pair each row with its thumbnail through the shared index.
        const altByIndex = new Map(thumbs.map((t) => [t.index, t.alt]));
        const seen = rows.map((r) => `${r.dir}${r.file}|${altByIndex.get(r.index)}`).sort();
        const expected = hostile
          .map((rel) => `${shownDirectory(rel)}${fileNameOf(rel)}|${displayName(rel)}`)
          .sort();
        assert.deepEqual(seen, expected, 'table rows (directory + file name | thumbnail)');
        assert.ok(hostile.every((rel) => rows.some((r) => r.file === fileNameOf(rel))));

        const header = await page.textContent('.info-header');
        assert.ok(header.includes(folderName), `folder name in the header: ${header}`);
        const expectedTitle = mode === 'paged' ? `${title} - Page 1 / 1` : title;
        assert.equal(await page.title(), expectedTitle);
        assert.equal(await page.evaluate(() => window.__vtnInjected), undefined);
      });
    });

    test('search results and viewer captions show every name exactly', async () => {
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        await page.click('.search-btn');
        for (const rel of hostile) {
          const name = displayName(rel);
          await page.fill('#search-input', name);
          const items = await page.$$eval('#search-results li', (lis) =>
            lis.map((li) => ({ text: li.textContent, markup: li.children.length, index: li.dataset.index })));
          const hit = items.find((item) => item.text === name);
          assert.ok(hit, `search for ${name} lists it: ${JSON.stringify(items)}`);
          assert.ok(items.every((item) => item.markup === 0), `results are plain text for ${name}`);

          await page.click(`#search-results li[data-index="${hit.index}"]`);
          const viewer = await waitForViewerImage(page);
          assert.equal(viewer.caption, name, 'viewer caption');
          assert.equal(viewer.loaded, true, `viewer image of ${name}`);
          assert.equal(
            await page.$eval('.mfp-title', (el) => el.children.length),
            0,
            `caption of ${name} holds no markup`,
          );
          await closeViewer(page);
          await page.waitForFunction(() => document.getElementById('search-popup').classList.contains('active'));
        }
        // The viewer on the whole list shows the same captions.
        const count = hostile.length;
        for (let k = 0; k < count; k++) {
          await page.evaluate((i) => openByIndex(i), k);
          const viewer = await waitForViewerImage(page);
          const alt = await page.evaluate((i) => manifest[i].a, k);
          assert.equal(viewer.caption, alt);
          assert.equal(viewer.counter, `${k + 1} / ${count}`);
          await closeViewer(page);
        }
        assert.equal((await readViewer(page)).open, false);
        assert.equal(await page.evaluate(() => window.__vtnInjected), undefined);
      });
    });
  });
}
