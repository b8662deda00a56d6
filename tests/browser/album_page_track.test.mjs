// SPDX-License-Identifier: MIT
// The trip's track as the route: camera photos without GPS placed from a GPX by the real
// velquist-cli --track, the track drawn (and broken where the logger recorded nothing), the
// placed photos marked as such, a straight line only where no track covers the way, the
// distance along the track, and playback moving along it, at laptop and phone size.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { browserSession, makeJpeg, resultsDir, revealEntry, runCli, writePageFromTable } from './support.mjs';
import { cameraJpeg } from './camera_photos.mjs';

const session = browserSession();
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const { folder, openAlbum } = session;

const Laptop = { width: 1280, height: 800 };
const Phone = { width: 390, height: 844 };

// The walk: east at 2 m/s, swinging 300 m north and south every 4 minutes, from 09:50 UTC. The
// photos are taken where it crosses its middle line, so a straight line between two of them
// runs far from the way walked.
const Start = Date.UTC(2024, 4, 1, 9, 50, 0) / 1000;
const MetresPerDegree = 6371008.8 * Math.PI / 180;
function walkAt(t) {
  const east = 2 * t;
  const north = 300 * Math.sin(2 * Math.PI * t / 240);
  return [38.7 + north / MetresPerDegree, -9.2 + east / (MetresPerDegree * Math.cos(38.7 * Math.PI / 180))];
}
// Fixes every 10 s from 09:50 to 10:30 and from 11:10 to 11:40: 40 minutes without a fix, more
// than the 30 a photo may lie from one, so the track is broken there. The fixes of 08:00 lie
// more than 30 minutes before the first photo and are not drawn.
const FixTimes = [];
for (let t = -6600; t <= -5400; t += 10) FixTimes.push(t);
for (let t = 0; t <= 2400; t += 10) FixTimes.push(t);
for (let t = 4800; t <= 6600; t += 10) FixTimes.push(t);

// The photos: [name, seconds after 09:50, its own GPS position or none].
const Photos = [
  { name: 'a-own.jpg', t: 600, own: true },
  { name: 'b-placed.jpg', t: 1200, own: false },
  { name: 'c-own.jpg', t: 1800, own: true },
  { name: 'd-placed.jpg', t: 6000, own: false },
];

function clock(t) {
  const date = new Date((Start + t) * 1000);
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getUTCFullYear()}:${two(date.getUTCMonth() + 1)}:${two(date.getUTCDate())} ` +
      `${two(date.getUTCHours())}:${two(date.getUTCMinutes())}:${two(date.getUTCSeconds())}`;
}

function gpx() {
  const points = FixTimes.map((t) => {
    const [lat, lon] = walkAt(t);
    return `<trkpt lat="${lat.toFixed(7)}" lon="${lon.toFixed(7)}"><time>${new Date((Start + t) * 1000).toISOString()}</time></trkpt>`;
  });
  return '<?xml version="1.0" encoding="UTF-8"?>\n' +
    '<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1"><trk><trkseg>\n' +
    points.join('\n') + '\n</trkseg></trk></gpx>\n';
}

function metres(a, b) {
  const rad = Math.PI / 180;
  const h = Math.sin((b[0] - a[0]) * rad / 2) ** 2 +
      Math.cos(a[0] * rad) * Math.cos(b[0] * rad) * Math.sin((b[1] - a[1]) * rad / 2) ** 2;
  return 2 * 6371008.8 * Math.asin(Math.sqrt(h));
}

// The trip's length worked out here: along the fixes from the first photo to the third, and
// straight from the third to the fourth, where the track has its gap.
function expectedKm() {
  let along = 0;
  for (let t = 610; t <= 1800; t += 10) along += metres(walkAt(t - 10), walkAt(t));
  return (along + metres(walkAt(1800), walkAt(6000))) / 1000;
}

const item = (index) => `#photo-list .photo-item[data-index="${index}"]`;

// Where the page draws a point of the walk, from two photo markers on its middle line: the map
// is conformal, so a metre is as many pixels north as east.
async function screenPointOf(page, t) {
  return page.evaluate(({ a, d, ta, td, point, start }) => {
    const centre = (name) => {
      const box = document.querySelector(`.leaflet-marker-pane .photo-pin[title^="${name}"]`).getBoundingClientRect();
      return [box.left + box.width / 2, box.top + box.height / 2];
    };
    const pa = centre(a);
    const pd = centre(d);
    const perMetre = (pd[0] - pa[0]) / (2 * (td - ta));
    return [pa[0] + (point[0] - 2 * ta) * perMetre, pa[1] - point[1] * perMetre];
  }, { a: Photos[2].name, d: Photos[3].name, ta: Photos[2].t, td: Photos[3].t,
    point: [2 * t, 300 * Math.sin(2 * Math.PI * t / 240)], start: Start });
}

