// SPDX-License-Identifier: MIT
// The album page's thumbnail targets, measured in headless Chromium:
//  - 300 photos of 12 megapixels with thumbnails: which full photos are asked for before a
//    large view opens, and the renderer's memory (resident set) after opening the page and
//    after scrolling through the whole list; the same 300 photos without thumbnails for
//    comparison (each then decoded from its file, at thumbnail size, when it comes into view);
//  - 1000 photos with thumbnails (and without, to compare), with map tiles and offline: the
//    time from the page's arrival until it is ready and until it is usable (medians of five
//    loads; serving it through the test's router is left out): ready (the map, its
//    markers and the list made) and the main thread free, that is past the end of every long
//    task (over 50 ms, as the browser counts them) that began before the page was both ready
//    and read to its end.
// The pages are served from a made-up web address so that every request is seen.
//
// Usage: node bench/page_thumbnails.mjs [BUILD_FOLDER]      (default build/release)
import { execFileSync } from 'node:child_process';
import { linkSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(process.argv[2] ?? join(source, 'build/release'));
const driver = join(build, 'tests/page_driver');
const template = process.env.TEMPLATE || join(build, 'bin/templates/template.html');
const Origin = 'http://album.test/';

const browser = await chromium.launch({
  executablePath: process.env.VELQUIST_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
const work = mkdtempSync(join(tmpdir(), 'velquist-page-bench-'));

// A JPEG of noise over a gradient: `noise` 1 makes a file as large as a camera's photo, about
// 0.3 one as large as a camera's thumbnail (160x120, 6 KB: their median in real photos).
async function jpeg(width, height, quality, noise) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const base64 = await page.evaluate(async ({ w, h, q, amount }) => {
    const canvas = new OffscreenCanvas(w, h);
    const g = canvas.getContext('2d');
    const band = Math.min(h, 256);
    const image = g.createImageData(w, band);
    for (let y = 0; y < band; y++) {
      for (let x = 0; x < w; x++) {
        const i = (y * w + x) * 4;
        const n = ((Math.imul(i + 1, 2654435761) >>> 24) - 128) * amount;
        image.data[i] = 60 + (x * 150) / w + n;
        image.data[i + 1] = 90 + (y * 120) / band + n;
        image.data[i + 2] = 140 + n;
        image.data[i + 3] = 255;
      }
    }
    for (let y = 0; y < h; y += band) g.putImageData(image, 0, y);
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: q });
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }, { w: width, h: height, q: quality, amount: noise });
  await context.close();
  return Buffer.from(base64, 'base64');
}

function album(name, count, thumbnail, photo) {
  const folder = join(work, name);
  execFileSync('mkdir', ['-p', folder]);
  writeFileSync(join(folder, 'photo.jpg'), photo);
  const hex = (t) => (t.length ? Buffer.from(t).toString('hex') : '-');
  const lines = [];
  for (let i = 0; i < count; i++) {
    const file = `IMG_${String(i + 1).padStart(4, '0')}.jpg`;
    linkSync(join(folder, 'photo.jpg'), join(folder, file));
    const lat = (46.2 + Math.sin(i / 15) * 0.2 + i * 0.001).toFixed(6);
    const lng = (6.1 + Math.cos(i / 15) * 0.2 + i * 0.001).toFixed(6);
    const minutes = i * 11;
    const time = `2023:06:${String(1 + Math.floor(minutes / 1440)).padStart(2, '0')} ` +
      `${String(Math.floor(minutes / 60) % 24).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}:00`;
    lines.push([file, time, lat, lat, lng, lng].map(hex).concat(thumbnail ? thumbnail.toString('hex') : '-').join(' '));
  }
  writeFileSync(join(folder, 'table'), lines.join('\n') + '\n');
  execFileSync(driver, [template, join(folder, 'my_album.html'), join(folder, 'table')]);
  return folder;
}

// A map tile: a 1x1 grey PNG, which the map stretches; the tiles' own decoding is not measured.
const Tile = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGO4AQAA2gDZEE0EmAAAAABJRU5ErkJggg==', 'base64');

async function open(folder, requests, { tiles = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const page = await context.newPage();
  await page.addInitScript(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => list.getEntries()
      .forEach((task) => window.longTasks.push([task.startTime, task.startTime + task.duration])))
      .observe({ type: 'longtask', buffered: true });
  });
  await page.route(/^https?:\/\//, async (route) => {
    const url = route.request().url();
    if (tiles && /\/\d+\/\d+\/\d+\.(png|jpg)$/.test(url)) {
      return route.fulfill({ status: 200, contentType: 'image/png', body: Tile });
    }
    if (!url.startsWith(Origin)) return route.abort();
    const name = decodeURIComponent(url.slice(Origin.length));
    if (name.endsWith('.jpg')) requests.push(name);
    await route.fulfill({ status: 200, contentType: name.endsWith('.html') ? 'text/html' : 'image/jpeg',
      body: readFileSync(join(folder, name)) });
  });
  await page.goto(`${Origin}my_album.html`, { waitUntil: 'commit' });
  // Polled now and then: a wait on every change of the page would slow the page it measures.
  await page.waitForFunction(() => document.documentElement.hasAttribute('data-album-ready'), null,
    { polling: 100, timeout: 60000 });
  return { context, page };
}

