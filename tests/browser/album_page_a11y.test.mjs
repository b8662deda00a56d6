// SPDX-License-Identifier: MIT
// The album page for everyone: axe-core finds no serious or critical fault in any of the
// page's states at laptop and phone size, every text reads at 4.5:1 or more (over the map on
// a ground of its own, which axe cannot judge), and the dialogs keep and give back the focus.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { browserSession, makeJpeg, revealEntry, templatePath, writePageFromTable } from './support.mjs';

const Laptop = { width: 1366, height: 768 };
const Phone = { width: 390, height: 844 };
const template = process.env.VELQUIST_TEMPLATE_UNDER_TEST || templatePath;
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const session = browserSession();
const item = (index) => `#photo-list .photo-item[data-index="${index}"]`;

// Three days, a spot of three photos and one photo without a position, so that every part of
// the page shows: day headings, the filter, groups, a spot, the list's kinds.
function rows(thumbnail) {
  const out = [];
  for (let day = 0; day < 3; day++) {
    for (let k = 0; k < 6; k++) {
      out.push({ name: `day${day + 1}-photo-${k + 1}.jpg`, time: `2023:05:${14 + day} ${10 + k}:00:00`,
        lat: (38.70 + day * 0.04 + k * 0.004).toFixed(5), lng: (-9.20 + day * 0.05).toFixed(5), thumbnail });
    }
  }
  for (let k = 0; k < 3; k++) {
    out.push({ name: `IMG_20230517_09150${k}.jpg`, time: `2023:05:17 09:15:0${k}`, lat: '38.85000', lng: '-9.05000', thumbnail });
  }
  out.push({ name: 'lost.jpg', time: '2023:05:17 10:00:00', lat: '', lng: '' });
  return out;
}

let folder;
// Made by the first test that needs it, once the session's browser is there.
let made = null;
async function makeAlbum() {
  const thumbnail = await makeJpeg(session.browser, { width: 160, height: 120, label: 't', quality: 0.7 });
  folder = session.folder('a11y');
  writePageFromTable(rows(thumbnail), join(folder, 'my_album.html'), template);
}

async function withAlbum(options, body) {
  made ??= makeAlbum();
  await made;
  const opened = await session.openAlbum(join(folder, 'my_album.html'), options);
  try {
    await body(opened.page, opened);
  } finally {
    await opened.context.close();
  }
}

