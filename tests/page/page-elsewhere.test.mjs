// A page written into another folder than its source folder (a parent, a
// sibling, a deeper folder, through a link) loads every thumbnail and
// viewer image and copies the real folder paths; Windows pages copy
// Windows paths.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import {
  closeViewer,
  enginePath,
  makeTempDir,
  readViewer,
  useBrowser,
  waitForViewerImage,
  withGallery,
  writeImageTree,
} from './harness.mjs';

const tree = ['a.png', 'trip/day1/b.png', 'trip/c.png', '여행 #1/d e.png'];

const getBrowser = useBrowser();

function run(cwd, args) {
  const result = spawnSync(enginePath(), ['-q', ...args], { cwd, encoding: 'utf8' });
  assert.equal(result.status, 0, result.stdout + result.stderr);
}

// [case, where the engine runs (under the temp root), its -s, its -o,
//  the page (under the temp root)]
const places = [
  ['parent', '.', 'Photos', 'index.html', 'index.html'],
  ['parent through -o ..', 'Photos', '.', '../up.html', 'up.html'],
  ['sibling', 'out', '../Photos', 'gallery.html', 'out/gallery.html'],
  ['deeper', 'Photos/deep/er', '<abs>', 'x.html', 'Photos/deep/er/x.html'],
  ['absolute -o elsewhere', '.', '<abs>', '<root>/far/away/g.html', 'far/away/g.html'],
  ['source named through a link', 'Photos', '../link', 'same.html', 'Photos/same.html'],
];

for (const [mode, layout] of [['paged', ['-p', '100']], ['unpaged', ['-p', '0']]]) {
  describe(`page outside its source folder, ${mode}`, () => {
    let root;
    let srcDir;
    before(() => {
      root = fs.realpathSync(makeTempDir());
      srcDir = path.join(root, 'Photos');
      writeImageTree(srcDir, tree);
      fs.symlinkSync('Photos', path.join(root, 'link'));
      for (const dir of ['out', 'Photos/deep/er', 'far/away']) {
        fs.mkdirSync(path.join(root, dir), { recursive: true });
      }
    });

    for (const [name, cwd, src, out, pageRel] of places) {
      test(name, async () => {
        const fill = (v) => v.replace('<abs>', srcDir).replace('<root>', root);
        run(path.join(root, cwd), ['-s', fill(src), '-o', fill(out), ...layout]);
        const pagePath = path.join(root, pageRel);
        const gallery = {
          pagePath,
          pageUrl: pathToFileURL(pagePath).href,
          localUrl: pathToFileURL(root).href + '/',
        };
        await withGallery(getBrowser(), gallery, {
          permissions: ['clipboard-read', 'clipboard-write'],
        }, async ({ page, requests }) => {
          await page.waitForFunction(() =>
            Array.from(document.querySelectorAll('img.thumb'))
              .filter((img) => img.style.display !== 'none')
              .every((img) => img.complete));
          const thumbs = await page.$$eval('img.thumb', (imgs) =>
            imgs.filter((img) => img.style.display !== 'none')
              .map((img) => ({ alt: img.alt, width: img.naturalWidth })));
          assert.equal(thumbs.length, tree.length);
          assert.deepEqual(thumbs.filter((t) => !(t.width > 0)), [], 'thumbnails that did not load');
          // Every image request went to the source folder itself.
          const images = requests.filter((u) => u.endsWith('.png'));
          const srcUrl = pathToFileURL(srcDir).href + '/';
          assert.deepEqual(images.filter((u) => !u.startsWith(srcUrl)), []);

          for (let i = 0; i < tree.length; i++) {
            await page.evaluate((k) => openByIndex(k), i);
            const viewer = await waitForViewerImage(page);
            assert.equal(viewer.loaded, true, `viewer image ${i}`);
            await closeViewer(page);
          }
          assert.equal((await readViewer(page)).open, false);

          // [data-relpath of a folder button, path copied]
          const copies = [
            ['trip/day1', `${srcDir}/trip/day1`],
            ['여행 #1', `${srcDir}/여행 #1`],
            ['', `${srcDir}/`],
          ];
          for (const [relpath, expected] of copies) {
            await page.evaluate(() => navigator.clipboard.writeText('-'));
            await page.locator(`tr:visible .dir-path[data-relpath="${relpath}"]`)
              .first().dispatchEvent('click');
            await page.waitForFunction(
              () => navigator.clipboard.readText().then((t) => t !== '-'));
            assert.equal(await page.evaluate(() => navigator.clipboard.readText()),
              expected, `copied for "${relpath}"`);
          }
        });
      });
    }
  });
}

test('copied paths take the form of the system the page was made on', async () => {
  await withGallery(getBrowser(), (() => {
    const srcDir = path.join(makeTempDir(), 'pics');
    writeImageTree(srcDir, ['a.png']);
    run(srcDir, ['-s', srcDir, '-o', 'index.html']);
    const pagePath = path.join(srcDir, 'index.html');
    return { pagePath, pageUrl: pathToFileURL(pagePath).href };
  })(), async ({ page }) => {
    // [separator of the maker, page address, image base, folder, copied]
    const cases = [
      ['\\', 'file:///C:/pics/index.html', '', 'trip\\day1', 'C:\\pics\\trip\\day1'],
      ['\\', 'file:///C:/pics/index.html', '', '', 'C:\\pics\\'],
      ['\\', 'file:///C:/My%20Pics/%EC%82%AC/i.html', '', 'a', 'C:\\My Pics\\사\\a'],
      ['\\', 'file://server/share/pics/index.html', '', 'trip', '\\\\server\\share\\pics\\trip'],
      ['\\', 'file:///C:/out/index.html', '../Photos/', 'trip', 'C:\\Photos\\trip'],
      ['\\', 'file:///D:/out/index.html', 'file:///C:/Photos/', 'trip', 'C:\\Photos\\trip'],
      ['\\', 'file:///C:/out/index.html', 'file://server/share/pics/', 'trip', '\\\\server\\share\\pics\\trip'],
      ['\\', 'file://server/share/out/index.html', '../pics/', '', '\\\\server\\share\\pics\\'],
      ['/', 'file:///home/u/pics/index.html', '', 'trip/day1', '/home/u/pics/trip/day1'],
      ['/', 'file:///home/u/out/index.html', '../pics/', 'trip', '/home/u/pics/trip'],
    ];
    for (const [separator, href, base, rel, expected] of cases) {
      const copied = await page.evaluate(([s, h, b, r]) => {
        folderSeparator = s;
        window.imageBase = b;
        return fullPathFrom(h, r);
      }, [separator, href, base, rel]);
      assert.equal(copied, expected, `${href} + ${base} + ${rel}`);
    }
  });
});
