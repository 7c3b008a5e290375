// Swipes in the viewer on a touch screen, sent as real touch input through
// the browser: sideways steps like the arrow keys, up and down does not, and
// a swipe while the first image loads is held off like an arrow key.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import {
  buildGallery,
  openGallery,
  phone,
  readManifest,
  readViewer,
  relativeOfSource,
  sleep,
  useBrowser,
  waitForViewerImage,
  withGallery,
} from './harness.mjs';

const getBrowser = useBrowser();
let gallery;
before(() => {
  gallery = buildGallery(Array.from({ length: 6 }, (_, k) => `s${k}.png`), ['-p', '10']);
});

// One finger from (x0, y0) to (x1, y1) in a few moves.
async function swipe(page, x0, y0, x1, y1) {
  const cdp = await page.context().newCDPSession(page);
  const point = (x, y) => [{ x, y, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(x0, y0) });
  for (let step = 1; step <= 4; step++) {
    const f = step / 4;
    await cdp.send('Input.dispatchTouchEvent', {
      type: 'touchMove',
      touchPoints: point(x0 + (x1 - x0) * f, y0 + (y1 - y0) * f),
    });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

const counter = async (page) => (await readViewer(page)).counter;

test('a sideways swipe steps through the pictures, a vertical or short one does not', async () => {
  await withGallery(getBrowser(), gallery, phone, async ({ page }) => {
    await page.click('.thumb-slot[data-slot="1"]');
    await waitForViewerImage(page);
    // [from x, from y, to x, to y, counter afterwards]
    const swipes = [
      [300, 400, 80, 410, '3 / 6'],   // right to left: next
      [300, 400, 80, 380, '4 / 6'],
      [80, 400, 300, 400, '3 / 6'],   // left to right: previous
      [200, 200, 215, 650, '3 / 6'],  // down: nothing
      [200, 650, 190, 150, '3 / 6'],  // up: nothing
      [200, 400, 170, 400, '3 / 6'],  // too short for a swipe, too long for a tap
    ];
    for (const [x0, y0, x1, y1, expected] of swipes) {
      const before = await counter(page);
      await swipe(page, x0, y0, x1, y1);
      if (expected !== before) {
        await page.waitForFunction((c) => document.querySelector('.mfp-counter').textContent !== c, before);
      } else {
        await sleep(150);
      }
      assert.equal(await counter(page), expected, `swipe ${x0},${y0} -> ${x1},${y1}`);
      await waitForViewerImage(page);
    }
    assert.equal((await readViewer(page)).open, true, 'no swipe closed the viewer');
  });
});

test('a swipe while the first picture loads is held off like an arrow key', async () => {
  const probe = await openGallery(getBrowser(), gallery);
  const first = (await readManifest(probe.page))[0];
  await probe.context.close();
  const held = relativeOfSource(gallery, first.s);
  await withGallery(getBrowser(), gallery, { ...phone, hold: [held], waitUntil: 'domcontentloaded' }, async (view) => {
    const { page } = view;
    await page.waitForFunction(() => typeof openByIndex === 'function');
    await page.evaluate(() => openByIndex(0));
    await page.waitForFunction(() => $.magnificPopup.instance.isOpen);
    assert.equal(await page.evaluate(() => navBusy), true);
    await swipe(page, 300, 400, 60, 400);
    await sleep(150);
    assert.equal(await counter(page), '1 / 6');
    view.release(held);
    await waitForViewerImage(page);
    await swipe(page, 300, 400, 60, 400);
    await page.waitForFunction(() => document.querySelector('.mfp-counter').textContent === '2 / 6');
  });
});
