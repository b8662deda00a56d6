// SPDX-License-Identifier: MIT
// The album page with camera-sized photos, thumbnails, shared spots, a keyboard, no tiles and
// odd data, at laptop and phone sizes: each test holds one fault the page once had.
import assert from 'node:assert/strict';
import { linkSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  fileUrl, launchBrowser, listedNames, makeJpeg, openPage, photosOnMap, removeFolder, revealEntry,
  templatePath, temporaryFolder, writePageFromTable,
} from './support.mjs';

const Laptop = { width: 1366, height: 768 };
const Phone = { width: 390, height: 844 };
const PhoneLandscape = { width: 844, height: 390 };
// The template under test; another one (an older page, say) can be named to compare.
const template = process.env.VELQUIST_TEMPLATE_UNDER_TEST || templatePath;
const Origin = 'http://album.test/';

let browser;
let photos = {};
const folders = [];
before(async () => {
  browser = await launchBrowser();
  photos = {
    // A 12-megapixel camera's landscape photo and a phone's portrait one, with the kind of
    // thumbnails cameras store.
    wide: await makeJpeg(browser, { width: 4032, height: 3024, label: 'wide 4032x3024', hue: 200 }),
    tall: await makeJpeg(browser, { width: 3120, height: 4160, label: 'tall 3120x4160', hue: 30 }),
    wideThumb: await makeJpeg(browser, { width: 160, height: 120, label: 'thumb', quality: 0.7, hue: 200 }),
    tallThumb: await makeJpeg(browser, { width: 120, height: 160, label: 'thumb', quality: 0.7, hue: 30 }),
  };
});
after(async () => {
  await browser?.close();
  folders.forEach(removeFolder);
});

function time(minutes) {
  const at = new Date(Date.UTC(2023, 4, 14, 8, 0, 0) + minutes * 60000);
  const p = (n) => String(n).padStart(2, '0');
  return `${at.getUTCFullYear()}:${p(at.getUTCMonth() + 1)}:${p(at.getUTCDate())} ` +
    `${p(at.getUTCHours())}:${p(at.getUTCMinutes())}:${p(at.getUTCSeconds())}`;
}

// A folder with the photos (`files`: name to bytes, the same bytes linked under many names)
// and the page written from `rows`.
function album(label, rows, files = {}) {
  const folder = temporaryFolder(label);
  folders.push(folder);
  const written = new Map();
  for (const [name, bytes] of Object.entries(files)) {
    if (written.has(bytes)) {
      linkSync(written.get(bytes), join(folder, name));
    } else {
      writeFileSync(join(folder, name), bytes);
      written.set(bytes, join(folder, name));
    }
  }
  writePageFromTable(rows, join(folder, 'my_album.html'), template);
  return folder;
}

// Opens the album's page; `served` serves it from a web address so that every photo the page
// asks for is seen (in `photoRequests`).
async function open(folder, { viewport = Laptop, served = false, offline = false, hash = '' } = {}) {
  const photoRequests = [];
  const routes = offline
    ? async (route) => { await route.abort('internetdisconnected'); return true; }
    : served ? async (route, url) => {
      if (!url.startsWith(Origin)) return false;
      const name = decodeURIComponent(new URL(url).pathname.slice(1));
      if (!name.endsWith('.html')) photoRequests.push(name);
      try {
        await route.fulfill({ status: 200, contentType: name.endsWith('.html') ? 'text/html' : 'image/jpeg',
          body: readFileSync(join(folder, name)) });
      } catch {
        await route.fulfill({ status: 404, body: '' });
      }
      return true;
    } : undefined;
  const opened = await openPage(browser, { viewport, routes });
  await opened.page.goto((served ? `${Origin}my_album.html` : fileUrl(join(folder, 'my_album.html'))) + hash);
  await opened.page.waitForSelector('html[data-album-ready]');
  return { ...opened, photoRequests };
}

async function withPage(folder, options, body) {
  const opened = await open(folder, options);
  try {
    await body(opened);
  } finally {
    await opened.context.close();
  }
}

const item = (index) => `#photo-list .photo-item[data-index="${index}"]`;

async function popupName(page) {
  return page.evaluate(() => {
    const names = [...document.querySelectorAll('.leaflet-popup .popup-name')];
    return names.length ? names[names.length - 1].textContent : null;
  });
}

async function waitForPopup(page, name, timeout = 5000) {
  await page.waitForFunction((wanted) => {
    const names = [...document.querySelectorAll('.leaflet-popup .popup-name')];
    return names.length && names[names.length - 1].textContent === wanted;
  }, name, { timeout });
}

