// Every name the file system allows reaches its file: a generated set of
// names (each printable ASCII character at the start, middle and end of a
// file and of a first folder, every control character, spaces at either
// end, scheme- and drive-like first segments, bytes that are not UTF-8,
// Hangul, emoji) loads every thumbnail and every viewer image in both
// layouts, and no request leaves the page's folder.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import {
  makeTempDir,
  runEngine,
  samplePng,
  useBrowser,
  withGallery,
} from './harness.mjs';

// Each entry: the folder names and file name of one image, as bytes.
function generatedNames() {
  const names = [];
  const add = (...parts) => names.push(parts.map((p) => (Buffer.isBuffer(p) ? p : Buffer.from(p))));
  for (let code = 0x20; code < 0x7f; code++) {
    const c = String.fromCharCode(code);
    if (c === '/') continue;
    add(`${c}start.png`);
    add(`mid${c}dle.png`);
    add(`end${c}.png`);
    add(`${c}first`, 'x.png');
    add(`first${c}`, 'y.png');
  }
  for (const code of [...Array(0x20).keys()].slice(1).concat([0x7f])) {
    const c = String.fromCharCode(code);
    add(`${c}lead.png`);
    add(`ctl${c}mid.png`);
    add(`dir${c}`, `${c}.png`);
  }
  add(' both ends .png');
  add('  two.png');
  add(' dir ', ' x .png');
  add('http:127.0.0.1:8765', 'tracker.png');
  add('javascript:alert(1)', 'x.png');
  add('c|', 'x.png');
  add('c:', 'x.png');
  add('Z|', 'deeper', 'x.png');
  add('a:b.png');
  add(Buffer.from('caf\xe9.png', 'latin1'));
  add(Buffer.from([0xff, 0xfe]), 'x.png');
  add(Buffer.from('ok\xc3', 'latin1'), Buffer.from('\xa9\xe9.png', 'latin1'));
  add(Buffer.from([0xed, 0xa0, 0x80, 0x2e, 0x70, 0x6e, 0x67])); // a surrogate
  add('사진', '여행 한장.png');
  add('😀 🎉.png');
  add('%41%2F', '#?.png');
  return names;
}

function writeNames(root, names) {
  const sep = Buffer.from('/');
  names.forEach((parts, k) => {
    const folder = Buffer.concat([Buffer.from(root), ...parts.slice(0, -1).flatMap((p) => [sep, p])]);
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(Buffer.concat([folder, sep, parts[parts.length - 1]]), samplePng(k, 8, 6));
  });
}

const getBrowser = useBrowser();

for (const [mode, args] of [['paged', ['-p', '5000']], ['unpaged', ['-p', '0']]]) {
  describe(`generated names, ${mode}`, () => {
    const names = generatedNames();
    let gallery;
    before(() => {
      const srcDir = path.join(makeTempDir(), 'names');
      writeNames(srcDir, names);
      gallery = { srcDir, ...runEngine(srcDir, args) };
    });

    test('every thumbnail and every viewer image loads, nothing leaves the folder', async () => {
      await withGallery(getBrowser(), gallery, async ({ page, requests, folderUrl }) => {
        // Static thumbnails load lazily: ask for all of them now.
        await page.evaluate(() => document.querySelectorAll('img.thumb').forEach((img) => {
          img.loading = 'eager';
        }));
        await page.waitForFunction(() =>
          Array.from(document.querySelectorAll('img.thumb'))
            .filter((img) => img.style.display !== 'none')
            .every((img) => img.complete), null, { timeout: 60000 });
        const thumbs = await page.$$eval('img.thumb', (imgs) =>
          imgs.filter((img) => img.style.display !== 'none')
            .map((img) => ({ src: img.getAttribute('src'), width: img.naturalWidth })));
        assert.equal(thumbs.length, names.length, 'one thumbnail per image');
        assert.deepEqual(thumbs.filter((t) => !(t.width > 0)).map((t) => t.src), [],
          'thumbnails that did not load');

        // The viewer moves through the whole list; each image must load.
        const broken = await page.evaluate(async () => {
          const failed = [];
          openByIndex(0);
          const loaded = (i) => new Promise((resolve) => {
            const started = Date.now();
            (function poll() {
              const inst = $.magnificPopup.instance;
              const img = document.querySelector('.mfp-content img.mfp-img');
              if (inst.isOpen && inst.index === i && img && img.complete && !navBusy) {
                resolve(img.naturalWidth > 0 ? null : img.getAttribute('src'));
              } else if (Date.now() - started > 5000) {
                resolve('timeout at ' + i);
              } else {
                setTimeout(poll, 5);
              }
            })();
          });
          for (let i = 0; i < manifest.length; i++) {
            if (i > 0) $.magnificPopup.instance.goTo(i);
            const problem = await loaded(i);
            if (problem) failed.push(problem);
          }
          $.magnificPopup.close();
          return failed;
        });
        assert.deepEqual(broken, [], 'viewer images that did not load');

        const outside = requests.filter((u) => !u.startsWith(folderUrl) || !u.startsWith('file://'));
        assert.deepEqual(outside, [], 'requests outside the page folder');
      });
    });
  });
}
