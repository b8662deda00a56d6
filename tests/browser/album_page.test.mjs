// SPDX-License-Identifier: MIT
// The album page in a real browser: pages written by the real programs from the sample photos
// (and from hostile texts), opened from disk as a user opens them, with tiles answered here.
import assert from 'node:assert/strict';
import { copyFileSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  browserSession, copyExamples, fileUrl, listedNames, openPage, photosOnMap, resultsDir, runCli,
  sourceDir, templatePath, writePageFromTable,
} from './support.mjs';

// The sample photos with a position, in the order they were taken.
const TakenOrder = [
  'riverside-square.jpg', 'santa-justa-lift.jpg', 'castle-view-1.jpg', 'castle-view-2.jpg',
  'castle-view-3.jpg', 'alfama-viewpoint.jpg', 'belem-tower.jpg',
];

const session = browserSession();
const { folder, openAlbum } = session;

// The photo in the open popup, once its picture has loaded. (A popup that is closing may
// still be fading out beside it.)
async function popupPhoto(page, name) {
  await page.waitForFunction((wanted) => [...document.querySelectorAll('.leaflet-popup .popup-photo .thumb')]
    .some((thumb) => thumb.getAttribute('data-src') === `./${wanted}` &&
      thumb.getAttribute('data-state') === 'loaded'), name);
}

