// The reader's place in the address: reload, back, forward and a link sent
// to someone land on the same page and picture; a gallery made anew with
// more images still finds the picture; a fragment naming nothing is ignored.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import {
  buildGallery,
  readSlots,
  readViewer,
  runEngine,
  useBrowser,
  waitForViewerImage,
  withGallery,
  writeImageTree,
} from './harness.mjs';

const getBrowser = useBrowser();
// 23 images, 5 per page: five pages, the last one with three.
const names = Array.from({ length: 23 }, (_, k) => `day${k % 2}/p${String(k).padStart(2, '0')}.png`);

// What the reader has in front of them.
const place = (page) =>
  page.evaluate(() => ({
    hash: location.hash,
    page: window.currentPage ?? null,
    title: document.title,
    viewer: $.magnificPopup.instance.isOpen
      ? document.querySelector('.mfp-counter')?.textContent ?? 'loading'
      : null,
  }));

async function settle(page, expected) {
  await page.waitForFunction((want) => {
    const open = $.magnificPopup.instance.isOpen;
    const counter = open ? document.querySelector('.mfp-counter')?.textContent : null;
    return location.hash === want.hash && (want.viewer ? counter === want.viewer : !open) &&
      (want.page === undefined || window.currentPage === want.page);
  }, expected);
  if (expected.viewer) await waitForViewerImage(page);
}

describe('paged', () => {
  let gallery;
  let manifest;
  before(async () => {
    gallery = buildGallery(names, ['-p', '5', '--title', 'Trip']);
    await withGallery(getBrowser(), gallery, async ({ page }) => {
      manifest = await page.evaluate(() => manifest.map((m) => ({ s: m.s, a: m.a })));
    });
  });
  const imageHash = (p, k) => `#page=${p}&image=${k + 1}&path=${manifest[k].s}`;

  const title = (p) => `Trip - Page ${p} / 5`;

  test('pages and the viewer are kept through reload, back and forward', async () => {
    await withGallery(getBrowser(), gallery, async ({ page }) => {
      await page.click('.page-btn[data-page="2"]');
      await page.click('.page-btn[data-page="4"]');
      assert.deepEqual(await place(page), { hash: '#page=4', page: 4, title: title(4), viewer: null });
      await page.click('.thumb-slot[data-slot="1"]');
      await settle(page, { hash: imageHash(4, 16), viewer: '17 / 23' });
      // Moving inside the viewer replaces the entry rather than adding one.
      const length = await page.evaluate(() => history.length);
      await page.keyboard.press('ArrowRight');
      await settle(page, { hash: imageHash(4, 17), viewer: '18 / 23' });
      assert.equal(await page.evaluate(() => history.length), length);

      await page.reload();
      await settle(page, { hash: imageHash(4, 17), page: 4, viewer: '18 / 23' });
      assert.equal(await page.title(), title(4));
      assert.equal((await readSlots(page)).thumbs[0].index, '15');

      // [step, what the reader then has]
      const steps = [
        ['back', { hash: '#page=4', page: 4, viewer: null }],
        ['back', { hash: '#page=2', page: 2, viewer: null }],
        ['back', { hash: '', page: 1, viewer: null }],
        ['forward', { hash: '#page=2', page: 2, viewer: null }],
        ['forward', { hash: '#page=4', page: 4, viewer: null }],
        ['forward', { hash: imageHash(4, 17), page: 4, viewer: '18 / 23' }],
      ];
      for (const [step, expected] of steps) {
        await (step === 'back' ? page.goBack() : page.goForward());
        await settle(page, expected);
        assert.equal(await page.title(), title(expected.page), `${step} to ${expected.hash}`);
      }
    });
  });

  test('closing the viewer steps back over its entry', async () => {
    await withGallery(getBrowser(), gallery, async ({ page }) => {
      await page.click('.page-btn[data-page="3"]');
      await page.click('.thumb-slot[data-slot="0"]');
      await settle(page, { hash: imageHash(3, 10), viewer: '11 / 23' });
      await page.keyboard.press('Escape');
      await settle(page, { hash: '#page=3', page: 3 });
      // Back now leaves page 3; it does not bring the picture back.
      await page.goBack();
      await settle(page, { hash: '', page: 1 });
      await page.goForward();
      await settle(page, { hash: '#page=3', page: 3 });
    });
  });

  test('a burst of moves ends with the last picture in the address, one entry for all', async () => {
    await withGallery(getBrowser(), gallery, async ({ page }) => {
      await page.click('.thumb-slot[data-slot="0"]');
      await settle(page, { hash: imageHash(1, 0), viewer: '1 / 23' });
      const length = await page.evaluate(() => history.length);
      for (let n = 0; n < 30; n++) await page.keyboard.press('ArrowRight');
      // 30 steps from the first of 23 pictures wrap round to the eighth.
      await settle(page, { hash: imageHash(1, 7), viewer: '8 / 23' });
      assert.equal(await page.evaluate(() => history.length), length);
    });
  });

  test('a picture opened among search matches is named by its place in the whole list', async () => {
    await withGallery(getBrowser(), gallery, async ({ page }) => {
      await page.evaluate(() => openBySearchResults([manifest[3], manifest[12], manifest[20]], manifest[12].i));
      await settle(page, { hash: imageHash(1, 12), viewer: '2 / 3' });
      await page.keyboard.press('ArrowRight');
      await settle(page, { hash: imageHash(1, 20), viewer: '3 / 3' });
      await page.reload();
      // Back in the whole list, over the page the reader was on.
      await settle(page, { hash: imageHash(1, 20), page: 1, viewer: '21 / 23' });
    });
  });

  test('a link sent to someone opens the page and the picture', async () => {
    const hash = imageHash(5, 21);
    await withGallery(getBrowser(), gallery, { hash }, async ({ page }) => {
      await settle(page, { hash, page: 5, viewer: '22 / 23' });
      assert.equal(await page.title(), title(5));
      assert.equal((await readViewer(page)).caption, manifest[21].a);
      // No entry of its own to step back over: closing drops the picture.
      await page.keyboard.press('Escape');
      await settle(page, { hash: '#page=5', page: 5 });
    });
  });

  test('a fragment that names no page or picture is ignored', async () => {
    // [fragment, page shown, viewer counter]
    const cases = [
      ['#page=0', 1, null],
      ['#page=6', 1, null],
      ['#page=2x', 1, null],
      ['#page=-2', 1, null],
      ['#image=24', 1, null],
      ['#image=3&path=nothing.png', 1, null],
      ['#image=3&path=%E0%A4%A', 1, null],
      ['#junk', 1, null],
      ['#page=2&image=99', 2, null],
      ['#page=2&image=7', 2, '7 / 23'],
    ];
    for (const [hash, shown, viewer] of cases) {
      await withGallery(getBrowser(), gallery, { hash }, async ({ page }) => {
        await settle(page, { hash, page: shown, viewer });
        assert.equal(await page.title(), title(shown), hash);
      });
    }
  });

  test('a picture is found by its path when its position names another one', async () => {
    // A link whose position now holds another picture, as after images were
    // added, and a real gallery made anew with ten more images.
    const grown = buildGallery(names, ['-p', '5']);
    writeImageTree(grown.srcDir, Array.from({ length: 10 }, (_, k) => `day1/a${k}.png`));
    runEngine(grown.srcDir, ['-p', '5']);
    for (const [target, link] of [[gallery, `#page=1&image=1&path=${manifest[21].s}`], [grown, imageHash(5, 21)]]) {
      await withGallery(getBrowser(), target, { hash: link }, async ({ page }) => {
        const now = await page.evaluate((s) => manifest.findIndex((m) => m.s === s), manifest[21].s);
        await page.waitForFunction(() => $.magnificPopup.instance.isOpen);
        const viewer = await waitForViewerImage(page);
        const total = target === gallery ? 23 : 33;
        assert.deepEqual(
          { caption: viewer.caption, counter: viewer.counter, page: await page.evaluate(() => window.currentPage) },
          { caption: manifest[21].a, counter: `${now + 1} / ${total}`, page: Math.floor(now / 5) + 1 },
          link,
        );
      });
    }
  });
});

