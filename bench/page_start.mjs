// SPDX-License-Identifier: MIT
// How soon the album page of 1000 photos is ready, against a bare page made here from the same
// map library and grouping plugin files: the plugin with its defaults, one addLayers of the
// same 1000 markers, a fitBounds, and the album's own thumbnail list (the same bytes) at its
// end. Both are loaded in turn in one browser, five times each, and their medians compared.
//
// "Ready" is judged from outside the pages' code, the same for both: from navigation start to
// the end of the last long task (50 ms or more, as the browser reports them) before 300 ms
// without one, counted from the moment the markers or groups are in the map and, on the album
// page, its first list entry is laid out. Only this script's observers run in the page.
//
// Usage: node bench/page_start.mjs [BUILD_FOLDER]      (default build/release)
//        RUNS=9 COUNT=1000 node bench/page_start.mjs     (other numbers of loads and photos)
//        TEMPLATE=other/template.html                    (another album template, an older one say)
//        KEEP=1                                          (the two pages left in the temporary folder)
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(process.argv[2] ?? join(source, 'build/release'));
const driver = join(build, 'tests/page_driver');
const template = process.env.TEMPLATE || join(build, 'bin/templates/template.html');
const modules = join(source, 'node_modules');
const Origin = 'http://album.test/';
const Runs = +process.env.RUNS || 5;
const Count = +process.env.COUNT || 1000;
const QuietMs = 300;

const browser = await chromium.launch({
  executablePath: process.env.VELQUIST_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
const work = mkdtempSync(join(tmpdir(), 'velquist-page-start-'));

// A camera's thumbnail: 160x120, noise over a gradient, about 6 KB (their median in real photos).
async function thumbnailJpeg() {
  const context = await browser.newContext();
  const page = await context.newPage();
  const base64 = await page.evaluate(async () => {
    const w = 160, h = 120;
    const canvas = new OffscreenCanvas(w, h);
    const g = canvas.getContext('2d');
    const image = g.createImageData(w, h);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const i = (y * w + x) * 4;
        const n = ((Math.imul(i + 1, 2654435761) >>> 24) - 128) * 0.3;
        image.data[i] = 60 + (x * 150) / w + n;
        image.data[i + 1] = 90 + (y * 120) / h + n;
        image.data[i + 2] = 140 + n;
        image.data[i + 3] = 255;
      }
    }
    g.putImageData(image, 0, 0);
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.75 });
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  });
  await context.close();
  return Buffer.from(base64, 'base64');
}

// The positions of a trip: a loop of stops with a drift, as in the other page benchmark.
function positions() {
  return Array.from({ length: Count }, (_, i) => [
    +(46.2 + Math.sin(i / 15) * 0.2 + i * 0.001).toFixed(6),
    +(6.1 + Math.cos(i / 15) * 0.2 + i * 0.001).toFixed(6),
  ]);
}

function albumPage(folder, thumbnail) {
  const hex = (t) => (t.length ? Buffer.from(t).toString('hex') : '-');
  const lines = positions().map(([lat, lng], i) => {
    const minutes = i * 11;
    const time = `2023:06:${String(1 + Math.floor(minutes / 1440)).padStart(2, '0')} ` +
      `${String(Math.floor(minutes / 60) % 24).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}:00`;
    return [`IMG_${String(i + 1).padStart(4, '0')}.jpg`, time, String(lat), String(lat), String(lng), String(lng)]
      .map(hex).concat(thumbnail.toString('hex')).join(' ');
  });
  writeFileSync(join(folder, 'table'), lines.join('\n') + '\n');
  execFileSync(driver, [template, join(folder, 'my_album.html'), join(folder, 'table')]);
  return readFileSync(join(folder, 'my_album.html'), 'utf8');
}

