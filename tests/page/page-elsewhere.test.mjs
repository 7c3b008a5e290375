// A page written into another folder than its source folder (a parent, a
// sibling, a deeper folder, through a link) loads every thumbnail and
// viewer image and copies the real folder paths; Windows pages copy
// Windows paths. A page whose path goes through a link is opened both by
// the path given and by where it landed.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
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
//  the page's addresses (under the temp root)]
const places = [
  ['parent', '.', 'Photos', 'index.html', 'index.html'],
  ['parent through -o ..', 'Photos', '.', '../up.html', 'up.html'],
  ['sibling', 'out', '../Photos', 'gallery.html', 'out/gallery.html'],
  ['deeper', 'Photos/deep/er', '<abs>', 'x.html', 'Photos/deep/er/x.html'],
  ['absolute -o elsewhere', '.', '<abs>', '<root>/far/away/g.html', 'far/away/g.html'],
  ['source named through a link', 'Photos', '../link', 'same.html', 'Photos/same.html'],
  // x/y -> far/away: one relative base serves both addresses.
  ['-o through a link, same depth', '.', 'Photos', 'x/y/g.html', ['x/y/g.html', 'far/away/g.html']],
  // outlink -> far/away: no relative base serves both.
  ['-o through a link, other depth', '.', 'Photos', 'outlink/g.html',
    ['outlink/g.html', 'far/away/g.html']],
  // cur -> Photos: the page lands in its source folder.
  ['-o through a link into the source', '.', 'Photos', 'cur/c.html', ['cur/c.html', 'Photos/c.html']],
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
      for (const dir of ['out', 'Photos/deep/er', 'far/away', 'x']) {
        fs.mkdirSync(path.join(root, dir), { recursive: true });
      }
      fs.symlinkSync('../far/away', path.join(root, 'x/y'));
      fs.symlinkSync('far/away', path.join(root, 'outlink'));
      fs.symlinkSync('Photos', path.join(root, 'cur'));
    });

    for (const [name, cwd, src, out, addresses] of places) {
      test(name, async () => {
        const fill = (v) => v.replace('<abs>', srcDir).replace('<root>', root);
        run(path.join(root, cwd), ['-s', fill(src), '-o', fill(out), ...layout]);
        for (const pageRel of [addresses].flat()) {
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
            assert.deepEqual(thumbs.filter((t) => !(t.width > 0)), [], `thumbnails that did not load from ${pageRel}`);
            // Every image request went to the source folder itself, by
            // whatever address.
            const images = requests.filter((u) => u.endsWith('.png'));
            assert.deepEqual(images.filter((u) =>
              !fs.realpathSync(fileURLToPath(u)).startsWith(srcDir + '/')), [], pageRel);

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
              const copied = await page.evaluate(() => navigator.clipboard.readText());
              // A page that landed in its source folder through a link copies
              // the path through that link when opened there: the same folder.
              const sameFolder = fs.realpathSync(copied) === fs.realpathSync(expected) &&
                copied.endsWith('/') === expected.endsWith('/');
              assert.ok(copied === expected || (pageRel.startsWith('cur/') && sameFolder),
                `copied for "${relpath}" from ${pageRel}: ${copied}, expected ${expected}`);
            }
          });
        }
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