test('unpaged: the open picture is kept and back closes it', async () => {
  const gallery = buildGallery(names.slice(0, 6), ['-p', '0']);
  await withGallery(getBrowser(), gallery, async ({ page }) => {
    await page.click('.gallery img.thumb[data-index="4"]');
    const hash = `#image=5&path=${await page.getAttribute('.gallery img.thumb[data-index="4"]', 'src')}`;
    await settle(page, { hash, viewer: '5 / 6' });
    await page.reload();
    await settle(page, { hash, viewer: '5 / 6' });
    await page.goBack();
    await settle(page, { hash: '', viewer: null });
    await page.goForward();
    await settle(page, { hash, viewer: '5 / 6' });
    assert.equal(await page.evaluate(() => typeof window.currentPage), 'undefined');
  });
});

test('names that mean something in an address survive the round trip', async () => {
  const odd = ['a&b=c.png', 'x #1.png', '100% sure.png', '사진/한 장.png'];
  const gallery = buildGallery(odd, ['-p', '10']);
  await withGallery(getBrowser(), gallery, async ({ page }) => {
    const count = odd.length;
    for (let k = 0; k < count; k++) {
      await page.evaluate((i) => openByIndex(i), k);
      await waitForViewerImage(page);
      const hash = await page.evaluate(() => location.hash);
      await page.reload();
      await settle(page, { hash, viewer: `${k + 1} / ${count}` });
      // The reload kept the opening's entry: closing steps back over it.
      await page.keyboard.press('Escape');
      await settle(page, { hash: '', page: 1 });
    }
  });
});