async function renderers() {
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  return processInfo.filter((info) => info.type === 'renderer').map((info) => info.id);
}

// The resident memory of the page's renderer, in MB: the largest of those that were not there
// before the page (Chromium keeps a spare one beside it).
async function rendererMB(before) {
  let kB = 0;
  for (const id of (await renderers()).filter((pid) => !before.includes(pid))) {
    try {
      kB = Math.max(kB, +/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${id}/status`, 'utf8'))[1]);
    } catch {
      // A spare renderer may be gone already.
    }
  }
  return Math.round(kB / 1024);
}

async function scrollList(page) {
  for (;;) {
    const done = await page.evaluate(() => {
      const strip = document.getElementById('strip');
      strip.scrollTop += 380;
      return strip.scrollTop + strip.clientHeight >= strip.scrollHeight - 1;
    });
    await page.waitForTimeout(60);
    if (done) break;
  }
  await page.waitForFunction(() => [...document.querySelectorAll('#photo-list .thumb')]
    .slice(-8).every((t) => t.getAttribute('data-state') === 'loaded'), null, { timeout: +process.env.WAIT || 120000 })
    .catch(async (e) => {
      console.log(await page.evaluate(() => [...document.querySelectorAll('#photo-list .thumb')].slice(-10).map((t) => t.getAttribute('data-state')).join(' ') + ' ' + document.getElementById('strip').scrollTop + '/' + document.getElementById('strip').scrollHeight));
      throw e;
    });
}

const photo = await jpeg(4000, 3000, 0.9, 1);
const thumbnail = await jpeg(160, 120, 0.75, 0.3);
console.log(`photo: 4000x3000, ${(photo.length / 1048576).toFixed(1)} MB; thumbnail 160x120, ${(thumbnail.length / 1024).toFixed(1)} KB`);

const Count = +process.env.COUNT || 300;
for (const [label, withThumbnails] of [['with thumbnails', true], ['without thumbnails', false]]) {
  const folder = album(`300-${withThumbnails}`, Count, withThumbnails ? thumbnail : null, photo);
  const requests = [];
  const others = await renderers();
  const { context, page } = await open(folder, requests);
  await page.waitForTimeout(1500);
  const opened = await rendererMB(others);
  await scrollList(page);
  await page.waitForTimeout(1500);
  const scrolled = await rendererMB(others);
  // An entry in view after the scrolling (the list makes only those near its view).
  const shown = await page.$$eval('#photo-list .photo-item', (items) => +items[Math.floor(items.length / 2)].dataset.index);
  await page.focus(`#photo-list .photo-item[data-index="${shown}"]`);
  await page.waitForTimeout(1500);
  const beforeLarge = requests.length;
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('viewer-image').naturalWidth === 4000);
  console.log(`300 photos of 12 MP ${label}: full photos asked for before a large view ${beforeLarge}, ` +
    `by the large view ${requests.length - beforeLarge}; renderer ${opened} MB after opening, ` +
    `${scrolled} MB after scrolling the whole list`);
  await context.close();
}

for (const [label, withThumbnails] of [['with thumbnails', true], ['without thumbnails', false]]) {
  const folder = album(`1000-${withThumbnails}`, 1000, withThumbnails ? thumbnail : null, photo);
  for (const tiles of [true, false]) {
    const ready = [];
    const usable = [];
    for (let run = 0; run < 5; run++) {
      const { context, page } = await open(folder, [], { tiles });
      await page.waitForTimeout(2000);
      const times = await page.evaluate(() => {
        const navigation = performance.getEntriesByType('navigation')[0];
        const readyAt = performance.getEntriesByName('album-ready')[0].startTime;
        const loading = Math.max(readyAt, navigation.domContentLoadedEventEnd);
        let usableAt = readyAt;
        for (const [start, end] of window.longTasks) if (start < loading) usableAt = Math.max(usableAt, end);
        return [readyAt - navigation.responseEnd, usableAt - navigation.responseEnd];
      });
      ready.push(times[0]);
      usable.push(times[1]);
      await context.close();
    }
    const median = (list) => Math.round(list.sort((a, b) => a - b)[2]);
    console.log(`1000 photos ${label} (page ${(readFileSync(join(folder, 'my_album.html')).length / 1048576).toFixed(1)} MB), ` +
      `${tiles ? 'map tiles served' : 'no map tiles (offline)'}: ready ${median(ready)} ms, usable ${median(usable)} ms ` +
      `after the page arrived (medians of five; each usable ${usable.map(Math.round).join(', ')} ms)`);
  }
}

await browser.close();
rmSync(work, { recursive: true, force: true });
