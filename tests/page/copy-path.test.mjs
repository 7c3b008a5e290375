// A click on a folder in the file table copies that folder's full path
// on this machine and confirms it with a toast that lives one second.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import {
  buildGallery,
  useBrowser,
  withGallery,
} from './harness.mjs';

const tree = ['b.png', 'trip/day1/a.png', 'trip/c.png'];

const getBrowser = useBrowser();

// Records what reaches the clipboard by either route, and still lets the
// browser do the copy itself.
function watchCopies() {
  window.__vtnCopies = [];
  // Each time the toast shows, its text: on a busy machine its one second
  // can be over before a test gets to look.
  // The page shows it by setting its text, then its class, in one task.
  window.__vtnToasts = [];
  new MutationObserver((records) => {
    const el = document.getElementById('copy-toast');
    const set = records.some((r) => r.target === el && r.type === 'childList' && r.addedNodes.length);
    if (set && el.classList.contains('show-toast')) window.__vtnToasts.push(el.textContent);
  }).observe(document, { subtree: true, childList: true });
  const clip = navigator.clipboard;
  if (clip && clip.writeText) {
    const write = clip.writeText.bind(clip);
    clip.writeText = (text) => {
      const entry = { route: 'clipboard', text, done: false };
      window.__vtnCopies.push(entry);
      return write(text).finally(() => (entry.done = true));
    };
  }
  const exec = document.execCommand.bind(document);
  document.execCommand = (command, ...rest) => {
    const entry = { route: 'selection', text: String(document.getSelection()), done: false };
    const active = document.activeElement;
    if (active && active.tagName === 'TEXTAREA') entry.text = active.value;
    window.__vtnCopies.push(entry);
    try {
      return exec(command, ...rest);
    } finally {
      entry.done = true;
    }
  };
}

const copies = (page) => page.evaluate(() => window.__vtnCopies.map((c) => ({ ...c })));
async function waitForCopies(page, count) {
  await page.waitForFunction(
    (n) => window.__vtnCopies.length >= n && window.__vtnCopies.every((c) => c.done),
    count,
  );
}
const toast = (page) =>
  page.evaluate(() => {
    const el = document.getElementById('copy-toast');
    return el ? { text: el.textContent, shown: el.classList.contains('show-toast') } : null;
  });
const toastsShown = (page) => page.evaluate(() => window.__vtnToasts.length);
// The text of the toast shown after the first `count`.
async function nextToast(page, count) {
  await page.waitForFunction((n) => window.__vtnToasts.length > n, count);
  return page.evaluate((n) => window.__vtnToasts[n], count);
}

async function dirButtonFor(page, relpath) {
  return page.locator(`tr:visible .dir-path[data-relpath="${relpath}"]`).first();
}

for (const [folderName, mode, args] of [
  ['pics', 'paged', ['-p', '10']],
  ['pics', 'unpaged', ['-p', '0']],
  ['my pics 사진 #1 %20', 'paged', ['-p', '10']],
]) {
  describe(`copy path from "${folderName}", ${mode}`, () => {
    let gallery;
    before(() => {
      gallery = buildGallery(tree, args, folderName);
    });

    test('copies the POSIX path of a subfolder and of the page folder', async () => {
      await withGallery(getBrowser(), gallery, {
        permissions: ['clipboard-read', 'clipboard-write'],
        beforeLoad: (page) => page.addInitScript(watchCopies),
      }, async ({ page }) => {
        const secure = await page.evaluate(() => window.isSecureContext);
        // [data-relpath of the button, path that must reach the clipboard]
        const cases = [
          ['trip/day1', `${gallery.srcDir}/trip/day1`],
          ['trip', `${gallery.srcDir}/trip`],
          ['', `${gallery.srcDir}/`],
        ];
        for (const [relpath, expected] of cases) {
          const before = (await copies(page)).length;
          const toasts = await toastsShown(page);
          // The page folder's button has no text, hence no size: it takes
          // a click event but no pointer.
          const button = await dirButtonFor(page, relpath);
          if (relpath) await button.click();
          else await button.dispatchEvent('click');
          await waitForCopies(page, before + 1);
          const copy = (await copies(page))[before];
          assert.equal(copy.route, secure ? 'clipboard' : 'selection', 'copy route');
          assert.equal(copy.text, expected, `copied for "${relpath}"`);
          assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expected);
          assert.equal(await nextToast(page, toasts), 'Path copied');
        }
        assert.equal(
          await page.evaluate(() => document.querySelectorAll('textarea').length),
          0,
          'no helper element is left behind',
        );
        const toasts = await toastsShown(page);
        await page.evaluate(() => copyText(''));
        assert.equal(await nextToast(page, toasts), 'Copy failed');
      });
    });
  });
}

