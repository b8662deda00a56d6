// SPDX-License-Identifier: MIT
// Screenshots for docs/screenshots/ of what a phone's photos bring: an upright photo, stored on
// its side with EXIF Orientation 6 or 8 as phones store it, shown upright in the list and in
// the gallery of a spot; and markers with a cone towards where the camera faced. The photos
// are made here (a drawn scene with a camera's EXIF block and thumbnail), the album by the
// built velquist-cli, and the page shown in headless Chromium with no network, so the map
// shows the page's own world outline, not tiles.
//
// Usage: node scripts/camera-screenshots.mjs [BUILD_FOLDER]      (default build/release)
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { cameraJpeg } from '../tests/browser/camera_photos.mjs';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(process.argv[2] ?? join(source, 'build/release'));
const cli = join(build, 'bin/velquist-cli');
const out = join(source, 'docs/screenshots');
mkdirSync(out, { recursive: true });

const work = mkdtempSync(join(tmpdir(), 'velquist-camera-screenshots-'));
const browser = await chromium.launch({
  executablePath: process.env.VELQUIST_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});

// A scene drawn upright (`width` x `height`: a tower under the sky, or a wide view), stored as
// a camera stores it for `orientation` 1, 6 or 8: as it is, or a quarter turn back.
async function scene(page, { width, height, orientation, tower, hue }) {
  const base64 = await page.evaluate(async ({ w, h, turn, isTower, colour }) => {
    const upright = new OffscreenCanvas(w, h);
    const g = upright.getContext('2d');
    const sky = g.createLinearGradient(0, 0, 0, h);
    sky.addColorStop(0, `hsl(${colour}, 70%, 62%)`);
    sky.addColorStop(1, `hsl(${colour + 20}, 60%, 88%)`);
    g.fillStyle = sky;
    g.fillRect(0, 0, w, h);
    g.fillStyle = 'hsl(95, 35%, 42%)';
    g.fillRect(0, h * 0.82, w, h * 0.18);
    g.fillStyle = 'hsl(35, 30%, 78%)';
    if (isTower) {
      // A tower: a tall shaft, a wider top, a pointed roof.
      g.fillRect(w * 0.4, h * 0.28, w * 0.2, h * 0.56);
      g.fillRect(w * 0.36, h * 0.24, w * 0.28, h * 0.07);
      g.beginPath();
      g.moveTo(w * 0.36, h * 0.24);
      g.lineTo(w * 0.5, h * 0.08);
      g.lineTo(w * 0.64, h * 0.24);
      g.fill();
      g.fillStyle = 'hsl(30, 25%, 40%)';
      for (let k = 0; k < 5; k++) g.fillRect(w * 0.47, h * (0.34 + 0.09 * k), w * 0.06, h * 0.05);
    } else {
      // A wide view: a row of houses along the shore.
      for (let k = 0; k < 7; k++) {
        g.fillStyle = `hsl(${(k * 47) % 360}, 45%, 70%)`;
        g.fillRect(w * (0.04 + 0.135 * k), h * 0.6, w * 0.12, h * 0.22);
      }
    }
    const stored = turn === 1 ? upright : new OffscreenCanvas(h, w);
    if (turn !== 1) {
      const s = stored.getContext('2d');
      if (turn === 6) { s.translate(0, w); s.rotate(-Math.PI / 2); } else { s.translate(h, 0); s.rotate(Math.PI / 2); }
      s.drawImage(upright, 0, 0);
    }
    const blob = await stored.convertToBlob({ type: 'image/jpeg', quality: 0.85 });
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }, { w: width, h: height, turn: orientation, isTower: tower, colour: hue });
  return Buffer.from(base64, 'base64');
}

async function shoot(page, name) {
  await page.waitForTimeout(700);
  await page.screenshot({ path: join(out, name) });
  console.log(`docs/screenshots/${name}`);
}

