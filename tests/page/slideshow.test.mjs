// The slideshow: space toggles it, it wraps after the last image, closing
// the viewer stops it, and space in the search field stays a space.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import {
  buildGallery,
  closeViewer,
  readViewer,
  useBrowser,
  waitForViewerImage,
  withGallery,
} from './harness.mjs';

const getBrowser = useBrowser();
let gallery;
before(() => {
  gallery = buildGallery(['a.png', 'b.png', 'c.png', 'd.png'], ['-p', '2']);
});

// The page's timers run on Playwright's clock, so five-second ticks take
// no real time.
const withClock = (body) =>
  withGallery(getBrowser(), gallery, { beforeLoad: (page) => page.clock.install() }, body);

const playButton = (page) =>
  page.evaluate(() => {
    const buttons = Array.from(document.querySelectorAll('.mfp-btn-slideshow'));
    return {
      count: buttons.length,
      text: buttons[0]?.textContent ?? null,
      tooltip: buttons[0]?.title ?? null,
      running: slideshowRunning,
    };
  });

async function openViewerAt(page, index) {
  await page.evaluate((i) => openByIndex(i), index);
  await waitForViewerImage(page);
  await page.clock.runFor(150); // the play button appears after 100 ms
  await page.waitForFunction(() => document.querySelector('.mfp-btn-slideshow'));
}

test('space starts and stops the slideshow, which wraps after the last image', async () => {
  await withClock(async ({ page }) => {
    await openViewerAt(page, 2);
    assert.deepEqual(await playButton(page), { count: 1, text: '>', tooltip: 'Play', running: false });
    await page.keyboard.press('Space');
    assert.deepEqual(await playButton(page), { count: 1, text: '||', tooltip: 'Stop', running: true });
    const counters = [(await readViewer(page)).counter];
    for (let tick = 0; tick < 3; tick++) {
      await page.clock.runFor(5000);
      counters.push((await waitForViewerImage(page)).counter);
    }
    assert.deepEqual(counters, ['3 / 4', '4 / 4', '1 / 4', '2 / 4']);
    await page.keyboard.press('Space');
    assert.deepEqual(await playButton(page), { count: 1, text: '>', tooltip: 'Play', running: false });
    await page.clock.runFor(12000);
    assert.equal((await readViewer(page)).counter, '2 / 4', 'a stopped slideshow does not move');
    // The button itself toggles too.
    await page.click('.mfp-btn-slideshow');
    assert.deepEqual(await playButton(page), { count: 1, text: '||', tooltip: 'Stop', running: true });
    assert.equal((await readViewer(page)).open, true, 'the button click does not close the viewer');
  });
});

test('closing the viewer stops the slideshow and resets the button', async () => {
  await withClock(async ({ page }) => {
    await openViewerAt(page, 0);
    await page.keyboard.press('Space');
    assert.equal((await playButton(page)).text, '||');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !$.magnificPopup.instance.isOpen);
    assert.equal(await page.evaluate(() => slideshowRunning), false);
    assert.equal(await page.evaluate(() => slideshowBtn && slideshowBtn.textContent), '>');
    await page.clock.runFor(20000);
    assert.equal((await readViewer(page)).open, false, 'no tick reopens the viewer');
    // Opened again, the viewer offers one play button, ready to start.
    await openViewerAt(page, 1);
    assert.deepEqual(await playButton(page), { count: 1, text: '>', tooltip: 'Play', running: false });
    await closeViewer(page);
  });
});

test('space typed into the search field is a space', async () => {
  await withClock(async ({ page }) => {
    await page.click('.search-btn');
    await page.locator('#search-input').pressSequentially('a b');
    assert.equal(await page.inputValue('#search-input'), 'a b');
    assert.equal(await page.evaluate(() => slideshowRunning), false);
  });
});