// Opens the large view of the photo at `index` as a user does: the list, then the popup.
async function openLarge(page, index) {
  await page.click(item(index));
  // The popup of the photo shown before fades out while this one opens; on a loaded machine
  // both are in the map long enough for the click to land on the one that is going.
  await page.waitForFunction(() => document.querySelectorAll('.leaflet-popup').length === 1);
  const button = page.locator('.leaflet-popup:last-of-type button', { hasText: 'Large view' });
  await button.waitFor();
  await button.click();
  await page.waitForSelector('#viewer:not([hidden])');
}

const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 &&
  a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;

// ---- 1: the large view ------------------------------------------------------------------

describe('the large view', () => {
  for (const [label, viewport] of [['laptop', Laptop], ['phone', Phone], ['phone held sideways', PhoneLandscape]]) {
    test(`shows a whole 4032x3024 and a whole 3120x4160 photo, the caption clear of it and of the buttons, on a ${label}`, async () => {
      const folder = album('large', [
        { name: 'wide.jpg', time: time(0), lat: '38.7075', lng: '-9.1364' },
        { name: 'tall.jpg', time: time(5), lat: '38.7139', lng: '-9.1334' },
      ], { 'wide.jpg': photos.wide, 'tall.jpg': photos.tall });
      await withPage(folder, { viewport }, async ({ page }) => {
        for (const [index, name, aspect] of [[0, 'wide.jpg', 4032 / 3024], [1, 'tall.jpg', 3120 / 4160]]) {
          await openLarge(page, index);
          assert.equal(await page.textContent('#viewer-name'), name);
          await page.waitForFunction(() => document.getElementById('viewer-image').naturalWidth > 0);
          const m = await page.evaluate(() => {
            const img = document.getElementById('viewer-image');
            const r = img.getBoundingClientRect();
            let w = r.width;
            let h = r.height;
            if (getComputedStyle(img).objectFit === 'contain') {
              const s = Math.min(r.width / img.naturalWidth, r.height / img.naturalHeight);
              w = img.naturalWidth * s;
              h = img.naturalHeight * s;
            }
            const left = r.left + (r.width - w) / 2;
            const top = r.top + (r.height - h) / 2;
            const box = (e) => { const b = e.getBoundingClientRect(); return { left: b.left, top: b.top, right: b.right, bottom: b.bottom }; };
            return {
              picture: { left, top, right: left + w, bottom: top + h },
              caption: box(document.querySelector('.viewer-caption')),
              buttons: [...document.querySelectorAll('#viewer button')]
                .filter((b) => b.offsetParent !== null).map(box),
              width: innerWidth,
              height: innerHeight,
            };
          });
          const p = m.picture;
          assert.ok(p.left >= -0.5 && p.top >= -0.5 && p.right <= m.width + 0.5 && p.bottom <= m.height + 0.5,
            `${name} drawn at ${JSON.stringify(p)} in ${m.width}x${m.height}`);
          assert.ok(Math.abs((p.right - p.left) / (p.bottom - p.top) - aspect) < 0.02, 'the photo keeps its shape');
          assert.ok(p.right - p.left >= 0.45 * m.width || p.bottom - p.top >= 0.55 * m.height,
            `${name} is drawn large: ${JSON.stringify(p)}`);
          assert.ok(!overlap(p, m.caption), `the caption ${JSON.stringify(m.caption)} lies over the photo`);
          for (const b of m.buttons) assert.ok(!overlap(b, m.caption), `a button ${JSON.stringify(b)} covers the caption`);
          await page.keyboard.press('Escape');
          await page.waitForSelector('#viewer', { state: 'hidden' });
        }
      });
    });
  }
});

// ---- 2: choosing a photo always shows it ---------------------------------------------------

