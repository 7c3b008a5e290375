// The viewer's caption of a tall picture with a long name: the name and the
// counter stay whole inside the window on a laptop at 200 % zoom, on the
// narrowest phone and on a plain laptop, whether or not the name can wrap
// between words.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import { buildGallery, phone, useBrowser, waitForViewerImage, withGallery } from './harness.mjs';

const getBrowser = useBrowser();

const spaced = 'A very long name of a holiday picture taken on the beach at sunset with friends and family 2026';
const unbroken = 'Holiday_at_the_beach_with_friends_and_family_sunset_over_the_water_2026_IMG_000123';

// [window, its options]
const windows = [
  ['683x384 (1366x768 at 200 %)', { viewport: { width: 683, height: 384 } }],
  ['320x640 phone', { viewport: { width: 320, height: 640 }, device: phone.device }],
  ['1366x768', { viewport: { width: 1366, height: 768 } }],
];

const galleries = new Map();
before(() => {
  for (const name of [spaced, unbroken]) {
    galleries.set(name, buildGallery([`${name}.png`, 'z.png'], ['-p', '10'], 'pics', [120, 900]));
  }
});

const readCaption = (page) =>
  page.evaluate(() => {
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    };
    const title = document.querySelector('.mfp-title');
    const counter = document.querySelector('.mfp-counter');
    return {
      window: { width: innerWidth, height: innerHeight },
      title: box(title),
      counter: box(counter),
      text: title.textContent,
      clipped: title.scrollHeight > title.clientHeight + 1 || title.scrollWidth > title.clientWidth + 1,
    };
  });

const inside = (b, w) => b.left >= 0 && b.top >= 0 && b.right <= w.width && b.bottom <= w.height;
const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;

for (const [label, options] of windows) {
  for (const name of [spaced, unbroken]) {
    test(`${label}: the caption of ${name === spaced ? 'a long name' : 'a long unbroken name'} stays inside the window`, async () => {
      await withGallery(getBrowser(), galleries.get(name), options, async ({ page }) => {
        await page.click('.gallery img.thumb-slot[data-slot="0"]');
        await waitForViewerImage(page);
        const caption = await readCaption(page);
        assert.equal(caption.text, name);
        assert.ok(inside(caption.title, caption.window), `name ${JSON.stringify(caption.title)} in ${JSON.stringify(caption.window)}`);
        assert.ok(inside(caption.counter, caption.window), `counter ${JSON.stringify(caption.counter)}`);
        assert.ok(apart(caption.title, caption.counter), 'the counter does not cover the name');
        assert.equal(caption.clipped, false, 'the whole name is shown');
      });
    });
  }
}