// The serious and critical findings of axe-core on the page as it is now.
async function axeFaults(page) {
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ content: axeSource });
  const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join('; ')}`);
}

// Every text shown, with the contrast it has on the ground it stands on. The ground is found
// by going up from the text through backgrounds that let the next one show, to the first
// opaque one; text that reaches the map's tiles, or a picture, without one has no ground the
// page controls and is named as such. Disabled controls are left out, as WCAG leaves them.
async function textContrasts(page) {
  return page.evaluate(() => {
    const parse = (colour) => {
      const m = colour.match(/[\d.]+/g).map(Number);
      return { r: m[0], g: m[1], b: m[2], a: m.length > 3 ? m[3] : 1 };
    };
    const over = (top, bottom) => ({
      r: top.r * top.a + bottom.r * (1 - top.a), g: top.g * top.a + bottom.g * (1 - top.a),
      b: top.b * top.a + bottom.b * (1 - top.a), a: 1,
    });
    const luminance = (c) => {
      const f = (v) => { const x = v / 255; return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4; };
      return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b);
    };
    const found = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) {
      const node = walker.currentNode;
      if (!node.textContent.trim()) continue;
      const owner = node.parentElement;
      if (owner.closest('script, style, .visually-hidden, [aria-disabled="true"], :disabled, .leaflet-disabled')) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      const rect = range.getBoundingClientRect();
      if (rect.width < 1 || rect.height < 1 || rect.bottom < 0 || rect.top > innerHeight ||
          rect.right < 0 || rect.left > innerWidth) continue;
      const style = getComputedStyle(owner);
      if (style.visibility !== 'visible' || +style.opacity === 0) continue;
      const layers = [];
      let ground = null;
      let reason = '';
      for (let e = owner; e; e = e.parentElement) {
        const s = getComputedStyle(e);
        if (s.backgroundImage !== 'none') { reason = 'stands on a picture'; break; }
        if (e.classList.contains('leaflet-container')) { reason = 'stands on the map without a ground of its own'; break; }
        const bg = parse(s.backgroundColor);
        if (bg.a > 0) layers.push(bg);
        if (bg.a >= 1) { ground = bg; break; }
      }
      if (!ground && !reason) ground = { r: 255, g: 255, b: 255, a: 1 };
      const text = node.textContent.trim().slice(0, 40);
      const where = owner.className || owner.id;
      const inMap = !!owner.closest('#map');
      if (!ground) { found.push({ text, where, inMap, ratio: 0, reason }); continue; }
      let back = layers.pop();
      while (layers.length) back = over(layers.pop(), back);
      const fore = over(parse(style.color), back);
      const [a, b] = [luminance(fore), luminance(back)].sort((x, y) => y - x);
      found.push({ text, where, inMap, ratio: (a + 0.05) / (b + 0.05) });
    }
    return found;
  });
}

function assertReadable(found, state) {
  const poor = found.filter((t) => t.ratio < 4.5)
    .map((t) => `"${t.text}" (${t.where}) ${t.reason || `${t.ratio.toFixed(2)}:1`}`);
  assert.deepEqual(poor, [], `texts below 4.5:1 ${state}`);
}

// The states the page can be in, each reached as a user reaches it.
const States = [
  ['as opened', async () => {}],
  ['with a popup', async (page) => {
    await page.click(item(1));
    await page.waitForSelector('.leaflet-popup .popup-name');
    await page.waitForTimeout(600);
  }],
  ['with the large view', async (page) => {
    await page.focus(item(2));
    await page.keyboard.press('Enter');
    await page.waitForSelector('#viewer:not([hidden])');
  }],
  ['with the spot gallery', async (page) => {
    await revealEntry(page, 18);
    await page.click(item(18));
    const all = page.locator('.leaflet-popup button', { hasText: 'All 3 here' });
    await all.waitFor();
    await all.click();
    await page.waitForSelector('#gallery:not([hidden]) .gallery-item');
  }],
  ['with a chosen day', async (page) => {
    await page.selectOption('#day-filter', { index: 2 });
    await page.waitForTimeout(400);
  }],
  ['playing', async (page) => {
    await page.click('#play');
    await page.waitForSelector('.leaflet-popup .popup-name');
    await page.waitForTimeout(600);
  }],
];

for (const [label, viewport] of [['laptop', Laptop], ['phone', Phone]]) {
  describe(`on a ${label}`, () => {
    for (const [state, reach] of States) {
      test(`axe-core finds no serious fault and every text reads at 4.5:1, ${state}`, async () => {
        await withAlbum({ viewport }, async (page) => {
          await reach(page);
          assert.deepEqual(await axeFaults(page), [], `axe-core ${state}`);
          assertReadable(await textContrasts(page), state);
        });
      });
    }
  });
}

describe('the map\'s own texts', () => {
  test('the credits, the scale, the notice, the markers and a preview stand on grounds of their own', async () => {
    const offline = async (route) => { await route.abort('internetdisconnected'); return true; };
    await withAlbum({ viewport: Laptop, routes: offline }, async (page) => {
      await page.waitForSelector('.map-notice:not([hidden])');
      await page.hover('.leaflet-marker-pane .photo-spot');
      await page.waitForSelector('.leaflet-tooltip .preview-name');
      const measured = (await textContrasts(page)).filter((t) => t.inMap);
      // The parts named above are among the measured texts.
      for (const part of [/OpenTopoMap|Natural Earth|Leaflet/, /\d+ (m|km|ft|mi)/, /Try again/, /^3$/, /photos here/]) {
        assert.ok(measured.some((t) => part.test(t.text)), `${part} is measured`);
      }
      assertReadable(measured, 'on the map');
    });
  });
});

describe('dialogs and order', () => {
  test('the large view and the gallery keep the focus inside and give it back', async () => {
    await withAlbum({ viewport: Laptop }, async (page) => {
      const focusedIn = (selector) => page.evaluate((s) => !!document.activeElement.closest(s), selector);
      await page.focus(item(4));
      await page.keyboard.press('Enter');
      await page.waitForSelector('#viewer:not([hidden])');
      for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
        await page.keyboard.press(key);
        assert.ok(await focusedIn('#viewer'), `${key} stays in the large view`);
      }
      await page.keyboard.press('Escape');
      await page.waitForSelector('#viewer', { state: 'hidden' });
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-index')), '4');

      await revealEntry(page, 18);
    await page.click(item(18));
      const all = page.locator('.leaflet-popup button', { hasText: 'All 3 here' });
      await all.waitFor();
      await all.click();
      await page.waitForSelector('#gallery:not([hidden]) .gallery-item');
      assert.ok(await focusedIn('#gallery'), 'the gallery takes the focus');
      for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
        await page.keyboard.press(key);
        assert.ok(await focusedIn('#gallery'), `${key} stays in the gallery`);
      }
      await page.keyboard.press('Escape');
      await page.waitForSelector('#gallery', { state: 'hidden' });
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'All 3 here', 'back where it opened');
    });
  });

  test('a screen reader meets the list before the markers, and every marker by a name', async () => {
    await withAlbum({ viewport: Laptop }, async (page) => {
      const order = await page.evaluate(() => {
        const list = document.getElementById('photo-list');
        const markers = document.querySelector('.leaflet-marker-pane');
        return !!(list.compareDocumentPosition(markers) & Node.DOCUMENT_POSITION_FOLLOWING);
      });
      assert.ok(order, 'the list comes first');
      const unnamed = await page.$$eval('.leaflet-marker-pane [role="button"]', (markers) =>
        markers.filter((m) => !(m.getAttribute('aria-label') || m.title || m.textContent.trim())).length);
      assert.equal(unnamed, 0);
    });
  });
});
