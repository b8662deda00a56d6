// SPDX-License-Identifier: MIT
// The album page's controls and texts on a phone held either way and from the keyboard: names
// every control has, icons that need no font, the large view and the credits on a low screen,
// the focus after the large view, and the counts, names and times the page shows.
import assert from 'node:assert/strict';
import { linkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { browserSession, makeJpeg, templatePath, writePageFromTable } from './support.mjs';

const Laptop = { width: 1366, height: 768 };
const Phone = { width: 390, height: 844 };
const PhoneSideways = { width: 844, height: 390 };
// The template under test; another one (an older page, say) can be named to compare.
const template = process.env.VELQUIST_TEMPLATE_UNDER_TEST || templatePath;

const session = browserSession();
const item = (index) => `#photo-list .photo-item[data-index="${index}"]`;

// Fourteen days with photos spread over more than a year, three photos a day on legs long
// enough for the route's arrows; the first day ends with two photos of one minute at one spot.
function tripRows() {
  const rows = [];
  const p = (n) => String(n).padStart(2, '0');
  for (let day = 0; day < 14; day++) {
    const date = new Date(Date.UTC(2018, 4, 14) + day * 31 * 86400000);
    const ymd = `${date.getUTCFullYear()}:${p(date.getUTCMonth() + 1)}:${p(date.getUTCDate())}`;
    for (let k = 0; k < 3; k++) {
      rows.push({ name: `day${day + 1}-${k + 1}.jpg`, time: `${ymd} ${p(9 + k * 2)}:00:00`,
        lat: (38.70 + day * 0.2 + k * 0.05).toFixed(5), lng: (-9.20 + day * 0.3).toFixed(5) });
    }
    if (day === 0) {
      for (const second of ['23', '51']) {
        rows.push({ name: `IMG_20180514_1634${second}.jpg`, time: `${ymd} 16:34:${second}`,
          lat: '38.80000', lng: '-9.30000' });
      }
    }
  }
  return rows;
}

let photos;
let tripFolder;
// Made by the first test that needs it, once the session's browser is there.
let made = null;
function makeTrip() {
  made ??= makeTripNow();
  return made;
}
async function makeTripNow() {
  const browser = session.browser;
  photos = {
    wide: await makeJpeg(browser, { width: 4032, height: 3024, label: 'wide', hue: 200 }),
    thumb: await makeJpeg(browser, { width: 160, height: 120, label: 'thumb', quality: 0.7, hue: 200 }),
  };
  tripFolder = session.folder('controls');
  const rows = tripRows().map((row) => ({ ...row, thumbnail: photos.thumb }));
  writePageFromTable(rows, join(tripFolder, 'my_album.html'), template);
  writeFileSync(join(tripFolder, rows[0].name), photos.wide);
  for (const row of rows.slice(1)) linkSync(join(tripFolder, rows[0].name), join(tripFolder, row.name));
}

async function withTrip(options, body) {
  await makeTrip();
  const opened = await session.openAlbum(join(tripFolder, 'my_album.html'), options);
  try {
    await body(opened.page, opened);
  } finally {
    await opened.context.close();
  }
}

const box = (b) => ({ left: b.x, top: b.y, right: b.x + b.width, bottom: b.y + b.height });
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// Symbols that many fonts lack (arrows, technical signs, shapes, dingbats): a page that
// borrows them shows empty boxes where such a font is the reader's.
const BorrowedGlyph = /[\u2039\u203A\u00D7\u2190-\u21FF\u2300-\u23FF\u25A0-\u25FF\u2700-\u27BF\u2900-\u297F\u2B00-\u2BFF]/;

describe('a phone held upright', () => {
  test('the Route box is named, in words that show', async () => {
    await withTrip({ viewport: Phone }, async (page) => {
      const route = page.getByRole('checkbox', { name: 'Route' });
      assert.equal(await route.count(), 1, 'a checkbox named "Route"');
      assert.ok(await route.isChecked());
      const word = await page.getByText('Route', { exact: true }).boundingBox();
      assert.ok(word && word.width > 20 && word.height > 8, `the word shows: ${JSON.stringify(word)}`);
      assert.ok(word.x >= 0 && word.x + word.width <= Phone.width, 'inside the screen');
    });
  });

  for (const [label, viewport] of [['phone', Phone], ['laptop', Laptop]]) {
    test(`the day filter shows its whole text, for all days and for each day, on a ${label}`, async () => {
      await withTrip({ viewport }, async (page) => {
        const options = await page.$$eval('#day-filter option', (list) => list.map((o) => o.textContent));
        assert.equal(options[0], 'All 14 days');
        for (let index = 0; index < options.length; index++) {
          await page.selectOption('#day-filter', { index });
          const fit = await page.$eval('#day-filter', (select) => {
            const s = getComputedStyle(select);
            const g = document.createElement('canvas').getContext('2d');
            g.font = `${s.fontStyle} ${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
            const text = select.options[select.selectedIndex].textContent;
            // The box's own arrow takes about 16 px beside the padding.
            const room = select.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight) - 16;
            const r = select.getBoundingClientRect();
            return { text, needs: g.measureText(text).width, room, onScreen: r.left >= 0 && r.right <= innerWidth };
          });
          assert.ok(fit.needs <= fit.room, `"${fit.text}" needs ${fit.needs.toFixed(1)} px in ${fit.room} px`);
          assert.ok(fit.onScreen, `"${fit.text}": the filter is inside the screen`);
        }
      });
    });
  }

  test('icons are drawn, playing or paused, and no control borrows a symbol from a font', async () => {
    await withTrip({ viewport: Phone }, async (page) => {
      const borrowed = () => page.evaluate((pattern) => {
        const found = [];
        const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        while (walker.nextNode()) {
          const node = walker.currentNode;
          const owner = node.parentElement;
          // The map library's own controls are its business; scripts and data are not shown.
          if (owner.closest('script, .leaflet-control-container, .leaflet-popup-close-button')) continue;
          if (new RegExp(pattern).test(node.textContent)) found.push(`${owner.id || owner.className}: ${node.textContent}`);
        }
        return found;
      }, BorrowedGlyph.source);
      // Close in, the legs are long enough on screen for the route's arrows.
      await page.click(item(0));
      await page.waitForSelector('.leaflet-marker-pane .route-arrow');
      assert.deepEqual(await borrowed(), []);
      assert.equal(await page.locator('#play-icon svg').count(), 1, 'Play is drawn');
      await page.click('#play');
      assert.equal(await page.getAttribute('#play', 'aria-pressed'), 'true');
      assert.equal(await page.locator('#play-icon svg').count(), 1, 'Pause is drawn');
      assert.deepEqual(await borrowed(), []);
      await page.click('#play');
    });
  });
});

describe('a phone held sideways', () => {
  test('the large view gives the photo at least 70% of the height', async () => {
    await withTrip({ viewport: PhoneSideways }, async (page) => {
      await page.click(item(0));
      const large = page.locator('.leaflet-popup button', { hasText: 'Large view' });
      await large.waitFor();
      await large.click();
      await page.waitForFunction(() => document.getElementById('viewer-image').naturalWidth > 0);
      const shown = await page.$eval('#viewer-image', (img) => {
        const r = img.getBoundingClientRect();
        const scale = Math.min(r.width / img.naturalWidth, r.height / img.naturalHeight);
        return { height: img.naturalHeight * scale, width: img.naturalWidth * scale };
      });
      assert.ok(shown.height >= 0.7 * PhoneSideways.height,
        `the photo is drawn ${shown.height.toFixed(0)} px tall in a ${PhoneSideways.height} px view`);
      const caption = box(await page.locator('#viewer-caption').boundingBox());
      const image = box(await page.locator('#viewer-image').boundingBox());
      const drawn = { left: (image.left + image.right - shown.width) / 2, right: (image.left + image.right + shown.width) / 2,
        top: (image.top + image.bottom - shown.height) / 2, bottom: (image.top + image.bottom + shown.height) / 2 };
      assert.ok(!overlap(drawn, caption), 'the caption is beside the photo, not over it');
    });
  });

  for (const [label, viewport] of [['phone held sideways', PhoneSideways], ['phone', Phone], ['laptop', Laptop]]) {
    test(`the credits fit inside the map, clear of the scale, on a ${label}`, async () => {
      await withTrip({ viewport }, async (page) => {
        const map = box(await page.locator('#map').boundingBox());
        const credits = box(await page.locator('.leaflet-control-attribution').boundingBox());
        assert.ok(credits.left >= map.left - 0.5 && credits.right <= map.right + 0.5 &&
          credits.top >= map.top - 0.5 && credits.bottom <= map.bottom + 0.5,
          `the credits ${JSON.stringify(credits)} inside the map ${JSON.stringify(map)}`);
        const scale = page.locator('.leaflet-control-scale');
        if (await scale.isVisible()) {
          assert.ok(!overlap(credits, box(await scale.boundingBox())), 'the credits leave the scale readable');
        }
      });
    });
  }
});

describe('the keyboard', () => {
  test('"P" plays and pauses while the list or the map has the focus', async () => {
    await withTrip({ viewport: Laptop }, async (page) => {
      await page.focus(item(0));
      await page.keyboard.press('p');
      assert.equal(await page.getAttribute('#play', 'aria-pressed'), 'true', 'from the list');
      await page.keyboard.press('P');
      assert.equal(await page.getAttribute('#play', 'aria-pressed'), 'false', 'paused from the list');
      await page.focus('#map');
      await page.keyboard.press('p');
      assert.equal(await page.getAttribute('#play', 'aria-pressed'), 'true', 'from the map');
      await page.keyboard.press('p');
      assert.equal(await page.getAttribute('#play', 'aria-pressed'), 'false', 'paused from the map');
    });
  });

  test('after the large view the focus is on the photo last shown, and Down goes on from it', async () => {
    await withTrip({ viewport: Laptop }, async (page) => {
      await page.focus(item(2));
      await page.keyboard.press('Enter');
      await page.waitForSelector('#viewer:not([hidden])');
      await page.keyboard.press('ArrowRight');
      assert.equal(await page.textContent('#viewer-name'), 'IMG_20180514_163423.jpg');
      await page.keyboard.press('Escape');
      await page.waitForSelector('#viewer', { state: 'hidden' });
      const focused = () => page.evaluate(() => document.activeElement.getAttribute('data-index'));
      assert.equal(await focused(), '3', 'the focus is on the fourth entry');
      await page.keyboard.press('ArrowDown');
      assert.equal(await focused(), '4');
      assert.equal(await page.getAttribute(item(4), 'aria-current'), 'true');
    });
  });
});

describe('texts', () => {
  test('the title counts the days with photos, as the filter does, and follows the chosen day', async () => {
    await withTrip({ viewport: Laptop }, async (page) => {
      const summary = () => page.textContent('#album-summary');
      assert.match(await summary(), /^44 photos \u00B7 .+ \u00B7 14 days \u00B7 [\d,.]+ km$/);
      await page.selectOption('#day-filter', { index: 3 });
      assert.match(await summary(), /^3 photos \u00B7 .+ \u00B7 Day 3 of 14 \u00B7 [\d,.]+ km$/);
      await page.selectOption('#day-filter', { index: 1 });
      assert.match(await summary(), /^5 photos \u00B7 .+ \u00B7 Day 1 of 14/);
      await page.selectOption('#day-filter', { index: 0 });
      assert.match(await summary(), /^44 photos \u00B7 .+ \u00B7 14 days/);
    });
  });

  for (const [label, viewport] of [['laptop', Laptop], ['phone', Phone]]) {
    test(`the spot gallery tells photos of one minute apart by name and second, uncut, on a ${label}`, async () => {
      await withTrip({ viewport }, async (page) => {
        await page.click(item(3));
        const all = page.locator('.leaflet-popup button', { hasText: 'All 2 here' });
        await all.waitFor();
        await all.click();
        await page.waitForSelector('#gallery:not([hidden])');
        const tiles = await page.$$eval('.gallery-item', (buttons) => buttons.map((b) => {
          const texts = [...b.querySelectorAll('*')].filter((e) => e.children.length === 0 && e.textContent &&
            !e.closest('[aria-hidden="true"]'));
          const shown = [...b.querySelectorAll('.name-cut, small, .gallery-time')];
          return {
            read: texts.map((e) => e.textContent).join(' | '),
            seen: shown.map((e) => e.textContent).join(' | '),
            cut: shown.some((e) => e.scrollWidth > e.clientWidth + 0.5),
          };
        }));
        assert.equal(tiles.length, 2);
        for (const [i, second] of [[0, '23'], [1, '51']]) {
          assert.match(tiles[i].seen, new RegExp(`1634${second}\\.jpg`), `the name's end shows: ${tiles[i].seen}`);
          assert.match(tiles[i].seen, new RegExp(`\\d:34:${second}`), `the time to the second: ${tiles[i].seen}`);
          assert.match(tiles[i].read, new RegExp(`IMG_20180514_1634${second}\\.jpg`), 'the whole name is read out');
          assert.ok(!tiles[i].cut, `nothing is cut: ${tiles[i].seen}`);
        }
      });
    });
  }

  test('a long name cut in the middle shows no gap that reads as a space', async () => {
    const folder = session.folder('names');
    const names = Array.from({ length: 8 }, (_, i) =>
      `Holiday_in_Portugal_with_the_whole_family_${'w'.repeat(i)}m_IMG_20180514_1634${10 + i}.jpg`);
    writePageFromTable(names.map((name, i) => ({ name, time: `2018:05:14 16:34:${10 + i}`,
      lat: (38.7 + i * 0.01).toFixed(5), lng: '-9.14' })), join(folder, 'my_album.html'), template);
    const opened = await session.openAlbum(join(folder, 'my_album.html'), { viewport: Laptop });
    try {
      const page = opened.page;
      await page.waitForTimeout(200);
      const gaps = [];
      for (let i = 0; i < names.length; i++) {
        const name = page.locator(`${item(i)} .photo-name`);
        const shot = (await name.screenshot()).toString('base64');
        gaps.push(await page.evaluate(async ({ png, index }) => {
          const img = new Image();
          img.src = `data:image/png;base64,${png}`;
          await img.decode();
          const canvas = document.createElement('canvas');
          canvas.width = img.width;
          canvas.height = img.height;
          const g = canvas.getContext('2d');
          g.drawImage(img, 0, 0);
          const data = g.getImageData(0, 0, img.width, img.height).data;
          const ink = [];
          for (let x = 0; x < img.width; x++) {
            let dark = false;
            for (let y = 0; y < img.height && !dark; y++) {
              const at = (y * img.width + x) * 4;
              dark = data[at] + data[at + 1] + data[at + 2] < 3 * 160;
            }
            ink.push(dark);
          }
          const first = ink.indexOf(true);
          const last = ink.lastIndexOf(true);
          let widest = 0;
          let run = 0;
          for (let x = first; x <= last; x++) {
            run = ink[x] ? 0 : run + 1;
            widest = Math.max(widest, run);
          }
          const shown = document.querySelector(`#photo-list .photo-item[data-index="${index}"] .photo-name`);
          const s = getComputedStyle(shown);
          g.font = `${s.fontStyle} ${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
          return { widest: widest / devicePixelRatio, space: g.measureText(' ').width };
        }, { png: shot, index: i }));
      }
      const spaced = gaps.map((g, i) => [names[i], g]).filter(([, g]) => g.widest >= g.space);
      assert.deepEqual(spaced, [], 'a gap as wide as a space inside a cut name');
      // The names are cut indeed, and end with their own ends.
      const shown = await page.$$eval('#photo-list .photo-name', (list) => list.map((n) => n.querySelector('.name-cut')?.textContent ?? n.textContent));
      for (let i = 0; i < names.length; i++) assert.match(shown[i], new RegExp(`\u2026.*1634${10 + i}\\.jpg$`));
    } finally {
      await opened.context.close();
    }
  });

  test('the offline notice keeps "Try again" on one line on a phone', async () => {
    await makeTrip();
    const opened = await session.openAlbum(join(tripFolder, 'my_album.html'), {
      viewport: Phone, routes: async (route) => { await route.abort('internetdisconnected'); return true; } });
    try {
      const page = opened.page;
      await page.waitForSelector('.map-notice:not([hidden])');
      const lines = await page.$eval('.map-notice button', (button) => {
        const range = document.createRange();
        range.selectNodeContents(button);
        return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
      });
      assert.equal(lines, 1, '"Try again" on one line');
    } finally {
      await opened.context.close();
    }
  });
});