test('choosing a photo in the list shows its marker and its popup, every time, at once after opening', async () => {
  // A 1000-photo trip: three towns, the roads between them, and 50 photos at one spot.
  const rows = [];
  const towns = [[46.20, 6.14], [46.52, 6.63], [45.90, 6.12]];
  let seed = 7;
  const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  for (let i = 0; i < 1000; i++) {
    let lat;
    let lng;
    if (i >= 100 && i < 150) {
      [lat, lng] = [46.2044, 6.1432];
    } else if (i % 5 === 4) {
      const t = random();
      lat = towns[0][0] + (towns[1][0] - towns[0][0]) * t;
      lng = towns[0][1] + (towns[1][1] - towns[0][1]) * t;
    } else {
      const town = towns[i % 3];
      lat = town[0] + (random() - 0.5) * 0.03;
      lng = town[1] + (random() - 0.5) * 0.04;
    }
    rows.push({ name: `p${String(i + 1).padStart(4, '0')}.jpg`, time: time(i * 3), lat: lat.toFixed(7), lng: lng.toFixed(7) });
  }
  const folder = album('choose', rows);
  for (const sequence of [[3], [50], [120], [3, 120, 50]]) {
    await withPage(folder, {}, async ({ page }) => {
      for (const index of sequence) {
        await revealEntry(page, index);
        await page.click(item(index));
      }
      const last = sequence[sequence.length - 1];
      const name = rows[last].name;
      await waitForPopup(page, name);
      // It stays open, and the chosen photo is drawn on the map, inside it.
      await page.waitForTimeout(1200);
      assert.equal(await popupName(page), name, `entry #${last + 1}`);
      const drawn = await page.evaluate(() => {
        const pin = document.querySelector('.leaflet-marker-pane .current-pin, .leaflet-marker-pane .photo-pin.is-current');
        if (!pin) return false;
        const r = pin.getBoundingClientRect();
        const area = document.getElementById('map').getBoundingClientRect();
        return r.width > 0 && r.left >= area.left && r.right <= area.right && r.top >= area.top && r.bottom <= area.bottom;
      });
      assert.ok(drawn, `the marker of entry #${last + 1} is drawn`);
    });
  }
});

// ---- 3: thumbnails -------------------------------------------------------------------------

// Camera photos along a street, ten minutes apart, named from IMG_<first>; each carries its
// thumbnail unless `bare(i)` says it has none.
function streetPhotos(count, first, bare) {
  const rows = [];
  const files = {};
  for (let i = 0; i < count; i++) {
    const name = `IMG_${first + i}.jpg`;
    rows.push({ name, time: time(i * 10), lat: (38.70 + i * 0.002).toFixed(5), lng: (-9.14 + i * 0.003).toFixed(5),
      thumbnail: bare(i) ? undefined : photos.wideThumb });
    files[name] = photos.wide;
  }
  return { rows, files };
}

test('the list, previews and popups use the thumbnails; a full photo loads only for the large view', async () => {
  // Every eighth photo carries no thumbnail.
  const { rows, files } = streetPhotos(40, 1000, (i) => i % 8 === 7);
  const folder = album('thumbnails', rows, files);
  await withPage(folder, { served: true }, async ({ page, photoRequests, record }) => {
    // The whole list scrolled through, each entry's picture there once it is in view; those
    // made from the photo are drawn small, not kept at 4032x3024.
    const sizes = [];
    for (let i = 0; i < rows.length; i++) {
      await revealEntry(page, i);
      await page.waitForFunction((at) => document.querySelector(
        `#photo-list .photo-item[data-index="${at}"] .thumb`).getAttribute('data-state') === 'loaded', i, { timeout: 20000 });
      const canvas = await page.$(`${item(i)} .thumb canvas`);
      if (canvas) sizes.push(await canvas.evaluate((c) => [c.width, c.height]));
    }
    // A popup, and the preview of a marker beside it.
    await revealEntry(page, 2);
    await page.click(item(2));
    await waitForPopup(page, 'IMG_1002.jpg');
    await page.waitForSelector('.leaflet-popup .thumb[data-state="loaded"]');
    await page.waitForTimeout(600);
    await page.hover('.leaflet-marker-pane .photo-pin[title^="IMG_1001.jpg"]');
    await page.waitForSelector('.leaflet-tooltip .thumb[data-state="loaded"]');

    const withoutThumbnail = rows.filter((r) => !r.thumbnail).map((r) => r.name);
    assert.deepEqual([...new Set(photoRequests)].sort(), withoutThumbnail.sort(),
      'only the photos without a thumbnail are read, to make one');
    assert.equal(photoRequests.length, withoutThumbnail.length, 'each of them once');
    assert.equal(sizes.length, withoutThumbnail.length);
    for (const [w, h] of sizes) assert.ok(w <= 256 && h <= 256, `${w}x${h}`);

    await page.click('.leaflet-popup button:has-text("Large view")');
    await page.waitForFunction(() => document.getElementById('viewer-image').naturalWidth === 4032);
    assert.equal(photoRequests.filter((n) => n === 'IMG_1002.jpg').length, 1, 'the large view reads the photo');
    assert.deepEqual(record.errors, []);
  });
});