// Whether the drawn line of class `line` passes within a few pixels of a point on the screen.
async function lineNear(page, line, [x, y]) {
  return page.evaluate(({ selector, x: px, y: py }) => {
    const path = document.querySelector(selector);
    if (!path) return false;
    const toPath = path.getScreenCTM().inverse();
    for (let dx = -4; dx <= 4; dx += 2) {
      for (let dy = -4; dy <= 4; dy += 2) {
        const p = new DOMPoint(px + dx, py + dy).matrixTransform(toPath);
        if (path.isPointInStroke(p)) return true;
      }
    }
    return false;
  }, { selector: `path.${line}`, x, y });
}

for (const [size, viewport] of [['laptop', Laptop], ['phone', Phone]]) {
  describe(`photos placed from a track, at ${size} size`, () => {
    let opened;
    let log;
    before(async () => {
      const photos = folder(`track-${size}`);
      const body = await makeJpeg(session.browser, { width: 320, height: 240, label: 'walk' });
      for (const photo of Photos) {
        const [lat, lng] = photo.own ? walkAt(photo.t) : [undefined, undefined];
        writeFileSync(join(photos, photo.name), cameraJpeg(body, { time: clock(photo.t), lat, lng }));
      }
      writeFileSync(join(photos, 'walk.gpx'), gpx());
      log = runCli(['--camera-zone', '+00:00', photos]);
      opened = await openAlbum(join(photos, 'my_album.html'), { viewport });
    });
    after(async () => { await opened?.context.close(); });

    test('the program places the photos without GPS and gives the page the track in two parts', async () => {
      assert.match(log, /file_2: b-placed\.jpg\n.*\nAdded OK! \(position from the track/);
      const { page } = opened;
      const data = await page.evaluate(() => ({ sources: albumData.positionSources, track: albumData.track }));
      assert.deepEqual(data.sources, ['', 'track', '', 'track']);
      // Cut to half an hour before the first photo and after the last, broken at the gap.
      assert.equal(data.track.length, 2);
      assert.equal(data.track[0][0][2], Start);
      assert.equal(data.track[1][data.track[1].length - 1][2], Start + 6600);
      assert.equal(data.track[1][0][2], Start + 4800);
      assert.deepEqual(opened.record.errors, []);
    });

    test('the track is drawn where it was walked and not across its gap; a straight line only there', async () => {
      const { page } = opened;
      await page.click('#show-all');
      await page.waitForTimeout(400);
      // On the way walked, south of the line between the first two photos.
      assert.equal(await lineNear(page, 'route-track', await screenPointOf(page, 900)), true);
      assert.equal(await lineNear(page, 'route-track', await screenPointOf(page, 5400)), true);
      // Nothing in the gap, where the straight line from the third photo to the fourth runs.
      const gap = await screenPointOf(page, 3600);
      assert.equal(await lineNear(page, 'route-track', gap), false);
      assert.equal(await lineNear(page, 'route-straight', gap), true);
      // No straight line where the track covers the way.
      assert.equal(await lineNear(page, 'route-straight', await screenPointOf(page, 840)), false);
      await page.screenshot({ path: join(resultsDir, `album-track-${size}.png`) });
    });

    test('a placed photo looks different on the map, in its popup and in the list', async () => {
      const { page } = opened;
      // Each photo chosen in turn, so that its own marker is drawn apart from the others.
      for (const [i, photo] of Photos.entries()) {
        await revealEntry(page, i);
        assert.equal(/position from the track/.test(await page.textContent(item(i))), !photo.own, photo.name);
        await page.click(item(i));
        await page.waitForFunction((name) => document.querySelector('.popup-name')?.textContent === name, photo.name);
        await page.waitForTimeout(300);
        assert.equal(/position from the track/.test(await page.textContent('.leaflet-popup')), !photo.own, photo.name);
        const ring = await page.$eval(`.leaflet-marker-pane .photo-pin[title^="${photo.name}"]`,
          (pin) => pin.classList.contains('from-track'));
        assert.equal(ring, !photo.own, photo.name);
      }
    });

    // At laptop size only: at phone size axe-core names the credits line's links
    // (link-in-text-block), which this page's track does not touch.
    test('with a placed photo chosen, axe-core finds no serious or critical fault', { skip: size === 'phone' }, async () => {
      const { page } = opened;
      await revealEntry(page, 1);
      await page.click(item(1));
      await page.waitForFunction(() => document.querySelector('.popup-name')?.textContent === 'b-placed.jpg');
      await page.addScriptTag({ content: axeSource });
      const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
      assert.deepEqual(results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
        .map((v) => `${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join('; ')}`), []);
    });

    test('the trip\'s distance is measured along the track where it covers the way', async () => {
      const { page } = opened;
      const summary = await page.textContent('#album-summary');
      const km = Number(/([\d.]+) km/.exec(summary)[1]);
      assert.ok(Math.abs(km - expectedKm()) <= 0.15, `${summary}: expected about ${expectedKm().toFixed(2)} km`);
    });

    test('playback moves along the track from one photo to the next', async () => {
      const { page } = opened;
      await page.click(item(0));
      await page.waitForSelector('.leaflet-popup');
      await page.click('#play');
      await page.selectOption('#play-speed', '2');
      // Each frame of the way: whether the moving mark is on the drawn track, and how far it is
      // from the straight line between the two photos' markers, read in the same frame.
      const way = await page.evaluate(() => new Promise((resolve) => {
        const seen = { frames: 0, onTrack: 0, farthest: 0 };
        const started = performance.now();
        const centre = (element) => {
          const box = element.getBoundingClientRect();
          return [box.left + box.width / 2, box.top + box.height / 2];
        };
        function frame() {
          const mark = document.querySelector('.track-traveller');
          if (mark) {
            const [x, y] = centre(mark);
            const path = document.querySelector('path.route-track');
            const p = new DOMPoint(x, y).matrixTransform(path.getScreenCTM().inverse());
            const near = [[0, 0], [2, 0], [-2, 0], [0, 2], [0, -2]].some(([dx, dy]) =>
              path.isPointInStroke(new DOMPoint(p.x + dx, p.y + dy)));
            const a = centre(document.querySelector('.leaflet-marker-pane .photo-pin[title^="a-own.jpg"]'));
            const b = centre(document.querySelector('.leaflet-marker-pane .photo-pin[title^="b-placed.jpg"]'));
            const off = Math.abs((b[0] - a[0]) * (a[1] - y) - (a[0] - x) * (b[1] - a[1])) / Math.hypot(b[0] - a[0], b[1] - a[1]);
            seen.frames++;
            if (near) seen.onTrack++;
            seen.farthest = Math.max(seen.farthest, off);
          } else if (seen.frames) {
            resolve(seen);
            return;
          }
          if (performance.now() - started > 15000) { resolve(seen); return; }
          requestAnimationFrame(frame);
        }
        requestAnimationFrame(frame);
      }));
      assert.ok(way.frames >= 10, `the mark moved in ${way.frames} frames`);
      assert.ok(way.onTrack >= way.frames * 0.9, `on the track in ${way.onTrack} of ${way.frames} frames`);
      assert.ok(way.farthest > 20, `at most ${way.farthest} px from the straight line`);
      // It arrives: the next photo is the chosen one.
      await page.waitForSelector(`${item(1)}[aria-current="true"]`);
      await page.click('#play');
      await page.screenshot({ path: join(resultsDir, `album-track-playback-${size}.png`) });
      assert.deepEqual(opened.record.errors, []);
    });
  });
}

test('a template page told of a track and sources by the page driver: far photos keep straight legs', async () => {
  const photos = folder('track-table');
  const albumPath = join(photos, 'my_album.html');
  const on = (t) => walkAt(t).map((v) => v.toFixed(7));
  // The second photo is a kilometre off the track: both its legs are straight.
  writePageFromTable([
    { name: 'a.jpg', time: clock(600), lat: on(600)[0], lng: on(600)[1] },
    { name: 'far.jpg', time: clock(900), lat: String(38.7 + 1000 / MetresPerDegree), lng: on(900)[1], fromTrack: false },
    { name: 'c.jpg', time: clock(1200), lat: on(1200)[0], lng: on(1200)[1], fromTrack: true },
  ], albumPath, undefined, [FixTimes.filter((t) => t >= 0 && t <= 2400).map((t) => [...walkAt(t), Start + t])]);
  const { page, context, record } = await openAlbum(albumPath);
  try {
    const km = Number(/([\d.]+) km/.exec(await page.textContent('#album-summary'))[1]);
    const straight = (metres(walkAt(600), [38.7 + 1000 / MetresPerDegree, walkAt(900)[1]]) +
        metres([38.7 + 1000 / MetresPerDegree, walkAt(900)[1]], walkAt(1200))) / 1000;
    assert.ok(Math.abs(km - straight) <= 0.1, `${km} km, straight legs ${straight.toFixed(2)} km`);
    assert.equal(await page.$$eval('.leaflet-marker-pane .photo-pin.from-track', (pins) => pins.length), 1);
    // The photos themselves are not there: the page shows them for want of thumbnails.
    assert.deepEqual(record.errors.filter((e) => !/ERR_FILE_NOT_FOUND/.test(e)), []);
  } finally {
    await context.close();
  }
});
