// The search popup: what a query finds, the empty states, the return of
// the popup after the viewer closes, and Escape.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import {
  buildGallery,
  closeViewer,
  useBrowser,
  waitForViewerImage,
  withGallery,
} from './harness.mjs';

const tree = [
  'cabin.jpg',
  'ab/one.png',
  'ab/two.png',
  'Tabby.png',
  'my png notes.png',
  'lake.png',
  'fish & chips.png',
  'sub/CABINET.png',
];

const getBrowser = useBrowser();

const results = (page) =>
  page.$$eval('#search-results li', (lis) => lis.map((li) => li.textContent));
const popupShown = (page) =>
  page.evaluate(() => document.getElementById('search-popup').classList.contains('active'));

for (const [mode, args] of [
  ['paged', ['-p', '3']],
  ['unpaged', ['-p', '0']],
]) {
  describe(`search, ${mode}`, () => {
    let gallery;
    before(() => {
      gallery = buildGallery(tree, ['-e', 'png,jpg', ...args]);
    });

    test('queries match display names only, ignoring case, in list order', async () => {
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        const order = await page.evaluate(() => manifest.map((m) => m.a));
        const inOrder = (names) => order.filter((a) => names.includes(a));
        await page.click('.search-btn');
        assert.equal(await popupShown(page), true);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'search-input');
        // [typed text, names listed]
        const cases = [
          ['Ab', inOrder(['cabin', 'Tabby', 'CABINET'])],
          ['CABIN', inOrder(['cabin', 'CABINET'])],
          ['png', ['my png notes']],
          ['ab/', []],
          ['jpg', []],
          ['&', ['fish & chips']],
          ['zzz', []],
        ];
        for (const [typed, expected] of cases) {
          await page.fill('#search-input', typed);
          const listed = await results(page);
          assert.deepEqual(listed, expected.length ? expected : ['No results found'], `query ${typed}`);
        }
        // The empty-result line is not a result: a click on it opens nothing.
        await page.click('#search-results li');
        assert.equal(await page.evaluate(() => $.magnificPopup.instance.isOpen || false), false);
        await page.fill('#search-input', '');
        assert.deepEqual(await results(page), []);
      });
    });

    test('the popup comes back after the viewer closes, with its results and focus', async () => {
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        await page.click('.search-btn');
        await page.locator('#search-input').pressSequentially('ab');
        const before = await results(page);
        assert.equal(before.length, 3);
        await page.click('#search-results li:nth-child(2)');
        const viewer = await waitForViewerImage(page);
        assert.equal(viewer.counter, '2 / 3');
        assert.equal(viewer.caption, before[1]);
        assert.equal(await popupShown(page), false);
        assert.equal(await page.isVisible('.search-btn'), false, 'search button hidden under the viewer');
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => !$.magnificPopup.instance.isOpen);
        await page.waitForFunction(() => document.getElementById('search-popup').classList.contains('active'));
        assert.equal(await page.inputValue('#search-input'), 'ab');
        assert.deepEqual(await results(page), before);
        // The focus comes back a moment after the popup, once the lightbox
        // has put back its own.
        await page.waitForFunction(() => document.activeElement.id === 'search-input', null, { timeout: 5000 });
        // Closing the viewer opened from a thumbnail does not bring it back.
        await page.locator('#search-close').dispatchEvent('click');
        assert.equal(await popupShown(page), false);
        await page.click('.gallery img.thumb >> nth=0');
        await waitForViewerImage(page);
        await closeViewer(page);
        assert.equal(await popupShown(page), false);
      });
    });

    test('results open with Enter, and Escape hands the focus back to the search button', async () => {
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        await page.click('.search-btn');
        await page.fill('#search-input', 'ab');
        const listed = await results(page);
        assert.deepEqual(
          await page.$$eval('#search-results li', (lis) => lis.map((li) => [li.getAttribute('role'), li.getAttribute('aria-posinset'), li.getAttribute('aria-setsize')])),
          listed.map((_, k) => ['option', String(k + 1), String(listed.length)]),
        );
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('Enter');
        const viewer = await waitForViewerImage(page);
        assert.deepEqual([viewer.counter, viewer.caption], [`2 / ${listed.length}`, listed[1]]);
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => document.getElementById('search-popup').classList.contains('active'));
        await page.waitForFunction(() => document.activeElement.id === 'search-input');
        await page.keyboard.press('Escape');
        assert.equal(await popupShown(page), false);
        assert.equal(await page.evaluate(() => document.activeElement.className), 'search-btn');
      });
    });

    test('Escape closes a shown popup and does nothing while it is hidden', async () => {
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        const state = () =>
          page.evaluate(() => ({
            popup: document.getElementById('search-popup').className,
            page: window.currentPage ?? null,
            title: document.title,
            viewer: !!$.magnificPopup.instance.isOpen,
            body: document.body.className,
          }));
        const hidden = await state();
        await page.keyboard.press('Escape');
        assert.deepEqual(await state(), hidden);
        await page.click('.search-btn');
        await page.fill('#search-input', 'lake');
        await page.keyboard.press('Escape');
        assert.equal(await popupShown(page), false);
        // Reopened with the button, it keeps the typed text.
        await page.click('.search-btn');
        assert.equal(await page.inputValue('#search-input'), 'lake');
        assert.deepEqual(await results(page), ['lake']);
        // A click on the backdrop closes it; a click inside does not.
        await page.click('.search-container');
        assert.equal(await popupShown(page), true);
        await page.mouse.click(5, 5);
        assert.equal(await popupShown(page), false);
      });
    });

    test('the close button closes the popup under a real pointer', async () => {
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        await page.click('.search-btn');
        const covering = await page.evaluate(() => {
          const box = document.getElementById('search-close').getBoundingClientRect();
          const top = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
          return top.id || top.className;
        });
        assert.equal(covering, 'search-close', 'element on top of the close button');
        await page.click('#search-close', { timeout: 3000 });
        assert.equal(await popupShown(page), false);
      });
    });
  });
}