// The bare page: the same library files, the plugin's defaults, the same markers and the
// album page's thumbnail list, byte for byte, at its end.
function barePage(album) {
  const file = (relative) => readFileSync(join(modules, relative), 'utf8');
  const thumbnails = /<script type="application\/json" id="album-thumbnails">[\s\S]*?<\/script>/.exec(album)[0];
  const tileUrl = /url: '([^']+)'/.exec(album)[1];
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Bare page</title>
<style>${file('leaflet/dist/leaflet.css')}</style>
<style>${file('leaflet.markercluster/dist/MarkerCluster.css')}</style>
<style>${file('leaflet.markercluster/dist/MarkerCluster.Default.css')}</style>
<style>html, body, #map { height: 100%; margin: 0; }</style>
</head><body><div id="map"></div>
<script>${file('leaflet/dist/leaflet.js')}</script>
<script>${file('leaflet.markercluster/dist/leaflet.markercluster.js')}</script>
<script>
var positions = ${JSON.stringify(positions())};
var map = L.map('map');
L.tileLayer(${JSON.stringify(tileUrl)}).addTo(map);
map.fitBounds(L.latLngBounds(positions));
var group = L.markerClusterGroup().addTo(map);
group.addLayers(positions.map(function (p) { return L.marker(p); }));
</script>
${thumbnails}
</body></html>`;
}

// A map tile: a 1x1 grey PNG, which the map stretches; the tiles' own decoding is not measured.
const Tile = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGO4AQAA2gDZEE0EmAAAAABJRU5ErkJggg==', 'base64');

// Loads one page and returns its ready time in ms from navigation start.
async function readyTime(pages, name, isAlbum) {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const page = await context.newPage();
  await page.addInitScript((album) => {
    window.longTasks = [];
    new PerformanceObserver((list) => list.getEntries()
      .forEach((task) => window.longTasks.push([task.startTime, task.startTime + task.duration])))
      .observe({ type: 'longtask', buffered: true });
    // The moment the markers (or groups) and, on the album page, the first list entry are there.
    window.drawnAt = null;
    const seen = new MutationObserver(() => {
      if (!document.querySelector('.leaflet-marker-pane .leaflet-marker-icon')) return;
      const entry = album && document.querySelector('#photo-list .photo-item');
      if (album && !(entry && entry.getBoundingClientRect().height > 0)) return;
      window.drawnAt = performance.now();
      seen.disconnect();
    });
    seen.observe(document, { childList: true, subtree: true });
  }, isAlbum);
  await page.route(/^https?:\/\//, async (route) => {
    const url = route.request().url();
    if (/\/\d+\/\d+\/\d+\.(png|jpg)$/.test(url)) return route.fulfill({ status: 200, contentType: 'image/png', body: Tile });
    if (url.startsWith(`${Origin}images/`)) {
      return route.fulfill({ status: 200, contentType: 'image/png',
        body: readFileSync(join(modules, 'leaflet/dist', url.slice(Origin.length))) });
    }
    if (url === `${Origin}${name}`) return route.fulfill({ status: 200, contentType: 'text/html', body: pages[name] });
    return route.abort();
  });
  await page.goto(`${Origin}${name}`, { waitUntil: 'commit' });
  // Polled now and then, so that the waiting costs the page nothing; then the quiet time after.
  await page.waitForFunction(() => window.drawnAt !== null, null, { polling: 100, timeout: 60000 });
  let ready;
  for (;;) {
    await page.waitForTimeout(QuietMs + 100);
    const state = await page.evaluate((quiet) => {
      const tasks = window.longTasks.slice().sort((a, b) => a[0] - b[0]);
      let at = window.drawnAt;
      for (const [start, end] of tasks) {
        if (end <= at) continue;
        if (start >= at + quiet) break;
        at = end;
      }
      return { at, settled: performance.now() - at >= quiet };
    }, QuietMs);
    if (state.settled) { ready = state.at; break; }
  }
  await context.close();
  return ready;
}

const folder = join(work, 'album');
mkdirSync(folder);
const thumbnail = await thumbnailJpeg();
const pages = {};
pages['my_album.html'] = albumPage(folder, thumbnail);
pages['bare.html'] = barePage(pages['my_album.html']);

const times = { 'my_album.html': [], 'bare.html': [] };
// One load of each first, unmeasured, so that neither pays for the browser's first start.
for (const name of Object.keys(pages)) await readyTime(pages, name, name === 'my_album.html');
for (let run = 0; run < Runs; run++) {
  for (const name of Object.keys(pages)) times[name].push(await readyTime(pages, name, name === 'my_album.html'));
}
const median = (list) => { const s = list.slice().sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const mb = (text) => (Buffer.byteLength(text) / 1048576).toFixed(1);
const album = median(times['my_album.html']);
const bare = median(times['bare.html']);
console.log(`${Count} photos, thumbnails 160x120 of ${(thumbnail.length / 1024).toFixed(1)} KB; ` +
  `album page ${mb(pages['my_album.html'])} MB, bare page ${mb(pages['bare.html'])} MB; ${Runs} loads each, taking turns`);
console.log(`  album page  ready ${Math.round(album)} ms (each ${times['my_album.html'].map(Math.round).join(', ')})`);
console.log(`  bare page   ready ${Math.round(bare)} ms (each ${times['bare.html'].map(Math.round).join(', ')})`);
console.log(`  album / bare: ${(album / bare).toFixed(2)} (target: 1.30 or less)`);

await browser.close();
if (process.env.KEEP) {
  for (const [name, text] of Object.entries(pages)) writeFileSync(join(work, name), text);
  console.log(`  pages kept in ${work}`);
} else {
  rmSync(work, { recursive: true, force: true });
}
