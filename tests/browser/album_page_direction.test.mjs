// SPDX-License-Identifier: MIT
// The direction the camera faced (GPSImgDirection and its north): a cone on the photo's marker
// pointing that way, and the direction in the large view, for photos that have one; nothing
// for those without one or with a zero denominator.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { browserSession, makeJpeg, resultsDir, runCli, writePageFromTable } from './support.mjs';
import { cameraJpeg } from './camera_photos.mjs';

const session = browserSession();
const { folder, openAlbum } = session;

// In the order taken, each at a place of its own.
const Photos = [
  { name: 'east.jpg', direction: { value: [90, 1], ref: 'T' }, degrees: 90,
    text: 'Camera faced 90\u00B0 from true north' },
  { name: 'beyond-a-turn.jpg', direction: { value: [1125, 2], ref: 'M' }, degrees: 202.5, magnetic: true,
    text: 'Camera faced 203\u00B0 from magnetic north' },
  { name: 'no-reference.jpg', direction: { value: [270, 1] }, degrees: 270,
    text: 'Camera faced 270\u00B0 from true north' },
  { name: 'zero-denominator.jpg', direction: { value: [90, 0], ref: 'T' } },
  { name: 'none.jpg' },
];

const item = (index) => `#photo-list .photo-item[data-index="${index}"]`;

// The cone each photo's own marker draws: its turn in degrees and whether it is dashed.
async function cones(page) {
  return page.$$eval('.leaflet-marker-pane .photo-pin', (pins) => Object.fromEntries(pins.map((pin) => {
    const svg = pin.querySelector('.photo-cone');
    const turn = svg && /rotate\(([-\d.]+)deg\)/.exec(svg.style.transform);
    return [pin.title.split(' \u00B7 ')[0],
      svg ? { degrees: Number(turn[1]), magnetic: svg.classList.contains('is-magnetic') } : null];
  })));
}

// Whether the screen shows the cone's colour at each of four points around a marker's
// middle, `reach` pixels away: north, east, south and west. Read from the screen's pixels.
async function coneAround(page, marker, reach) {
  const box = await marker.boundingBox();
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  const size = 2 * reach + 8;
  const png = await page.screenshot({ clip: { x: cx - size / 2, y: cy - size / 2, width: size, height: size } });
  return page.evaluate(async ({ data, half, r }) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    // The cone's fill over the light map: clearly redder than it is green or blue.
    const reddish = (x, y) => {
      const [red, green, blue] = g.getImageData(Math.round(x), Math.round(y), 1, 1).data;
      return red - Math.max(green, blue) > 25;
    };
    return {
      north: reddish(half, half - r), east: reddish(half + r, half),
      south: reddish(half, half + r), west: reddish(half - r, half),
    };
  }, { data: png.toString('base64'), half: size / 2, r: reach });
}

async function openLarge(page, index) {
  await page.focus(item(index));
  await page.keyboard.press('Enter');
  await page.waitForSelector('#viewer:not([hidden])');
}

async function largeDirection(page) {
  return page.evaluate(() => {
    const shown = document.getElementById('viewer-direction');
    return shown.hidden ? null : {
      text: shown.textContent,
      turn: document.getElementById('viewer-direction-arrow').style.transform,
    };
  });
}

describe('photos with and without the direction the camera faced', () => {
  let opened;
  before(async () => {
    const photos = folder('direction');
    const body = await makeJpeg(session.browser, { width: 320, height: 240, label: 'facing' });
    Photos.forEach((photo, i) => {
      writeFileSync(join(photos, photo.name), cameraJpeg(body, {
        time: `2024:05:01 10:0${i}:00`, lat: 38.7 + 0.01 * i, lng: -9.14 + 0.012 * (i % 2),
        direction: photo.direction,
      }));
    });
    runCli(Photos.map((photo) => join(photos, photo.name)));
    opened = await openAlbum(join(photos, 'my_album.html'));
  });
  after(async () => { await opened?.context.close(); });

  test('each marker of a photo with a direction draws a cone that way; the others none', async () => {
    const { page } = opened;
    const expected = Object.fromEntries(Photos.map((photo) => [photo.name,
      photo.degrees === undefined ? null : { degrees: photo.degrees, magnetic: Boolean(photo.magnetic) }]));
    assert.deepEqual(await cones(page), expected);
    // Drawn where it points, not only named: east of the marker facing east, and nowhere else.
    const east = page.locator('.leaflet-marker-pane .photo-pin[title^="east.jpg"]');
    assert.deepEqual(await coneAround(page, east, 18), { north: false, east: true, south: false, west: false });
    const west = page.locator('.leaflet-marker-pane .photo-pin[title^="no-reference.jpg"]');
    assert.deepEqual(await coneAround(page, west, 18), { north: false, east: false, south: false, west: true });
    const none = page.locator('.leaflet-marker-pane .photo-pin[title^="none.jpg"]');
    assert.deepEqual(await coneAround(page, none, 18), { north: false, east: false, south: false, west: false });
  });

  test('the chosen photo\'s marker keeps its cone above the others', async () => {
    const { page } = opened;
    await page.click(item(0));
    await page.waitForSelector('.leaflet-popup');
    await page.waitForTimeout(600); // the map settles on the photo
    const chosen = page.locator('.leaflet-marker-pane .current-pin');
    assert.match(await chosen.locator('.photo-cone').getAttribute('style'), /rotate\(90\.0deg\)/);
    // Below the popup, which stands above the marker: east and west of it are in view.
    const around = await coneAround(page, chosen, 34);
    assert.equal(around.east, true);
    assert.equal(around.west, false);
    await page.screenshot({ path: join(resultsDir, 'album-direction-cone.png') });
    await page.click(item(3));
    await page.waitForFunction(() => !document.querySelector('.leaflet-marker-pane .current-pin .photo-cone'));
  });

  test('the large view names the direction and its north, and says nothing where there is none', async () => {
    const { page } = opened;
    await openLarge(page, 0);
    for (const [i, photo] of Photos.entries()) {
      await page.waitForFunction((wanted) => document.getElementById('viewer-name').textContent === wanted, photo.name);
      const shown = await largeDirection(page);
      if (photo.text) {
        assert.deepEqual(shown, { text: photo.text, turn: `rotate(${photo.degrees}deg)` }, photo.name);
        assert.ok(await page.isVisible('#viewer-direction'));
      } else {
        assert.equal(shown, null, photo.name);
      }
      if (i + 1 < Photos.length) await page.keyboard.press('ArrowRight');
    }
    await page.keyboard.press('Escape');
  });
});

test('directions the page is told: taken modulo 360; an unknown north is none', async () => {
  const photos = folder('direction-table');
  const albumPath = join(photos, 'my_album.html');
  writePageFromTable([
    { name: 'a.jpg', time: '2024:05:01 10:00:00', lat: '38.7', lng: '-9.14', direction: '400.5T' },
    { name: 'b.jpg', time: '2024:05:01 10:01:00', lat: '38.8', lng: '-9.14', direction: '90X' },
    { name: 'c.jpg', time: '2024:05:01 10:02:00', lat: '38.9', lng: '-9.14', direction: '0M' },
  ], albumPath);
  const { page, context } = await openAlbum(albumPath);
  try {
    assert.deepEqual(await cones(page), {
      'a.jpg': { degrees: 40.5, magnetic: false }, 'b.jpg': null, 'c.jpg': { degrees: 0, magnetic: true },
    });
  } finally {
    await context.close();
  }
});
