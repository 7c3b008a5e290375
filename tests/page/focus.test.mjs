// Where the focus goes after each control is pressed from the keyboard, and
// what the press did: the focus never falls back to the page's start, Space
// presses a focused button as Enter does, and elsewhere in the viewer it
// starts and stops the slideshow.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import {
  buildGallery,
  sleep,
  useBrowser,
  waitForViewerImage,
  withGallery,
} from './harness.mjs';

const getBrowser = useBrowser();
// 23 images: 12 pages of two in the paged form, so the page-number row
// has ellipses and is rebuilt around the pressed number.
const names = Array.from({ length: 23 }, (_, k) => `n${k}.png`);

// The focused element as the reader would name it.
const focusName = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return 'page start';
    const has = (name) => el.classList.contains(name);
    if (has('page-btn')) {
      return `page number ${el.dataset.page}${el.getAttribute('aria-current') === 'page' ? ' (current)' : ''}`;
    }
    if (has('thumb')) return `thumbnail ${el.getAttribute('data-index')}`;
    if (has('mfp-close')) return 'viewer close';
    if (has('mfp-arrow-right')) return 'viewer next';
    if (has('mfp-btn-slideshow')) return 'slideshow button';
    if (has('mfp-wrap')) return 'viewer';
    if (has('search-btn')) return 'search button';
    if (el.parentNode && el.parentNode.id === 'search-results') return `result ${el.getAttribute('data-index')}`;
    return el.id ? `#${el.id}` : `${el.tagName}.${el.className}`;
  });

const state = (page) =>
  page.evaluate(() => ({
    page: window.currentPage ?? null,
    viewer: $.magnificPopup.instance.isOpen
      ? document.querySelector('.mfp-counter')?.textContent ?? 'loading'
      : null,
    slideshow: slideshowRunning,
  }));

async function openViewerAt(page, index) {
  await page.focus(`.thumb[data-index="${index}"]`);
  await page.keyboard.press('Enter');
  await waitForViewerImage(page);
  await page.waitForSelector('.mfp-btn-slideshow');
  await page.waitForFunction(() => document.activeElement.classList.contains('mfp-wrap'));
}

// A link to picture 4 (page 2 of the paged form), and its viewer open.
function deepLink() {
  const k = 3;
  const page = typeof totalPages === 'undefined' ? '' : `page=${Math.floor(k / perPage) + 1}&`;
  return `#${page}image=${k + 1}&path=${encodeURIComponent(placeImagePath(k))}`;
}

// [control, key, the page's hash to open with, setup that focuses the
//  control, where the focus must be, what must have happened (page only in
//  the paged form)]
const rows = [
  ['page number 2', 'Enter', null, (p) => p.focus('.page-btn[data-page="2"]'),
    'page number 2 (current)', { page: 2, viewer: null }],
  ['page number 5', 'Space', null, (p) => p.focus('.page-btn[data-page="5"]'),
    'page number 5 (current)', { page: 5, viewer: null }],
  ['last page number', 'Enter', null, (p) => p.focus('.page-btn[data-page="12"]'),
    'page number 12 (current)', { page: 12, viewer: null }],
  ['next page button', 'Space', null, (p) => p.focus('#btn-next'),
    '#btn-next', { page: 2, viewer: null }],
  ['viewer close', 'Space', null, async (p) => { await openViewerAt(p, 1); await p.focus('.mfp-close'); },
    'thumbnail 1', { viewer: null, slideshow: false }],
  ['viewer close', 'Enter', null, async (p) => { await openViewerAt(p, 1); await p.focus('.mfp-close'); },
    'thumbnail 1', { viewer: null, slideshow: false }],
  ['viewer next arrow', 'Space', null, async (p) => { await openViewerAt(p, 1); await p.focus('.mfp-arrow-right'); },
    'viewer next', { viewer: '3 / 23', slideshow: false }],
  ['slideshow button', 'Space', null, async (p) => { await openViewerAt(p, 1); await p.focus('.mfp-btn-slideshow'); },
    'slideshow button', { viewer: '2 / 23', slideshow: true }],
  ['the viewer itself', 'Space', null, (p) => openViewerAt(p, 1),
    'viewer', { viewer: '2 / 23', slideshow: true }],
  ['search result', 'Space', null, async (p) => {
    await p.click('.search-btn');
    await p.fill('#search-input', 'n1');
    await p.keyboard.press('ArrowDown');
    await p.keyboard.press('ArrowDown');
  }, 'viewer', { viewer: '2 / 11', slideshow: false }],
  ['viewer a link opened', 'Escape', deepLink, (p) => waitForViewerImage(p),
    'thumbnail 3', { viewer: null }],
  ['the page start', 'Tab', null, async () => {}, 'search button', { viewer: null }],
];

for (const [mode, args, paged] of [
  ['paged', ['-p', '2'], true],
  ['unpaged', ['-p', '0'], false],
]) {
  describe(`focus after a key, ${mode}`, () => {
    let gallery;
    let links;
    before(async () => {
      gallery = buildGallery(names, args);
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        links = { deepLink: await page.evaluate(deepLink) };
      });
    });
    for (const [control, key, hash, setup, focus, happened] of rows) {
      const pagedOnly = 'page' in happened && happened.page !== undefined;
      if (pagedOnly && !paged) continue;
      test(`${key} on ${control}`, async () => {
        const options = hash ? { hash: links[hash.name] } : {};
        await withGallery(getBrowser(), gallery, options, async ({ page }) => {
          await page.waitForFunction(() => document.readyState === 'complete');
          await setup(page);
          await page.keyboard.press(key);
          const expected = { ...happened };
          if (!paged) delete expected.page;
          // The viewer moves its focus and changes pictures after a frame or
          // two: wait for the focus, then read what happened.
          let seen = '';
          for (let tries = 0; tries < 40 && seen !== focus; tries++) {
            await sleep(50);
            seen = await focusName(page);
          }
          assert.equal(seen, focus);
          const now = await state(page);
          if (!paged) delete now.page;
          for (const field of Object.keys(now)) if (!(field in expected)) delete now[field];
          assert.deepEqual(now, expected);
        });
      });
    }
  });
}