describe('a page of the sample photos', () => {
  let albumPath;
  let opened;
  before(async () => {
    const photos = folder('examples');
    copyExamples(photos);
    runCli([photos]);
    albumPath = join(photos, 'my_album.html');
    opened = await openAlbum(albumPath);
  });
  after(async () => { await opened?.context.close(); });

  test('shows every photo on the map, fitted, with the count and time span', async () => {
    const { page } = opened;
    assert.equal(await photosOnMap(page), TakenOrder.length);
    const summary = await page.textContent('#album-summary');
    assert.match(summary, /^7 photos \u00B7 /);
    assert.match(summary, /2023/);
    // The title is the name of the album's folder.
    assert.equal(await page.title(), `${basename(dirname(albumPath))} \u00B7 7 photos`);
    // Markers are drawn elements, not pictures: no photo is decoded for the map.
    assert.equal(await page.locator('.leaflet-marker-pane img').count(), 0);
    const titles = await page.$$eval('.leaflet-marker-pane .photo-pin',
      (pins) => pins.map((pin) => pin.getAttribute('title')));
    assert.ok(titles.some((t) => t.startsWith('riverside-square.jpg \u00B7 ') && /2023/.test(t)),
      titles.join('|'));
    await page.screenshot({ path: join(resultsDir, 'album-desktop.png') });
  });

  test('lists the photos in the order they were taken', async () => {
    assert.deepEqual(await listedNames(opened.page), TakenOrder);
  });

  test('choosing a photo in the list opens its popup with that photo', async () => {
    const { page } = opened;
    // One of three photos taken at the same spot: the cluster fans out to show it.
    await page.click('#photo-list [data-index="3"]');
    await popupPhoto(page, 'castle-view-2.jpg');
    const popup = await page.textContent('.leaflet-popup:last-of-type');
    assert.match(popup, /castle-view-2\.jpg/);
    assert.match(popup, /38\.71391\u00B0\u202FN, 9\.13345\u00B0\u202FW/);
    const link = page.locator('.leaflet-popup:last-of-type a', { hasText: 'Open original' });
    assert.equal(await link.getAttribute('href'), './castle-view-2.jpg');
    assert.equal(await page.getAttribute('#photo-list [data-index="3"]', 'aria-current'), 'true');
    await page.waitForTimeout(300); // the popup fades in
    await page.screenshot({ path: join(resultsDir, 'album-popup.png') });
  });

  test('the large view steps with the arrow keys and closes with Esc', async () => {
    const { page } = opened;
    await page.click('#photo-list [data-index="3"]');
    await popupPhoto(page, 'castle-view-2.jpg');
    await page.click('.leaflet-popup:last-of-type button:has-text("Large view")');
    await page.waitForSelector('#viewer:not([hidden])');
    const shown = async () => [await page.textContent('#viewer-name'),
      await page.textContent('#viewer-index')];
    assert.deepEqual(await shown(), ['castle-view-2.jpg', '4 / 7']);
    await page.keyboard.press('ArrowRight');
    assert.deepEqual(await shown(), ['castle-view-3.jpg', '5 / 7']);
    await page.waitForFunction(() => document.getElementById('viewer-image').naturalWidth === 640);
    await page.screenshot({ path: join(resultsDir, 'album-viewer.png') });
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual(await shown(), ['castle-view-1.jpg', '3 / 7']);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#viewer', { state: 'hidden' });
    assert.equal(await page.getAttribute('#photo-list [data-index="2"]', 'aria-current'), 'true');
  });

  test('the arrow keys step through the list and the map follows', async () => {
    const { page } = opened;
    await page.focus('#photo-list [data-index="2"]');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.getAttribute('#photo-list [data-index="3"]', 'aria-current'), 'true');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-index')), '3');
    await popupPhoto(page, 'castle-view-2.jpg');
    await page.keyboard.press('ArrowUp');
    await popupPhoto(page, 'castle-view-1.jpg');
    // Quick steps end on the last one chosen, with its popup alone.
    for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowDown');
    await popupPhoto(page, 'alfama-viewpoint.jpg');
    await page.waitForTimeout(1200);
    assert.deepEqual(await page.$$eval('.leaflet-popup .popup-photo .thumb',
      (thumbs) => thumbs.map((thumb) => thumb.getAttribute('data-src'))), ['./alfama-viewpoint.jpg']);
    assert.equal(await page.getAttribute('#photo-list [data-index="5"]', 'aria-current'), 'true');
  });

  test('the route can be switched off and on', async () => {
    const { page } = opened;
    const route = page.locator('.leaflet-overlay-pane path[stroke="#264c73"]');
    assert.equal(await route.count(), 1);
    await page.uncheck('#route-toggle');
    assert.equal(await route.count(), 0);
    await page.check('#route-toggle');
    assert.equal(await route.count(), 1);
  });

  test('fits a phone screen', async () => {
    const phone = await openAlbum(albumPath, { viewport: { width: 390, height: 844 } });
    try {
      const { page } = phone;
      assert.equal(await photosOnMap(page), TakenOrder.length);
      const strip = await page.locator('#strip').boundingBox();
      assert.ok(strip.y > 600 && strip.width === 390, JSON.stringify(strip));
      const scrollWidth = await page.evaluate(() => document.documentElement.scrollWidth);
      assert.equal(scrollWidth, 390);
      await page.screenshot({ path: join(resultsDir, 'album-phone.png') });
      assert.deepEqual(phone.record.errors, []);
    } finally {
      await phone.context.close();
    }
  });

  test('asks nothing of the network but map tiles, and logs no error', () => {
    assert.deepEqual(opened.record.errors, []);
    assert.deepEqual(opened.record.refused, []);
    assert.ok(opened.record.tiles > 0);
  });
});

// Texts a page must carry safely: each comes back as it was, and none of them runs.
const Hostile = [
  { name: 'quote"and\'apostrophe.jpg', time: '"; window.pwned = 1; "' },
  { name: 'back\\slash\\.jpg', time: '\\u0022 \\' },
  { name: '</script><script>window.pwned = 2</script>.jpg',
    time: '2023:05:14 09:00:00</script><script>window.pwned = 3</script>', timed: true },
  { name: '<img src=x onerror="window.pwned = 4">.jpg', time: '<!--<script>' },
  { name: 'line\nbreak\r.jpg', time: 'tab\there\u2028\u2029' },
  { name: '{velq_datetimes}{velq_file_count}.jpg', time: '{velq_filenames}' },
  { name: 'hash#and?query%20 & space.jpg', time: '2023:05:14 10:00:00', timed: true },
  { name: 'javascript:window.pwned=5.jpg', time: '${window.pwned = 6}`' },
  { name: 'caf\u00E9 \u5199\u771F \u{1F600}.jpg', time: '\u00E9t\u00E9 \u{1F600}' },
  // Not UTF-8: the byte arrives as U+DC00 plus its value and still names the file.
  { name: Buffer.from('latin1-\xE9.jpg', 'latin1'), expectedName: 'latin1-\uDCE9.jpg',
    shownName: 'latin1-\uFFFD.jpg', time: Buffer.from([0x32, 0xff, 0x00, 0x01]),
    expectedTime: '2\uDCFF\u0000\u0001' },
];