test('result rows keep one height whatever the name, and a cut-off name keeps its whole text as a tooltip', async () => {
  const long = 'trip ' + 'very long name '.repeat(12).trim();
  const names = ['trip plain', 'trip sunset 🌅🌄', 'trip 한국어 사진', 'trip ʎɐp ɯɐɹƃ', long];
  const gallery = buildGallery(names.map((n) => `${n}.png`), ['-p', '10']);
  await withGallery(getBrowser(), gallery, async ({ page }) => {
    await page.click('.search-btn');
    await page.fill('#search-input', 'trip');
    const rows = await page.$$eval('#search-results li', (lis) =>
      lis.map((li) => {
        const r = li.getBoundingClientRect();
        return { name: li.textContent, title: li.title, top: r.top, height: r.height, cut: li.scrollWidth > li.clientWidth };
      }));
    assert.deepEqual(rows.map((r) => r.name).sort(), [...names].sort());
    const height = rows[0].height;
    rows.forEach((r, k) => {
      assert.equal(r.height, height, `height of ${r.name}`);
      assert.equal(r.top, rows[0].top + k * height, `place of ${r.name}`);
      assert.equal(r.title, r.name);
    });
    assert.deepEqual(rows.filter((r) => r.cut).map((r) => r.name), [long]);
  });
});

// Names stored decomposed (macOS, some phones and archives) or composed are
// found by the text a keyboard types, in either form, and listed exactly
// as stored.
describe('search across Unicode forms', () => {
  const nfd = (text) => text.normalize('NFD');
  const stored = [
    nfd('école du soir'),
    nfd('사진 모음'),
    'café noir',
    nfd('Émile'),
    'plain',
    '제주 바다',
    // A syllable and a trailing jamo, as some tools store 각.
    '\uac00\u11a8 모음',
    nfd('がくせい'),
    'ガイド',
    // A compatibility ideograph, which composing turns into its unified one.
    '\uf900 古',
    'DSC 제주 밤',
  ];
  // [typed, the stored names it finds]
  const cases = [
    ['éco', [stored[0]]],
    ['사진', [stored[1]]],
    [nfd('사진'), [stored[1]]],
    [nfd('café'), [stored[2]]],
    ['ÉMI', [stored[3]]],
    // Accents count: a plain e finds école by its last letter, not café.
    ['e', [stored[0], stored[3]]],
    ['\u0301', []],
    [nfd('제주'), [stored[5], stored[10]]],
    ['dsc 제주', [stored[10]]],
    ['각', [stored[6]]],
    ['が', [stored[7]]],
    [nfd('ガイ'), [stored[8]]],
    ['\u8c48', [stored[9]]],
  ];
  for (const [mode, args] of [
    ['paged', ['-p', '2']],
    ['unpaged', ['-p', '0']],
  ]) {
    test(mode, async () => {
      const gallery = buildGallery(stored.map((name) => `${name}.png`), args);
      await withGallery(getBrowser(), gallery, async ({ page }) => {
        const manifestNames = await page.evaluate(() => manifest.map((m) => m.a));
        assert.deepEqual([...manifestNames].sort(), [...stored].sort(), 'names stay as stored');
        await page.click('.search-btn');
        for (const [typed, found] of cases) {
          await page.fill('#search-input', typed);
          const listed = await page.$$eval('#search-results li[data-index]', (lis) => lis.map((li) => li.textContent));
          assert.deepEqual(listed.sort(), [...found].sort(), `typed ${JSON.stringify(typed)}`);
        }
      });
    });
  }
});
