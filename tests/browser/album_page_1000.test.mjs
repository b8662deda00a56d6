// SPDX-License-Identifier: MIT
// The album page with a full table of 1000 photos: what it asks for before anyone looks at a
// photo, and how long it takes to become usable. The figures are reported (and saved in
// test-results/album-1000.json), not checked against a limit: timings belong to benchmarks.
import assert from 'node:assert/strict';
import { linkSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  launchBrowser, openPage, photosOnMap, removeFolder, resultsDir, sourceDir, temporaryFolder,
  writePageFromTable,
} from './support.mjs';

const Count = 1000;
// The page is served from a made-up origin so that every request it makes is seen here.
const Origin = 'http://album.test/';

let browser;
let photos;
before(async () => {
  browser = await launchBrowser();
  photos = temporaryFolder('1000');
  // A trip: a wandering route with every tenth photo taken where the one before it was.
  let seed = 1;
  const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  let lat = 46.2;
  let lng = 6.1;
  const rows = [];
  const sample = join(sourceDir, 'examples', 'castle-view-1.jpg');
  for (let i = 0; i < Count; i++) {
    if (i % 10 !== 9) {
      lat += (random() - 0.35) * 0.02;
      lng += (random() - 0.3) * 0.03;
    }
    const name = `photo-${String(i + 1).padStart(4, '0')}.jpg`;
    linkSync(sample, join(photos, name));
    const nudge = i % 10 === 9 ? 0.00002 : 0;
    const minutes = i * 7;
    const time = `2023:06:${String(1 + Math.floor(minutes / 1440)).padStart(2, '0')} ` +
      `${String(Math.floor(minutes / 60) % 24).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}:00`;
    rows.push({
      name, time, lat: lat.toFixed(10), latShort: (lat + nudge).toFixed(5),
      lng: lng.toFixed(10), lngShort: (lng + nudge).toFixed(5),
    });
  }
  writePageFromTable(rows, join(photos, 'my_album.html'));
});
after(async () => {
  await browser?.close();
  removeFolder(photos);
});

function serveFolder(photoRequests) {
  return async (route, url) => {
    if (!url.startsWith(Origin)) return false;
    const name = decodeURIComponent(url.slice(Origin.length));
    if (name.endsWith('.jpg')) photoRequests.push(name);
    const type = name.endsWith('.html') ? 'text/html' : 'image/jpeg';
    await route.fulfill({ status: 200, contentType: type, body: readFileSync(join(photos, name)) });
    return true;
  };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

test('a page of 1000 photos loads only what is in view and is quickly usable', async () => {
  // Time until usable: the page's own mark, after the data, the map, the markers and the list
  // are in place; counted from the start of navigation and from the arrival of the page
  // (which leaves out serving it). The median of five loads.
  const loads = [];
  for (let run = 0; run < 5; run++) {
    const { context, page } = await openPage(browser, { routes: serveFolder([]) });
    await page.goto(`${Origin}my_album.html`, { waitUntil: 'commit' });
    await page.waitForSelector('html[data-album-ready]');
    loads.push(await page.evaluate(() => ({
      ready: performance.getEntriesByName('album-ready')[0].startTime,
      arrived: performance.getEntriesByType('navigation')[0].responseEnd,
    })));
    await context.close();
  }

  const photoRequests = [];
  const { context, page, record } = await openPage(browser, { routes: serveFolder(photoRequests) });
  try {
    const started = Date.now();
    await page.goto(`${Origin}my_album.html`, { waitUntil: 'commit' });
    await page.waitForSelector('html[data-album-ready]');
    const requestedBeforeChoosing = photoRequests.length;
    // Usable: a photo chosen in the list shows in its popup.
    await page.click('#photo-list [data-index="0"]');
    await page.waitForFunction(() => document.querySelector('.leaflet-popup .popup-photo .thumb')
      ?.getAttribute('data-state') === 'loaded');
    const firstPhotoShown = Date.now() - started;

    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const { metrics } = await cdp.send('Performance.getMetrics');
    const metric = (name) => metrics.find((m) => m.name === name)?.value;
    const report = {
      photos: Count,
      readyAfterNavigationStartMs: Math.round(median(loads.map((l) => l.ready))),
      readyAfterPageArrivedMs: Math.round(median(loads.map((l) => l.ready - l.arrived))),
      readyEachLoadMs: loads.map((l) => Math.round(l.ready)),
      firstPhotoShownInPopupMs: firstPhotoShown,
      jsHeapUsedMB: +(metric('JSHeapUsedSize') / 1048576).toFixed(1),
      domNodes: metric('Nodes'),
      photosRequestedBeforeChoosing: requestedBeforeChoosing,
    };
    writeFileSync(join(resultsDir, 'album-1000.json'), JSON.stringify(report, null, 2) + '\n');
    console.log(`1000-photo page: ${JSON.stringify(report)}`);

    assert.equal(await page.textContent('#album-summary').then((s) => s.split(' \u00B7 ')[0]),
      '1000 photos');
    await page.click('#show-all');
    await page.waitForTimeout(400);
    assert.equal(await photosOnMap(page), Count);
    assert.equal(await page.locator('.leaflet-marker-pane img').count(), 0);
    // A place in the list for every photo (and the day headings), told to a screen reader,
    // while only the entries in and near the view are made.
    const places = await page.$$eval('#photo-list li', (items) => items.map((li) => +li.getAttribute('aria-setsize')));
    const headings = await page.$$eval('#photo-list .list-heading', (items) => items.length);
    assert.ok(places.every((n) => n === places[0]) && places[0] >= Count, `${places[0]} places for ${Count} photos`);
    assert.ok(headings >= 1 && places.length < 80, `${places.length} list items made`);

    // Before choosing, only the thumbnails in view (and a row beyond) were asked for.
    const inView = await page.evaluate(() => {
      const strip = document.getElementById('strip').getBoundingClientRect();
      return [...document.querySelectorAll('#photo-list .photo-item')].filter((item) => {
        const r = item.getBoundingClientRect();
        return r.bottom > strip.top - 120 && r.top < strip.bottom + 120;
      }).length;
    });
    assert.ok(requestedBeforeChoosing > 0 && requestedBeforeChoosing <= inView,
      `${requestedBeforeChoosing} of ${inView}`);
    assert.ok(photoRequests.slice(0, requestedBeforeChoosing).every((n) => n <= 'photo-0020.jpg'),
      photoRequests.join(' '));

    // Thumbnails further down load once they scroll into view.
    await page.$eval('#strip', (strip) => { strip.scrollTop = strip.scrollHeight; });
    await page.waitForFunction(() => document.querySelector('#photo-list [data-index="999"] .thumb')
      ?.getAttribute('data-state') === 'loaded');
    assert.ok(photoRequests.includes('photo-1000.jpg'));
    assert.ok(photoRequests.length < 60, `${photoRequests.length} photos asked for`);

    await page.screenshot({ path: join(resultsDir, 'album-1000.png') });
    assert.deepEqual(record.errors, []);
    assert.deepEqual(record.refused, []);
  } finally {
    await context.close();
  }
});