// The list shows the photos with a capture time first, then those without one.
const ListOrder = [...Hostile.filter((h) => h.timed), ...Hostile.filter((h) => !h.timed)];

// A name with a slash cannot be a file's name; it still has to reach the page intact.
function canBeFile(hostile) {
  return Buffer.isBuffer(hostile.name) || !hostile.name.includes('/');
}

// The thumbnail of a name with a slash fails to load (its URL holds %2F); nothing else may.
function loadErrorsOfRealNames(errors) {
  return errors.filter((error) => !/^console: Failed to load resource: .*%2F/.test(error));
}

describe('a page of hostile names and capture times', () => {
  let opened;
  let photos;
  before(async () => {
    photos = folder('hostile');
    const rows = Hostile.map((h, i) => ({
      name: h.name, time: h.time, lat: `38.7${i}`, latShort: `38.7${i}0000`.slice(0, 8),
      lng: `-9.1${i}`, lngShort: `-9.1${i}0000`.slice(0, 8),
    }));
    const sample = join(sourceDir, 'examples', 'belem-tower.jpg');
    for (const h of Hostile.filter(canBeFile)) {
      const name = Buffer.isBuffer(h.name) ? h.name : Buffer.from(h.name, 'utf8');
      copyFileSync(sample, Buffer.concat([Buffer.from(`${photos}/`), name]));
    }
    writePageFromTable(rows, join(photos, 'my_album.html'));
    opened = await openAlbum(join(photos, 'my_album.html'));
  });
  after(async () => { await opened?.context.close(); });

  test('every text comes back as it was written', async () => {
    const data = await opened.page.evaluate(() => ({
      names: window.albumData.names, times: window.albumData.times, count: window.albumData.count,
    }));
    assert.equal(data.count, Hostile.length);
    Hostile.forEach((h, i) => {
      assert.equal(data.names[i], h.expectedName ?? h.name, `name ${i}`);
      assert.equal(data.times[i], h.expectedTime ?? h.time, `time ${i}`);
    });
    assert.deepEqual(await listedNames(opened.page), ListOrder.map((h) => h.shownName ?? h.name));
  });

  test('nothing in them runs', async () => {
    assert.equal(await opened.page.evaluate(() => window.pwned), undefined);
    assert.deepEqual(loadErrorsOfRealNames(opened.record.errors), []);
    assert.deepEqual(opened.record.refused, []);
  });

  test('every photo loads from its own name', async () => {
    const { page } = opened;
    for (let i = 0; i < ListOrder.length; i++) {
      if (!canBeFile(ListOrder[i])) continue;
      const item = page.locator(`#photo-list [data-index="${i}"]`);
      await item.scrollIntoViewIfNeeded();
      await page.waitForFunction((index) => document.querySelector(
        `#photo-list [data-index="${index}"] .thumb`)?.getAttribute('data-state') === 'loaded', i);
    }
    const latin1 = ListOrder.findIndex((h) => h.expectedName === 'latin1-\uDCE9.jpg');
    await page.click(`#photo-list [data-index="${latin1}"]`);
    await popupPhoto(page, 'latin1-%E9.jpg');
    const link = page.locator('.leaflet-popup:last-of-type a', { hasText: 'Open original' });
    assert.equal(await link.getAttribute('href'), './latin1-%E9.jpg');
    assert.deepEqual(loadErrorsOfRealNames(opened.record.errors), []);
  });
});