describe('copy by selection when the clipboard interface cannot be used', () => {
  // [case, script run before the page's own, routes the copy takes]
  const cases = [
    [
      'no clipboard interface',
      () => Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => undefined, configurable: true }),
      ['selection'],
    ],
    [
      'clipboard write refused',
      () => (navigator.clipboard.writeText = () => Promise.reject(new Error('refused'))),
      ['clipboard', 'selection'],
    ],
  ];
  let gallery;
  before(() => {
    gallery = buildGallery(tree, ['-p', '10']);
  });
  for (const [name, breakClipboard, routes] of cases) {
    test(name, async () => {
      await withGallery(getBrowser(), gallery, {
        permissions: ['clipboard-read', 'clipboard-write'],
        beforeLoad: async (page) => {
          await page.addInitScript(breakClipboard);
          await page.addInitScript(watchCopies);
        },
      }, async (view) => {
        const { page } = view;
        await (await dirButtonFor(page, 'trip/day1')).click();
        await waitForCopies(page, routes.length);
        const seen = await copies(page);
        const expected = `${gallery.srcDir}/trip/day1`;
        assert.deepEqual(seen.map((c) => [c.route, c.text]), routes.map((r) => [r, expected]));
        assert.equal(await nextToast(page, 0), 'Path copied');
        // The system clipboard holds the path: read it from a second page.
        const reader = await view.context.newPage();
        await reader.goto(gallery.pageUrl);
        assert.equal(await reader.evaluate(() => navigator.clipboard.readText()), expected);
        assert.equal(await page.evaluate(() => document.querySelectorAll('textarea').length), 0);
      });
    });
  }
});

test('the toast lives one second after the last copy', async () => {
  const gallery = buildGallery(tree, ['-p', '10']);
  await withGallery(getBrowser(), gallery, {
    permissions: ['clipboard-read', 'clipboard-write'],
    beforeLoad: async (page) => {
      await page.addInitScript(watchCopies);
      await page.clock.install();
    },
  }, async ({ page }) => {
    await page.clock.pauseAt(Date.now() + 60000);
    // A screen reader announces the toast's text without moving the focus.
    assert.deepEqual(
      await page.evaluate(() => ['role', 'aria-live'].map((name) => document.getElementById('copy-toast').getAttribute(name))),
      ['status', 'polite'],
    );
    const button = await dirButtonFor(page, 'trip');
    const shownAfter = async (ms) => {
      await page.clock.runFor(ms);
      return (await toast(page)).shown;
    };
    await button.click();
    await waitForCopies(page, 1);
    // The confirmation follows the clipboard's promise.
    await nextToast(page, 0);
    assert.equal(await shownAfter(0), true);
    assert.equal(await shownAfter(990), true, 'shown just before one second');
    assert.equal(await shownAfter(20), false, 'hidden after one second');

    await button.click();
    await waitForCopies(page, 2);
    await nextToast(page, 1);
    assert.equal(await shownAfter(500), true);
    await button.click();
    await waitForCopies(page, 3);
    await nextToast(page, 2);
    assert.equal(await shownAfter(900), true, '1.4 s after the first copy, 0.9 s after the second');
    assert.equal(await shownAfter(90), true);
    assert.equal(await shownAfter(20), false, 'hidden one second after the second copy');
  });
});

// Folder names holding control characters, or stored decomposed: the
// folder cell shows them and the copy gives the real path, byte for byte
// (a CR read back as LF would name another folder).
describe('copy path of folders with control characters in their names', () => {
  const folders = [
    'cr\rfolder',
    'lf\nfolder',
    'crlf\r\nfolder',
    'esc\x1b[31mred',
    'tab\there',
    'bell\x07 del\x7f',
    'e\u0301cole NFD',
  ];
  const images = folders.map((folder, k) => `${folder}/shot${k}.png`);
  for (const [mode, args] of [
    ['paged', ['-p', '10']],
    ['unpaged', ['-p', '0']],
  ]) {
    test(mode, async () => {
      const gallery = buildGallery(images, args);
      await withGallery(getBrowser(), gallery, {
        permissions: ['clipboard-read', 'clipboard-write'],
        beforeLoad: (page) => page.addInitScript(watchCopies),
      }, async ({ page }) => {
        for (const folder of folders) {
          const before = (await copies(page)).length;
          const shown = await page.evaluate((name) => {
            const button = Array.from(document.querySelectorAll('.dir-path'))
              .find((b) => b.getAttribute('data-relpath') === name);
            if (!button) return null;
            button.click();
            return { text: button.textContent, tooltip: button.title };
          }, folder);
          assert.ok(shown, `a folder button for ${JSON.stringify(folder)}`);
          assert.equal(shown.text, `${folder}/`);
          assert.equal(shown.tooltip, `${gallery.srcDir}/${folder}`);
          await waitForCopies(page, before + 1);
          assert.equal((await copies(page))[before].text, `${gallery.srcDir}/${folder}`, JSON.stringify(folder));
        }
      });
    });
  }
});
