// SPDX-License-Identifier: MIT
// Photos stored turned, as cameras store them, with an EXIF Orientation saying how to show
// them: every picture of a photo on the page shows it as the large view does, for all eight
// orientations, from its thumbnail or from its full file. Each photo is drawn with one colour
// per visual edge, so a picture turned or mirrored wrongly shows a wrong colour at an edge.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { browserSession, listedNames, resultsDir, runCli, writePageFromTable } from './support.mjs';
import { EdgeColours, cameraJpeg, edgeColouredJpeg } from './camera_photos.mjs';

const session = browserSession();
const { folder, openAlbum } = session;

const Upright = { top: 'top', right: 'right', bottom: 'bottom', left: 'left' };
const Kinds = [1, 2, 3, 4, 5, 6, 7, 8];
// Photos with a thumbnail at one spot, those without at another. The one stored a quarter
// turn off comes first, so that the spot's preview shows it.
const TimeOrder = [6, 1, 2, 3, 4, 5, 7, 8];
const withThumbnail = (k) => `thumb-${k}.jpg`;
const withoutThumbnail = (k) => `bare-${k}.jpg`;

// Which edge colour each part of a picture on screen shows: the middle of each side, a little
// inside, of the box the picture is drawn in (`box`, in the page's pixels). The screen's
// pixels are read back through the browser's own PNG decoder.
async function edgesShown(page, box) {
  const png = await page.screenshot({ clip: box });
  return page.evaluate(async ({ data, colours }) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const named = (fx, fy) => {
      const x = Math.round(fx * (bitmap.width - 1));
      const y = Math.round(fy * (bitmap.height - 1));
      const d = g.getImageData(x - 1, y - 1, 3, 3).data;
      const rgb = [0, 1, 2].map((c) => (d[c] + d[c + 4] + d[c + 8] + d[c + 12] + d[c + 16] +
        d[c + 20] + d[c + 24] + d[c + 28] + d[c + 32]) / 9);
      let best = null;
      let distance = Infinity;
      for (const [edge, colour] of Object.entries(colours)) {
        const dd = Math.hypot(...colour.map((v, i) => v - rgb[i]));
        if (dd < distance) { distance = dd; best = edge; }
      }
      return distance < 80 ? best : `rgb(${rgb.map(Math.round).join(',')})`;
    };
    return { top: named(0.5, 0.15), right: named(0.85, 0.5), bottom: named(0.5, 0.85), left: named(0.15, 0.5) };
  }, { data: png.toString('base64'), colours: EdgeColours });
}

// A small picture fills its holder, cropped about its middle.
async function thumbShown(page, holder) {
  await holder.scrollIntoViewIfNeeded();
  await page.waitForFunction((element) => element.getAttribute('data-state') === 'loaded',
    await holder.elementHandle());
  return edgesShown(page, await holder.boundingBox());
}

// The large view fits the whole photo inside its box: the part the photo is drawn in.
async function largeShown(page) {
  const box = await page.evaluate(() => {
    const image = document.getElementById('viewer-image');
    const r = image.getBoundingClientRect();
    const scale = Math.min(r.width / image.naturalWidth, r.height / image.naturalHeight);
    const width = image.naturalWidth * scale;
    const height = image.naturalHeight * scale;
    return { x: r.left + (r.width - width) / 2, y: r.top + (r.height - height) / 2, width, height };
  });
  return edgesShown(page, box);
}

const item = (index) => `#photo-list .photo-item[data-index="${index}"]`;
const thumbOf = (page, index) => page.locator(`${item(index)} .thumb`);
const Order = [...TimeOrder.map(withThumbnail), ...TimeOrder.map(withoutThumbnail)];