try {
  const photos = join(work, 'Phone photos');
  mkdirSync(photos);
  const maker = await browser.newContext();
  const drawing = await maker.newPage();
  // Three photos from one viewpoint (two held upright, one sideways), then a walk along the
  // river with the direction each photo was taken in.
  const shots = [
    { name: 'IMG_20240501_101500.jpg', orientation: 6, tower: true, hue: 205, at: [38.6916, -9.2160], facing: [2050, 10] },
    { name: 'IMG_20240501_101530.jpg', orientation: 1, tower: false, hue: 190, at: [38.6916, -9.2160], facing: [1600, 10] },
    { name: 'IMG_20240501_101610.jpg', orientation: 8, tower: true, hue: 215, at: [38.6916, -9.2160] },
    { name: 'IMG_20240501_103000.jpg', orientation: 6, tower: true, hue: 200, at: [38.6935, -9.2115], facing: [2400, 10] },
    { name: 'IMG_20240501_104500.jpg', orientation: 1, tower: false, hue: 195, at: [38.6952, -9.2065], facing: [1800, 10], magnetic: true },
    { name: 'IMG_20240501_110000.jpg', orientation: 6, tower: true, hue: 210, at: [38.6968, -9.2020], facing: [3150, 10] },
  ];
  for (const [i, shot] of shots.entries()) {
    const upright = shot.orientation === 1 ? { width: 1008, height: 756 } : { width: 756, height: 1008 };
    const thumb = shot.orientation === 1 ? { width: 160, height: 120 } : { width: 120, height: 160 };
    const body = await scene(drawing, { ...upright, orientation: shot.orientation, tower: shot.tower, hue: shot.hue });
    const thumbnail = await scene(drawing, { ...thumb, orientation: shot.orientation, tower: shot.tower, hue: shot.hue });
    const time = shot.name.slice(4, 19).replace(/^(\d{4})(\d\d)(\d\d)_(\d\d)(\d\d)(\d\d)$/, '$1:$2:$3 $4:$5:$6');
    writeFileSync(join(photos, shot.name), cameraJpeg(body, {
      time, lat: shot.at[0], lng: shot.at[1], orientation: shot.orientation, thumbnail,
      direction: shot.facing ? { value: shot.facing, ref: shot.magnetic ? 'M' : 'T' } : undefined,
    }));
    if (i === 0) console.log(`made ${shots.length} phone photos`);
  }
  await maker.close();
  execFileSync(cli, ['--no-open', ...shots.map((s) => join(photos, s.name))]);
  const albumPath = join(photos, 'my_album.html');

  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.route(/^https?:\/\//, (route) => route.abort('internetdisconnected'));
  await page.goto(`file://${albumPath.split('/').map(encodeURIComponent).join('/')}`);
  await page.waitForSelector('html[data-album-ready]');
  await page.waitForSelector('#photo-list .thumb[data-state="loaded"]');

  // The list, the upright photos standing; the map zoomed on the walk, each photo's cone.
  await page.evaluate(() => {
    const notice = document.querySelector('.map-notice, .offline-notice');
    if (notice) notice.hidden = true;
  });
  await shoot(page, 'upright-photos-list.png');

  // The gallery of the viewpoint's three photos.
  await page.click('.leaflet-marker-pane .photo-spot');
  await page.waitForSelector('#gallery:not([hidden])');
  await page.waitForFunction(() => [...document.querySelectorAll('#gallery .thumb')]
    .every((t) => t.getAttribute('data-state') === 'loaded'));
  await shoot(page, 'upright-photos-spot-gallery.png');
  await page.keyboard.press('Escape');

  // A marker with its cone, close up: the last photo chosen, its popup closed.
  await page.click('#photo-list .photo-item[data-index="5"]');
  await page.waitForSelector('.leaflet-popup');
  await page.waitForTimeout(1200);
  await page.evaluate(() => document.querySelector('.leaflet-popup-close-button')?.click());
  await page.waitForTimeout(500);
  const marker = await page.locator('.leaflet-marker-pane .current-pin').boundingBox();
  const map = await page.locator('#map').boundingBox();
  const width = 520;
  const height = 340;
  const x = Math.min(Math.max(map.x, marker.x + marker.width / 2 - width / 2), map.x + map.width - width);
  const y = Math.min(Math.max(map.y, marker.y + marker.height / 2 - height / 2), map.y + map.height - height);
  await page.screenshot({ path: join(out, 'direction-cone.png'), clip: { x, y, width, height } });
  console.log('docs/screenshots/direction-cone.png');
  await context.close();
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
