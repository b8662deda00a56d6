// SPDX-License-Identifier: MIT
// What the browser tests share: the programs that write album pages, headless Chromium with
// every network request answered here, and the collection of console errors.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; run the browser tests through ctest`);
  return value;
}

export const binDir = required('VELQUIST_BIN_DIR');
export const sourceDir = required('VELQUIST_SOURCE_DIR');
export const pageDriver = required('VELQUIST_PAGE_DRIVER');
export const resultsDir = required('VELQUIST_TEST_RESULTS');
export const templatePath = join(binDir, 'templates', 'template.html');
export const cliPath = join(binDir, 'velquist-cli');
mkdirSync(resultsDir, { recursive: true });

export function temporaryFolder(label) {
  return mkdtempSync(join(tmpdir(), `velquist-browser-${label}-`));
}

export function removeFolder(folder) {
  rmSync(folder, { recursive: true, force: true });
}

// The sample photos, copied to a folder of their own (the page is written beside them).
export function copyExamples(folder) {
  const names = readdirSync(join(sourceDir, 'examples')).filter((n) => n.endsWith('.jpg')).sort();
  for (const name of names) copyFileSync(join(sourceDir, 'examples', name), join(folder, name));
  return names;
}

// The real command-line program: reads the photos, orders and spreads them, writes the page.
export function runCli(args) {
  return execFileSync(cliPath, ['--no-open', ...args], { encoding: 'utf8' });
}

// Writes a page from a table of texts. Texts are strings (written as UTF-8) or Buffers
// (written byte for byte), so a test can hand over bytes that are not UTF-8. A row's
// `thumbnail` (a Buffer of JPEG bytes) becomes the photo's thumbnail, its `orientation` (a
// number) the orientation the page is told, its `direction` ("90T") the direction.
export function writePageFromTable(rows, albumPath, template = templatePath) {
  const hex = (text) => {
    const bytes = Buffer.isBuffer(text) ? text : Buffer.from(String(text), 'utf8');
    return bytes.length ? bytes.toString('hex') : '-';
  };
  const lines = rows.map((row) =>
    [row.name, row.time, row.lat, row.latShort ?? row.lat, row.lng, row.lngShort ?? row.lng,
      row.thumbnail ?? ''].map(hex).concat(row.orientation === undefined && row.direction === undefined
      ? [] : [String(row.orientation ?? 1), row.direction ?? '-']).join(' '));
  const tableFile = `${albumPath}.table`;
  writeFileSync(tableFile, lines.join('\n') + '\n');
  execFileSync(pageDriver, [template, albumPath, tableFile], { encoding: 'utf8' });
  rmSync(tableFile);
}

// ---- A map tile made here: a light paper tone with a faint grid -------------------------

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

function makeTile() {
  const size = 256;
  const rows = [];
  for (let y = 0; y < size; y++) {
    const row = Buffer.alloc(1 + size * 3);
    for (let x = 0; x < size; x++) {
      const line = x % 64 === 0 || y % 64 === 0;
      const [r, g, b] = line ? [222, 226, 216] : [242, 243, 237];
      row.writeUInt8(r, 1 + x * 3);
      row.writeUInt8(g, 2 + x * 3);
      row.writeUInt8(b, 3 + x * 3);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.writeUInt8(8, 8); // bit depth
  header.writeUInt8(2, 9); // colour type: RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', deflateSync(Buffer.concat(rows))),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

export const tile = makeTile();

// ---- The browser -----------------------------------------------------------------------

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.VELQUIST_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// A page whose every network request is answered here: map tiles with a tile made above,
// anything else refused and noted. Console errors and uncaught exceptions are noted too.
export async function openPage(browser, { viewport = { width: 1280, height: 800 }, routes } = {}) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const record = { errors: [], tiles: 0, refused: [], requests: [] };
  page.on('console', (message) => {
    if (message.type() !== 'error') return;
    const where = message.location()?.url;
    record.errors.push(`console: ${message.text()}${where ? ` (${where})` : ''}`);
  });
  page.on('pageerror', (error) => record.errors.push(`exception: ${error.message}`));
  page.on('request', (request) => record.requests.push(request.url()));
  await page.route(/^https?:\/\//, async (route) => {
    const url = route.request().url();
    if (routes) {
      const handled = await routes(route, url);
      if (handled) return;
    }
    if (/\/\d+\/\d+\/\d+\.(png|jpg)$/.test(url)) {
      record.tiles++;
      await route.fulfill({ status: 200, contentType: 'image/png', body: tile });
    } else {
      record.refused.push(url);
      await route.abort();
    }
  });
  return { context, page, record };
}

export function fileUrl(path) {
  return `file://${path.split('/').map(encodeURIComponent).join('/')}`;
}

// Photos drawn on the map: single photo markers plus the counts that spots and groups show.
// With `inside`, only the markers whose middle lies inside the map's box count.
export async function photosOnMap(page, { inside = false } = {}) {
  return page.evaluate((insideOnly) => {
    const area = document.getElementById('map').getBoundingClientRect();
    const shown = (element) => {
      if (!insideOnly) return true;
      const r = element.getBoundingClientRect();
      const x = r.left + r.width / 2;
      const y = r.top + r.height / 2;
      return x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
    };
    let sum = 0;
    for (const pin of document.querySelectorAll('.leaflet-marker-pane .photo-pin')) {
      if (!shown(pin)) continue;
      const count = pin.querySelector('span');
      sum += count ? Number(count.textContent) : 1;
    }
    for (const group of document.querySelectorAll('.leaflet-marker-pane .photo-cluster')) {
      if (shown(group)) sum += Number(group.querySelector('span').textContent);
    }
    return sum;
  }, inside);
}

// A JPEG drawn by the browser: a gradient, a frame and a label, of any size. Big ones stand
// for camera photos, small ones for the thumbnails cameras store.
export async function makeJpeg(browser, { width, height, label = '', quality = 0.85, hue = 200 }) {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    const base64 = await page.evaluate(async ({ w, h, text, q, colour }) => {
      const canvas = new OffscreenCanvas(w, h);
      const g = canvas.getContext('2d');
      const gradient = g.createLinearGradient(0, 0, w, h);
      gradient.addColorStop(0, `hsl(${colour}, 60%, 70%)`);
      gradient.addColorStop(1, `hsl(${(colour + 80) % 360}, 50%, 35%)`);
      g.fillStyle = gradient;
      g.fillRect(0, 0, w, h);
      g.strokeStyle = '#fff';
      g.lineWidth = Math.max(2, w / 100);
      g.strokeRect(g.lineWidth, g.lineWidth, w - 2 * g.lineWidth, h - 2 * g.lineWidth);
      g.fillStyle = '#fff';
      g.font = `${Math.round(h / 8)}px sans-serif`;
      g.fillText(text, w / 10, h / 2);
      const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: q });
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) {
        binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      }
      return btoa(binary);
    }, { w: width, h: height, text: label, q: quality, colour: hue });
    return Buffer.from(base64, 'base64');
  } finally {
    await context.close();
  }
}