describe('photos stored turned or mirrored, with and without a thumbnail', () => {
  let opened;
  before(async () => {
    const photos = folder('orientation');
    const names = [];
    for (const k of Kinds) {
      const time = (minute) => `2024:05:01 10:${String(minute).padStart(2, '0')}:00`;
      const photo = await edgeColouredJpeg(session.browser, { width: 480, height: 360, orientation: k });
      const thumbnail = await edgeColouredJpeg(session.browser, { width: 160, height: 120, orientation: k });
      const order = TimeOrder.indexOf(k);
      writeFileSync(join(photos, withThumbnail(k)),
        cameraJpeg(photo, { time: time(order), lat: 38.7, lng: -9.14, orientation: k, thumbnail }));
      writeFileSync(join(photos, withoutThumbnail(k)),
        cameraJpeg(photo, { time: time(10 + order), lat: 38.72, lng: -9.12, orientation: k }));
      names.push(withThumbnail(k), withoutThumbnail(k));
    }
    runCli(names.map((name) => join(photos, name)));
    opened = await openAlbum(join(photos, 'my_album.html'));
  });
  after(async () => { await opened?.context.close(); });

  test('the list shows every photo upright, from its thumbnail or its full file', async () => {
    const { page } = opened;
    assert.deepEqual(await listedNames(page), Order);
    for (const [index, name] of Order.entries()) {
      assert.deepEqual(await thumbShown(page, thumbOf(page, index)), Upright, `${name} in the list`);
    }
    await page.locator('#photo-list').evaluate((list) => { list.parentElement.scrollTop = 0; });
    await page.screenshot({ path: join(resultsDir, 'album-orientation-list.png') });
  });

  test('the large view shows each photo as the list does', async () => {
    const { page } = opened;
    await page.focus('#photo-list .photo-item[data-index="0"]');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#viewer:not([hidden])');
    for (const [i, name] of Order.entries()) {
      await page.waitForFunction((wanted) => {
        const image = document.getElementById('viewer-image');
        return document.getElementById('viewer-name').textContent === wanted && image.complete &&
          image.naturalWidth > 0;
      }, name);
      // Upright, 360 wide and 480 tall, where the photo is stored sideways.
      const k = Number(name.match(/\d/)[0]);
      assert.equal(await page.$eval('#viewer-image', (image) => image.naturalWidth), k >= 5 ? 360 : 480);
      assert.deepEqual(await largeShown(page), Upright, `${name} in the large view`);
      if (i + 1 < Order.length) await page.keyboard.press('ArrowRight');
    }
    await page.keyboard.press('Escape');
    await page.waitForSelector('#viewer', { state: 'hidden' });
  });

  test('the popup, the spot\'s preview, the spot gallery and playback show them upright', async () => {
    const { page } = opened;
    // A popup, opened from the list.
    for (const k of [5, 8]) {
      await page.click(item(Order.indexOf(withThumbnail(k))));
      const holder = page.locator('.leaflet-popup:last-of-type .popup-photo .thumb');
      await page.waitForFunction((wanted) => [...document.querySelectorAll('.leaflet-popup .popup-name')]
        .some((p) => p.textContent === wanted), withThumbnail(k));
      await page.waitForTimeout(300); // the popup fades in
      assert.deepEqual(await thumbShown(page, holder), Upright, `${withThumbnail(k)} in its popup`);
    }

    // The gallery of the spot with the thumbnails, from the popup.
    await page.click('.leaflet-popup:last-of-type button:has-text("All 8 here")');
    await page.waitForSelector('#gallery:not([hidden])');
    const tiles = page.locator('#gallery .gallery-item .thumb');
    assert.equal(await tiles.count(), 8);
    for (let i = 0; i < 8; i++) {
      assert.deepEqual(await thumbShown(page, tiles.nth(i)), Upright, `gallery tile ${i + 1}`);
    }
    await page.screenshot({ path: join(resultsDir, 'album-orientation-gallery.png') });
    await page.keyboard.press('Escape');
    await page.waitForSelector('#gallery', { state: 'hidden' });

    // Each spot's preview shows its first photo, stored a quarter turn off: one from its
    // thumbnail, one from its full file.
    await page.keyboard.press('Escape');
    await page.click('#show-all');
    await page.waitForTimeout(500);
    // A step back, so that neither spot lies at the map's edge, where its preview would not fit.
    await page.click('.leaflet-control-zoom-out');
    await page.waitForTimeout(500);
    const spots = page.locator('.leaflet-marker-pane .photo-spot');
    assert.equal(await spots.count(), 2);
    for (let i = 0; i < 2; i++) {
      await spots.nth(i).hover();
      const preview = page.locator('.leaflet-tooltip .preview .thumb');
      await preview.waitFor();
      await page.waitForTimeout(400); // the preview fades in
      assert.equal(await page.textContent('.leaflet-tooltip .preview-name'), '8 photos here');
      assert.deepEqual(await thumbShown(page, preview), Upright, `the preview of spot ${i + 1}`);
      await page.mouse.move(0, 0);
      await preview.waitFor({ state: 'detached' });
    }

    // Playback opens each photo's popup in turn: from the chosen one to the next, stored
    // mirrored and a quarter turn off.
    await page.click(item(Order.indexOf(withThumbnail(5))));
    await page.click('#play');
    await page.selectOption('#play-speed', '2');
    await page.waitForFunction((wanted) => [...document.querySelectorAll('.leaflet-popup .popup-name')]
      .some((p) => p.textContent === wanted), withThumbnail(7));
    await page.waitForTimeout(300);
    const playing = page.locator('.leaflet-popup:last-of-type .popup-photo .thumb');
    assert.deepEqual(await thumbShown(page, playing), Upright, 'the popup during playback');
    await page.click('#play');
  });
});

describe('the orientation the page is told', () => {
  test('a thumbnail drawn into place is turned once; an orientation out of range leaves it as stored', async () => {
    const photos = folder('orientation-table');
    const turned = await edgeColouredJpeg(session.browser, { width: 160, height: 120, orientation: 6 });
    const asStored = await edgeColouredJpeg(session.browser, { width: 160, height: 120, orientation: 1 });
    const albumPath = join(photos, 'my_album.html');
    writePageFromTable([
      { name: 'a.jpg', time: '2024:05:01 10:00:00', lat: '38.7', lng: '-9.14', thumbnail: turned, orientation: 6 },
      { name: 'b.jpg', time: '2024:05:01 10:01:00', lat: '38.8', lng: '-9.14', thumbnail: asStored, orientation: 9 },
      { name: 'c.jpg', time: '2024:05:01 10:02:00', lat: '38.9', lng: '-9.14', thumbnail: asStored, orientation: 0 },
    ], albumPath);
    const { page, context } = await openAlbum(albumPath);
    try {
      for (const [index, name] of ['a.jpg', 'b.jpg', 'c.jpg'].entries()) {
        assert.deepEqual(await thumbShown(page, thumbOf(page, index)), Upright, name);
      }
    } finally {
      await context.close();
    }
  });
});