describe('template encodings', () => {
  for (const [encoding, mark] of [['utf16le', [0xff, 0xfe]], ['utf16be', [0xfe, 0xff]]]) {
    test(`a ${encoding} template gives a ${encoding} page that works`, async () => {
      const photos = folder(encoding);
      copyExamples(photos);
      const text = readFileSync(templatePath, 'utf8');
      let body = Buffer.from(text, 'utf16le');
      if (encoding === 'utf16be') body = body.swap16();
      const template = join(photos, 'template.html');
      writeFileSync(template, Buffer.concat([Buffer.from(mark), body]));
      runCli(['--template', template, photos]);

      const page = readFileSync(join(photos, 'my_album.html'));
      assert.deepEqual([...page.subarray(0, 2)], mark);
      let decoded = Buffer.from(page.subarray(2));
      if (encoding === 'utf16be') decoded = decoded.swap16();
      const pageText = decoded.toString('utf16le');
      assert.doesNotMatch(pageText, /\r(?!\n)|(?<!\r)\n/, 'every line break is CR LF');
      assert.match(pageText, /names: \["riverside-square\.jpg",/);

      const opened = await openAlbum(join(photos, 'my_album.html'));
      try {
        assert.equal(await photosOnMap(opened.page), TakenOrder.length);
        assert.deepEqual(await listedNames(opened.page), TakenOrder);
        assert.deepEqual(opened.record.errors, []);
      } finally {
        await opened.context.close();
      }
    });
  }
});

test('without tiles the world outline shows and says why', async () => {
  const photos = folder('offline');
  copyExamples(photos);
  runCli([photos]);
  const opened = await openPage(session.browser, {
    routes: async (route) => { await route.abort('internetdisconnected'); return true; },
  });
  try {
    const { page, record } = opened;
    await page.goto(fileUrl(join(photos, 'my_album.html')));
    await page.waitForSelector('html[data-album-ready]');
    await page.waitForSelector('.map-notice');
    await page.waitForSelector('.leaflet-outline-pane canvas');
    assert.equal(await photosOnMap(page), TakenOrder.length);
    await page.click('#show-all');
    // Zoomed out far enough, the land shapes are plain to see.
    for (let i = 0; i < 10; i++) await page.click('.leaflet-control-zoom-out');
    await page.waitForTimeout(500);
    await page.screenshot({ path: join(resultsDir, 'album-offline.png') });
    assert.ok(record.errors.every((e) => /Failed to load resource: net::ERR_INTERNET_DISCONNECTED/.test(e)),
      record.errors.join('\n'));
  } finally {
    await opened.context.close();
  }
});

test('a single photo opens at street zoom', async () => {
  const photos = folder('single');
  writePageFromTable([{ name: 'one.jpg', time: '2023:05:14 09:00:00', lat: '38.70775',
    latShort: '38.70775', lng: '-9.13652', lngShort: '-9.13652' }], join(photos, 'my_album.html'));
  copyFileSync(join(sourceDir, 'examples', 'belem-tower.jpg'), join(photos, 'one.jpg'));
  const opened = await openAlbum(join(photos, 'my_album.html'));
  try {
    const zooms = new Set(opened.record.requests
      .map((url) => /\/(\d+)\/\d+\/\d+\.png$/.exec(url)?.[1]).filter(Boolean));
    assert.deepEqual([...zooms], ['16']);
    assert.equal(await opened.page.textContent('#album-summary'), '1 photo \u00B7 ' +
      await opened.page.evaluate(() => new Intl.DateTimeFormat(undefined,
        { dateStyle: 'medium', timeStyle: 'short', timeZone: 'UTC' })
        .format(new Date(Date.UTC(2023, 4, 14, 9, 0, 0)))));
    assert.deepEqual(opened.record.errors, []);
  } finally {
    await opened.context.close();
  }
});