// The list's rows in its order, headings ({ heading }) and photos ({ name }, the name whole as
// it is read out: it is also shown cut to its width). The list makes only the rows in and
// near its view, so it is scrolled from end to end and back.
export async function listedRows(page) {
  return page.evaluate(async () => {
    const strip = document.getElementById('strip');
    const rows = new Map();
    const kept = [strip.scrollLeft, strip.scrollTop];
    const frame = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    strip.scrollTo({ left: 0, top: 0, behavior: 'instant' });
    for (;;) {
      await frame();
      document.querySelectorAll('#photo-list > li').forEach((li, at) => {
        if (li.hidden || getComputedStyle(li).display === 'none') return;
        const place = li.hasAttribute('aria-posinset') ? +li.getAttribute('aria-posinset') : at;
        const name = li.querySelector('.photo-name');
        rows.set(place, name ? { name: (name.querySelector('.name-full') ?? name).textContent }
          : { heading: li.textContent });
      });
      const atEnd = strip.scrollTop + strip.clientHeight >= strip.scrollHeight - 1 &&
        strip.scrollLeft + strip.clientWidth >= strip.scrollWidth - 1;
      if (atEnd) break;
      strip.scrollBy({ left: strip.clientWidth / 2, top: strip.clientHeight / 2, behavior: 'instant' });
    }
    strip.scrollTo({ left: kept[0], top: kept[1], behavior: 'instant' });
    await frame();
    return [...rows.entries()].sort((a, b) => a[0] - b[0]).map((entry) => entry[1]);
  });
}

// Scrolls the list, as a user does, until the entry of the photo at `index` is made, and then
// to the entry itself.
export async function revealEntry(page, index) {
  await page.evaluate(async (at) => {
    const strip = document.getElementById('strip');
    const entry = () => document.querySelector(`#photo-list .photo-item[data-index="${at}"]`);
    const frame = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    if (!entry()) {
      strip.scrollTo({ left: 0, top: 0, behavior: 'instant' });
      await frame();
    }
    while (!entry()) {
      const before = [strip.scrollLeft, strip.scrollTop];
      strip.scrollBy({ left: strip.clientWidth / 2, top: strip.clientHeight / 2, behavior: 'instant' });
      await frame();
      if (strip.scrollLeft === before[0] && strip.scrollTop === before[1]) break;
    }
    entry()?.scrollIntoView({ block: 'nearest', inline: 'nearest', behavior: 'instant' });
    await frame();
  }, index);
}

export async function listedNames(page) {
  return (await listedRows(page)).filter((row) => 'name' in row).map((row) => row.name);
}

// One browser for a test file, started before its first test and closed after its last, with
// the temporary folders its tests made; call it at the file's top level.
export function browserSession() {
  const session = { browser: null };
  const folders = [];
  before(async () => { session.browser = await launchBrowser(); });
  after(async () => {
    await session.browser?.close();
    folders.forEach(removeFolder);
  });
  session.folder = (label) => {
    const path = temporaryFolder(label);
    folders.push(path);
    return path;
  };
  // The album at `albumPath` opened as a user opens it, once the page says it is ready.
  session.openAlbum = async (albumPath, options) => {
    const opened = await openPage(session.browser, options);
    await opened.page.goto(fileUrl(albumPath));
    await opened.page.waitForSelector('html[data-album-ready]');
    return opened;
  };
  return session;
}
