// SPDX-License-Identifier: MIT
// The album page as a trip to relive: its title and figures, days, playing along the route,
// links to photos and full screen, each on a laptop and a phone, by mouse, touch and keys.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  fileUrl, launchBrowser, listedNames, listedRows, makeJpeg, openPage, photosOnMap, removeFolder, temporaryFolder,
  writePageFromTable,
} from './support.mjs';

const Laptop = { width: 1366, height: 768 };
const Phone = { width: 390, height: 844 };

// Three days in and around Lisbon: eight photos a day along a line, so each day has its place.
const rows = [];
for (let day = 0; day < 3; day++) {
  for (let k = 0; k < 8; k++) {
    rows.push({
      name: `day${day + 1}-${k + 1}.jpg`,
      time: `2023:05:${14 + day} ${String(9 + k).padStart(2, '0')}:00:00`,
      lat: (38.70 + day * 0.03 + k * 0.002).toFixed(5),
      lng: (-9.20 + day * 0.05 + k * 0.003).toFixed(5),
    });
  }
}

let browser;
let root;
let albumPath;
before(async () => {
  browser = await launchBrowser();
  root = temporaryFolder('trip');
  mkdirSync(join(root, 'Lisbon trip'));
  albumPath = join(root, 'Lisbon trip', 'my_album.html');
  // Thumbnails only: the page needs no photo file until a large view opens.
  const thumbnail = await makeJpeg(browser, { width: 160, height: 120, label: 'trip' });
  writePageFromTable(rows.map((row) => ({ ...row, thumbnail })), albumPath);
});
after(async () => {
  await browser?.close();
  removeFolder(root);
});

async function withAlbum({ viewport = Laptop, hash = '' } = {}, body) {
  const opened = await openPage(browser, { viewport });
  try {
    await opened.page.goto(fileUrl(albumPath) + hash);
    await opened.page.waitForSelector('html[data-album-ready]');
    await body(opened.page, opened);
  } finally {
    await opened.context.close();
  }
}

const item = (index) => `#photo-list .photo-item[data-index="${index}"]`;
const chosen = (page) => page.evaluate(() => document.querySelector('#photo-list [aria-current="true"]')?.getAttribute('data-index'));

for (const [label, viewport] of [['laptop', Laptop], ['phone', Phone]]) {
  describe(`a trip on a ${label}`, () => {
    test('is titled by its folder, with its span, days and distance; the route shows its start, end and direction', async () => {
      await withAlbum({ viewport }, async (page) => {
        assert.equal(await page.textContent('#album-title'), 'Lisbon trip');
        assert.ok(await page.isVisible('#album-title'));
        assert.equal(await page.title(), 'Lisbon trip \u00B7 24 photos');
        // 24 photos; 3 days; the legs add up to about 14 km.
        assert.match(await page.textContent('#album-summary'), /^24 photos \u00B7 .+2023.+ \u00B7 3 days \u00B7 1\d\.\d km$/);
        assert.deepEqual(await page.$$eval('.leaflet-marker-pane .end-pin', (pins) => pins.map((p) => p.textContent).sort()), ['E', 'S']);
        assert.ok(await page.locator('.leaflet-marker-pane .route-arrow').count() > 0, 'arrows show the direction');
      });
    });

    test('shows one day at a time, in the list and on the map', async () => {
      await withAlbum({ viewport }, async (page, { record }) => {
        if (label === 'laptop') {
          assert.equal((await listedRows(page)).filter((row) => 'heading' in row).length, 3);
        }
        assert.ok(await page.isVisible('#day-filter'));
        const box = await page.locator('#day-filter').boundingBox();
        assert.ok(box.x >= 0 && box.x + box.width <= viewport.width, 'the day choice fits the screen');
        await page.focus('#day-filter');
        await page.selectOption('#day-filter', { index: 2 });
        await page.waitForTimeout(400);
        const shown = await page.$$eval('#photo-list .photo-item', (items) => items
          .filter((i) => i.offsetParent !== null).map((i) => i.title));
        assert.deepEqual(shown, rows.slice(8, 16).map((r) => r.name));
        assert.equal(await photosOnMap(page), 8);
        await page.selectOption('#day-filter', { index: 0 });
        await page.waitForTimeout(400);
        assert.equal(await photosOnMap(page), 24);
        assert.deepEqual(await listedNames(page), rows.map((r) => r.name));
        assert.deepEqual(record.errors, []);
      });
    });

    test('plays the photos in the order taken, the map following, and pauses', async () => {
      await withAlbum({ viewport }, async (page) => {
        await page.click('#play');
        await page.waitForFunction(() => document.querySelector('#photo-list [aria-current="true"]'));
        assert.equal(await chosen(page), '0');
        await page.selectOption('#play-speed', '2');
        await page.waitForFunction(() => document.querySelector('#photo-list [aria-current="true"]')
          ?.getAttribute('data-index') === '1', null, { timeout: 5000 });
        await page.waitForFunction(() => [...document.querySelectorAll('.leaflet-popup .popup-name')].pop()
          ?.textContent === 'day1-2.jpg');
        assert.equal(await page.getAttribute('#play', 'aria-pressed'), 'true');
        // Paused by keyboard: P, as everywhere on the page but in a text field.
        await page.locator('#play').blur();
        await page.keyboard.press('p');
        assert.equal(await page.getAttribute('#play', 'aria-pressed'), 'false');
        const at = await chosen(page);
        await page.waitForTimeout(2600);
        assert.equal(await chosen(page), at);
      });
    });

    test('links to a photo: the address names it, and opening the link shows it', async () => {
      await withAlbum({ viewport, hash: '#5' }, async (page) => {
        assert.equal(await chosen(page), '4');
        await page.waitForFunction(() => [...document.querySelectorAll('.leaflet-popup .popup-name')].pop()
          ?.textContent === 'day1-5.jpg');
        await page.click(item(9));
        assert.equal(await page.evaluate(() => location.hash), '#10');
        await page.reload();
        await page.waitForSelector('html[data-album-ready]');
        assert.equal(await chosen(page), '9');
        await page.waitForFunction(() => [...document.querySelectorAll('.leaflet-popup .popup-name')].pop()
          ?.textContent === 'day2-2.jpg');
      });
    });

    test('fills the screen with the map, and with the large view', async () => {
      await withAlbum({ viewport }, async (page) => {
        await page.click('#map-fullscreen');
        await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
        await page.click('#map-fullscreen');
        await page.waitForFunction(() => !document.fullscreenElement);
        await page.focus(item(3));
        await page.keyboard.press('Enter');
        await page.waitForSelector('#viewer:not([hidden])');
        await page.keyboard.press('f');
        await page.waitForFunction(() => document.fullscreenElement === document.getElementById('viewer'));
        await page.keyboard.press('Escape');
        await page.waitForSelector('#viewer', { state: 'hidden' });
        await page.waitForFunction(() => !document.fullscreenElement);
      });
    });
  });
}