test('a page still reading its thumbnails is usable, and its pictures wait for them', async () => {
  const { rows, files } = streetPhotos(12, 2000, (i) => i === 5);
  const folder = album('thumbnails-late', rows, files);
  const pageBytes = readFileSync(join(folder, 'my_album.html'));
  const cut = pageBytes.indexOf('<script type="application/json" id="album-thumbnails">');
  assert.ok(cut > 0, 'the thumbnails come after the page\'s scripts');
  // The page is sent up to its thumbnails, and the rest only when the test says so, as a page
  // of a thousand photos arrives while the browser reads it.
  let sendRest;
  const restMay = new Promise((resolve) => { sendRest = resolve; });
  const photoRequests = [];
  const server = createServer(async (request, response) => {
    const name = decodeURIComponent(request.url.slice(1));
    if (name === 'my_album.html') {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.write(pageBytes.subarray(0, cut));
      await restMay;
      response.end(pageBytes.subarray(cut));
      return;
    }
    photoRequests.push(name);
    response.writeHead(200, { 'Content-Type': 'image/jpeg' });
    response.end(readFileSync(join(folder, name)));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}/`;
  const { context, page, record } = await openPage(browser, {
    viewport: Laptop,
    routes: async (route, url) => url.startsWith(origin) && (await route.continue(), true),
  });
  try {
    await page.goto(`${origin}my_album.html`, { waitUntil: 'commit' });
    await page.waitForSelector('html[data-album-ready]');
    assert.equal(await page.evaluate(() => document.readyState), 'loading');
    // Usable: a photo chosen in the list opens its popup.
    await page.click(item(3));
    await waitForPopup(page, 'IMG_2003.jpg');
    await page.waitForTimeout(500);
    assert.ok(await page.locator('#photo-list .thumb[data-state="waiting"]').count() > 0);
    assert.equal(await page.locator('.leaflet-popup .thumb').getAttribute('data-state'), 'waiting');
    assert.deepEqual(photoRequests, [], 'no full photo is read in place of a thumbnail still coming');

    sendRest();
    await page.waitForFunction(() => document.readyState !== 'loading');
    await page.waitForSelector('.leaflet-popup .thumb[data-state="loaded"] img');
    await page.waitForFunction(() => document.querySelector('#photo-list .photo-item[data-index="5"] .thumb')
      .getAttribute('data-state') === 'loaded');
    const sources = await page.$$eval('#photo-list .thumb[data-state="loaded"] img', (imgs) => imgs.map((i) => i.src));
    assert.ok(sources.length >= 6 && sources.every((src) => src.startsWith('data:image/jpeg;base64,')));
    assert.deepEqual(photoRequests, ['IMG_2005.jpg'], 'only the photo without a thumbnail is read, to make one');
    assert.deepEqual(record.errors, []);
  } finally {
    await context.close();
    server.close();
  }
});

// ---- 4: a spot's photos together -------------------------------------------------------------

describe('photos taken at one spot', () => {
  const rows = [
    { name: 'before.jpg', time: time(0), lat: '38.7075', lng: '-9.1364' },
    // The program moves their markers apart; the page shows them where they were taken.
    ...Array.from({ length: 50 }, (_, i) => ({
      name: `spot-${String(i + 1).padStart(2, '0')}.jpg`, time: time(10 + i), lat: '38.7139', lng: '-9.1334',
      latShort: (38.71390 + i * 0.00002).toFixed(5), lngShort: (-9.13340 + i * 0.00002).toFixed(5),
    })),
    { name: 'after.jpg', time: time(90), lat: '38.6916', lng: '-9.2160' },
  ];
  for (const [label, viewport] of [['laptop', Laptop], ['phone', Phone]]) {
    test(`open together as a gallery in the order taken, each to the large view, on a ${label}`, async () => {
      const folder = album('spot', rows);
      await withPage(folder, { viewport }, async ({ page }) => {
        await page.click(item(11));
        await waitForPopup(page, 'spot-11.jpg');
        // One marker for the spot, holding all 50, not a chain of groups.
        const spot = page.locator('.leaflet-marker-pane .photo-spot');
        await spot.first().waitFor({ timeout: 5000 });
        assert.equal(await spot.count(), 1);
        assert.equal(await spot.textContent(), '50');
        await spot.click();
        await page.waitForSelector('#gallery:not([hidden])');
        const shown = await page.$$eval('#gallery .gallery-item', (items) => items.map((i) => i.title.split(' \u00B7 ')[0]));
        assert.deepEqual(shown, rows.slice(1, 51).map((r) => r.name));
        assert.match(await page.textContent('#gallery-title'), /^50 photos at this spot$/);
        await page.locator('#gallery .gallery-item').nth(9).click();
        await page.waitForSelector('#viewer:not([hidden])');
        assert.equal(await page.textContent('#viewer-name'), 'spot-10.jpg');
        assert.equal(await page.textContent('#viewer-index'), '10 / 50');
        await page.keyboard.press('ArrowRight');
        assert.equal(await page.textContent('#viewer-name'), 'spot-11.jpg');
        await page.keyboard.press('Escape');
        await page.waitForSelector('#viewer', { state: 'hidden' });
        assert.ok(await page.isVisible('#gallery'), 'the gallery is still there');
        await page.keyboard.press('Escape');
        await page.waitForSelector('#gallery', { state: 'hidden' });
      });
    });
  }
});

// ---- 5: the keyboard ------------------------------------------------------------------------

describe('the keyboard', () => {
  const rows = Array.from({ length: 12 }, (_, i) => ({
    name: `walk-${i + 1}.jpg`, time: time(i * 20), lat: (38.70 + i * 0.003).toFixed(5), lng: (-9.14 + i * 0.002).toFixed(5),
    thumbnail: photos.wideThumb,
  }));
  let folder;
  before(() => {
    folder = album('keys', rows.map((r) => ({ ...r, thumbnail: photos.wideThumb })),
      Object.fromEntries(rows.map((r) => [r.name, photos.wide])));
  });

  test('reaches the list first, the first Down chooses the first entry, Enter opens the large view and it stays', async () => {
    await withPage(folder, {}, async ({ page }) => {
      await page.keyboard.press('Tab');
      if (await page.evaluate(() => document.activeElement.id === 'skip-link')) await page.keyboard.press('Enter');
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-index')), '0',
        'the list is one key press (and Enter on the skip link) away');
      await page.keyboard.press('ArrowDown');
      assert.equal(await page.getAttribute(item(0), 'aria-current'), 'true');
      await page.keyboard.press('ArrowDown');
      assert.equal(await page.getAttribute(item(1), 'aria-current'), 'true');
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-index')), '1');
      await page.keyboard.press('Enter');
      await page.waitForTimeout(500);
      assert.ok(await page.isVisible('#viewer'), 'the large view is open');
      assert.equal(await page.textContent('#viewer-name'), 'walk-2.jpg');
      await page.keyboard.press('ArrowRight');
      assert.equal(await page.textContent('#viewer-name'), 'walk-3.jpg');
      await page.keyboard.press('Escape');
      await page.waitForSelector('#viewer', { state: 'hidden' });
      assert.equal(await page.getAttribute(item(2), 'aria-current'), 'true');
    });
  });

  test('the focus outline of a list entry is drawn whole', async () => {
    await withPage(folder, {}, async ({ page }) => {
      await page.focus(item(3));
      await page.keyboard.press('ArrowDown');
      const m = await page.evaluate(() => {
        const button = document.activeElement;
        const s = getComputedStyle(button);
        const li = button.parentElement;
        const clipped = getComputedStyle(li).contentVisibility === 'auto' || getComputedStyle(li).overflow !== 'visible';
        const b = button.getBoundingClientRect();
        const l = li.getBoundingClientRect();
        const reach = parseFloat(s.outlineOffset) + parseFloat(s.outlineWidth);
        return { style: s.outlineStyle, width: parseFloat(s.outlineWidth), clipped, reach,
          inside: b.left - reach >= l.left - 0.5 && b.right + reach <= l.right + 0.5 &&
            b.top - reach >= l.top - 0.5 && b.bottom + reach <= l.bottom + 0.5 };
      });
      assert.notEqual(m.style, 'none');
      assert.ok(m.width >= 2);
      assert.ok(!m.clipped || m.inside, `the outline reaches ${m.reach}px beyond an entry whose item clips it`);
    });
  });
});

// ---- 6: offline -----------------------------------------------------------------------------

describe('without tiles', () => {
  // Reference points at sea, north and south, where a wrong outline drew bands of land.
  const rows = [
    { name: 'north.jpg', time: time(0), lat: '67', lng: '0' },
    { name: 'south.jpg', time: time(60), lat: '-17', lng: '-30' },
    { name: 'lisbon.jpg', time: time(120), lat: '38.7075', lng: '-9.1364' },
  ];

  for (const [label, viewport] of [['laptop', Laptop], ['phone', Phone]]) {
    test(`the outline is clean, the notice is seen, and tiles are no longer asked for, on a ${label}`, async () => {
      const folder = album('offline', rows);
      await withPage(folder, { viewport, offline: true }, async ({ page, record }) => {
        await page.waitForSelector('.map-notice');
        await page.waitForSelector('.leaflet-outline-pane canvas');
        const notice = await page.locator('.map-notice').boundingBox();
        const credits = await page.locator('.leaflet-control-attribution').boundingBox();
        const area = await page.locator('#map').boundingBox();
        const box = (b) => ({ left: b.x, top: b.y, right: b.x + b.width, bottom: b.y + b.height });
        assert.ok(!overlap(box(notice), box(credits)), 'the notice is clear of the credits');
        assert.ok(notice.y >= area.y && notice.y + notice.height <= area.y + area.height &&
          notice.x >= area.x && notice.x + notice.width <= area.x + area.width, 'the notice is inside the map');
        await page.waitForTimeout(500);

        // Sea where the reference photos are: not one pixel of the land's colour around them.
        const landAt = await page.evaluate(() => {
          const canvas = document.querySelector('.leaflet-outline-pane canvas');
          const c = canvas.getBoundingClientRect();
          const g = canvas.getContext('2d');
          return [...document.querySelectorAll('.leaflet-marker-pane .photo-pin')]
            .filter((pin) => /^(north|south)\.jpg/.test(pin.title)).map((pin) => {
            const r = pin.getBoundingClientRect();
            const x = Math.round((r.left + r.width / 2 - c.left) * canvas.width / c.width);
            const y = Math.round((r.top + r.height / 2 - c.top) * canvas.height / c.height);
            const data = g.getImageData(x - 6, y - 6, 13, 13).data;
            let land = 0;
            for (let i = 0; i < data.length; i += 4) {
              if (data[i + 3] === 255 && data[i] === 241 && data[i + 1] === 240 && data[i + 2] === 232) land++;
            }
            return [pin.title.split(' ')[0], land];
          });
        });
        assert.equal(landAt.length, 2);
        for (const [name, land] of landAt) assert.equal(land, 0, `land drawn over the sea at ${name}`);

        const requestsBefore = record.requests.filter((u) => /\/\d+\/\d+\/\d+\.(png|jpg)$/.test(u)).length;
        const errorsBefore = record.errors.length;
        for (let i = 0; i < 3; i++) {
          await page.click('.leaflet-control-zoom-in');
          await page.waitForTimeout(300);
        }
        await page.click('#show-all');
        await page.waitForTimeout(500);
        const requestsAfter = record.requests.filter((u) => /\/\d+\/\d+\/\d+\.(png|jpg)$/.test(u)).length;
        assert.equal(requestsAfter, requestsBefore, 'no tile is asked for once they failed');
        assert.equal(record.errors.length, errorsBefore);

        // At street zoom there is still something to see beside the route and the markers.
        await page.click(item(2));
        await waitForPopup(page, 'lisbon.jpg');
        await page.waitForTimeout(400);
        const colours = await page.evaluate(() => {
          const canvas = document.querySelector('.leaflet-outline-pane canvas');
          const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
          const seen = new Set();
          for (let i = 0; i < data.length; i += 4 * 97) seen.add(data.slice(i, i + 4).join(','));
          return seen.size;
        });
        assert.ok(colours > 1, 'the map at street zoom is not one plain colour');
        assert.ok(await page.isVisible('.leaflet-marker-pane .current-pin, .leaflet-marker-pane .photo-pin'));
      });
    });
  }
});

// ---- 7: a photo that is not there -------------------------------------------------------------

test('a photo that is not beside the page is named and said to be missing', async () => {
  const folder = album('missing', [
    { name: 'here.jpg', time: time(0), lat: '38.7075', lng: '-9.1364' },
    { name: 'gone.jpg', time: time(5), lat: '38.7139', lng: '-9.1334' },
  ], { 'here.jpg': photos.wide });
  await withPage(folder, {}, async ({ page }) => {
    await openLarge(page, 1);
    await page.waitForSelector('#viewer-missing:not([hidden])');
    const text = await page.textContent('#viewer-missing');
    assert.match(text, /gone\.jpg/);
    assert.match(text, /not found next to the album page/);
    assert.equal(await page.isVisible('#viewer-image'), false, 'no broken picture');
    await page.keyboard.press('ArrowLeft');
    await page.waitForFunction(() => document.getElementById('viewer-image').naturalWidth > 0);
    assert.equal(await page.isVisible('#viewer-missing'), false);
    await page.keyboard.press('Escape');
    assert.equal(await page.getAttribute(`${item(1)} .thumb`, 'data-state'), 'missing');
    assert.match(await page.getAttribute(`${item(1)} .thumb`, 'title'), /Not found next to the album page/);
  });
});

// ---- 8: texts and data --------------------------------------------------------------------------

describe('texts and data', () => {
  test('positions with five decimals, long names cut in the middle', async () => {
    const names = [11, 12, 17, 23, 29].map((n) => `Canon EOS R6 Mark II holiday in Portugal IMG_20230514_1015${n}.jpg`);
    const folder = album('texts', names.map((name, i) => ({
      name, time: time(i), lat: '38.6915694444444', lng: '-9.21563055555556',
      latShort: (38.69157 + i * 0.00002).toFixed(5), lngShort: (-9.21563 + i * 0.00002).toFixed(5),
    })));
    await withPage(folder, {}, async ({ page }) => {
      // The end of every name shows.
      const ends = await page.evaluate(() => [...document.querySelectorAll('#photo-list .photo-name')].map((name) => {
        const walker = document.createTreeWalker(name, NodeFilter.SHOW_TEXT);
        let last = null;
        while (walker.nextNode()) last = walker.currentNode;
        const range = document.createRange();
        range.setStart(last, Math.max(0, last.length - 6));
        range.setEnd(last, last.length);
        const r = range.getBoundingClientRect();
        const box = name.getBoundingClientRect();
        return r.right <= box.right + 0.5 && r.width > 0;
      }));
      assert.deepEqual(ends, names.map(() => true));
      await page.click(item(2));
      await waitForPopup(page, names[2]);
      const popup = await page.textContent('.leaflet-popup:last-of-type');
      assert.match(popup, /38\.69157\u00B0\u202FN, 9\.21563\u00B0\u202FW/);
    });
  });

  test('photos without a capture time are listed apart and left out of the route', async () => {
    const folder = album('untimed', [
      { name: 'germany.jpg', time: '', lat: '51.5', lng: '7.4' },
      { name: 'michigan.jpg', time: '', lat: '42.7', lng: '-84.5' },
      { name: 'lisbon-1.jpg', time: time(0), lat: '38.7075', lng: '-9.1364' },
      { name: 'lisbon-2.jpg', time: time(30), lat: '38.7139', lng: '-9.1334' },
      { name: 'lisbon-3.jpg', time: time(60), lat: '38.6916', lng: '-9.2160' },
    ]);
    await withPage(folder, {}, async ({ page }) => {
      assert.deepEqual(await listedNames(page), ['lisbon-1.jpg', 'lisbon-2.jpg', 'lisbon-3.jpg', 'germany.jpg', 'michigan.jpg']);
      assert.ok(await page.isVisible('#photo-list li:has-text("No capture time")'));
      await page.click('#show-all');
      await page.waitForTimeout(500);
      // The route lies within Lisbon: its box holds none of the far photos.
      const route = await page.locator('.leaflet-overlay-pane path[stroke="#264c73"]').boundingBox();
      assert.ok(route.width < 60 && route.height < 60, `the route spans ${route.width}x${route.height}`);
    });
  });

  test('a position out of range is listed apart, not on the map, and can be chosen', async () => {
    const folder = album('range', [
      { name: 'ok-1.jpg', time: time(0), lat: '38.7075', lng: '-9.1364' },
      { name: 'far-off.jpg', time: time(10), lat: '213', lng: '12' },
      { name: 'ok-2.jpg', time: time(20), lat: '38.7139', lng: '-9.1334' },
    ], { 'far-off.jpg': photos.wide });
    await withPage(folder, {}, async ({ page }) => {
      assert.deepEqual(await listedNames(page), ['ok-1.jpg', 'ok-2.jpg', 'far-off.jpg']);
      assert.ok(await page.isVisible('#photo-list li:has-text("Position out of range")'));
      assert.equal(await photosOnMap(page), 2);
      await page.click(item(2));
      await page.waitForSelector('#viewer:not([hidden])');
      assert.equal(await page.textContent('#viewer-name'), 'far-off.jpg');
      assert.match(await page.textContent('#viewer-place'), /out of range/);
    });
  });

  test('the map never zooms past the tiles the layer has', async () => {
    const folder = album('zoom', [
      { name: 'a.jpg', time: time(0), lat: '38.7139', lng: '-9.1334', latShort: '38.71390', lngShort: '-9.13340' },
      { name: 'b.jpg', time: time(1), lat: '38.7139', lng: '-9.1334', latShort: '38.71392', lngShort: '-9.13338' },
      { name: 'c.jpg', time: time(2), lat: '38.7075', lng: '-9.1364' },
    ]);
    await withPage(folder, {}, async ({ page }) => {
      // How much the shown tiles are enlarged: above 1.5 the map is deeper than its tiles.
      // (The level of tiles in front is the one the map draws at its zoom.)
      const enlargement = () => page.evaluate(() => {
        const levels = [...document.querySelectorAll('.leaflet-tile-container')];
        const front = levels.reduce((a, b) => (+b.style.zIndex > +a.style.zIndex ? b : a));
        return new DOMMatrix(getComputedStyle(front).transform).a;
      });
      await page.click(item(1));
      await waitForPopup(page, 'b.jpg');
      await page.waitForTimeout(800);
      for (let i = 0; i < 4; i++) {
        // Pressed even when shown as disabled: the deepest zoom is what is checked.
        await page.click('.leaflet-control-zoom-in', { force: true });
        await page.waitForTimeout(350);
      }
      assert.ok(await enlargement() <= 1.5, `tiles enlarged ${await enlargement()} times on the map layer`);
      await page.$$eval('.leaflet-control-layers-base label', (labels) =>
        labels.find((l) => l.textContent.includes('Satellite')).querySelector('input').click());
      await page.waitForTimeout(500);
      for (let i = 0; i < 4; i++) {
        // Pressed even when shown as disabled: the deepest zoom is what is checked.
        await page.click('.leaflet-control-zoom-in', { force: true });
        await page.waitForTimeout(350);
      }
      assert.ok(await enlargement() <= 1.5, `tiles enlarged ${await enlargement()} times on the satellite layer`);
    });
  });

  test('the numbers on groups and spots read at 4.5:1 or more', async () => {
    const rows = Array.from({ length: 12 }, (_, i) => ({ name: `g${i}.jpg`, time: time(i),
      lat: i < 6 ? (38.70 + i * 0.0004).toFixed(5) : '38.7600', lng: i < 6 ? '-9.1400' : '-9.2000' }));
    const folder = album('contrast', rows);
    await withPage(folder, {}, async ({ page }) => {
      const ratios = await page.evaluate(() => {
        const luminance = (colour) => {
          const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((v) => {
            const c = +v / 255;
            return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
          });
          return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        return [...document.querySelectorAll('.photo-cluster span, .photo-spot')].map((e) => {
          const s = getComputedStyle(e);
          const [a, b] = [luminance(s.color), luminance(s.backgroundColor)].sort((x, y) => y - x);
          return (a + 0.05) / (b + 0.05);
        });
      });
      assert.ok(ratios.length > 0);
      for (const ratio of ratios) assert.ok(ratio >= 4.5, `contrast ${ratio.toFixed(2)}:1`);
    });
  });
});

// ---- 9: phones ---------------------------------------------------------------------------------

describe('on a phone', () => {
  test('"Show all" shows a world-wide album whole', async () => {
    const rows = Array.from({ length: 77 }, (_, i) => ({
      name: `world-${i}.jpg`, time: time(i * 600),
      lat: (-45 + ((i * 37) % 110)).toFixed(4), lng: (-170 + ((i * 53) % 340)).toFixed(4),
    }));
    const folder = album('world', rows);
    await withPage(folder, { viewport: Phone }, async ({ page }) => {
      await page.click('#show-all');
      await page.waitForTimeout(600);
      assert.equal(await photosOnMap(page, { inside: true }), 77);
    });
  });

  test('held sideways, a popup stays clear of the credits, which take one line', async () => {
    const folder = album('landscape', [
      { name: 'a.jpg', time: time(0), lat: '38.7075', lng: '-9.1364', thumbnail: photos.wideThumb },
      { name: 'b.jpg', time: time(5), lat: '38.7139', lng: '-9.1334', thumbnail: photos.tallThumb },
      { name: 'c.jpg', time: time(9), lat: '38.6916', lng: '-9.2160', thumbnail: photos.wideThumb },
    ]);
    for (const viewport of [PhoneLandscape, Phone]) {
      await withPage(folder, { viewport }, async ({ page }) => {
        const credits = page.locator('.leaflet-control-attribution');
        assert.ok((await credits.boundingBox()).height <= 24, 'the credits take one line');
        for (const index of [0, 2]) {
          await page.click(item(index));
          await waitForPopup(page, ['a.jpg', 'b.jpg', 'c.jpg'][index]);
          await page.waitForTimeout(900);
          const popup = await page.locator('.leaflet-popup:last-of-type .leaflet-popup-content-wrapper').boundingBox();
          const c = await credits.boundingBox();
          const area = await page.locator('#map').boundingBox();
          const box = (b) => ({ left: b.x, top: b.y, right: b.x + b.width, bottom: b.y + b.height });
          assert.ok(!overlap(box(popup), box(c)), `the popup ${JSON.stringify(popup)} runs under the credits ${JSON.stringify(c)}`);
          assert.ok(popup.y >= area.y - 0.5 && popup.y + popup.height <= area.y + area.height + 0.5,
            `the popup ${JSON.stringify(popup)} fits the map ${JSON.stringify(area)}`);
        }
      });
    }
  });
});
