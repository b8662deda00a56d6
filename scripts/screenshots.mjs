// SPDX-License-Identifier: MIT
// Screenshots of the album page for docs/screenshots/: the example album at laptop and phone
// size, the gallery of a spot's photos, and the large view of an upright photo. The pages are
// made by the built programs (velquist-cli, page_driver) in a temporary folder and shown in
// headless Chromium with no network, so they show the page's own world outline, not tiles.
//
// Usage: node scripts/screenshots.mjs [BUILD_FOLDER]      (default build/release)
import { execFileSync } from 'node:child_process';
import { copyFileSync, linkSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(process.argv[2] ?? join(source, 'build/release'));
const cli = join(build, 'bin/velquist-cli');
const driver = join(build, 'tests/page_driver');
const template = join(build, 'bin/templates/template.html');
const out = join(source, 'docs/screenshots');
mkdirSync(out, { recursive: true });

const work = mkdtempSync(join(tmpdir(), 'velquist-screenshots-'));
const browser = await chromium.launch({
  executablePath: process.env.VELQUIST_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});

async function open(albumPath, viewport) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.route(/^https?:\/\//, (route) => route.abort('internetdisconnected'));
  await page.goto(`file://${albumPath.split('/').map(encodeURIComponent).join('/')}`);
  await page.waitForSelector('html[data-album-ready]');
  await page.waitForTimeout(800);
  return { context, page };
}

async function shoot(page, name) {
  await page.waitForTimeout(700);
  await page.screenshot({ path: join(out, name) });
  console.log(`docs/screenshots/${name}`);
}

function writeTable(rows, albumPath) {
  const hex = (text) => (text.length ? Buffer.from(text).toString('hex') : '-');
  const table = `${albumPath}.table`;
  writeFileSync(table, rows.map((r) => [r.name, r.time, r.lat, r.lat, r.lng, r.lng].map(hex).join(' ')).join('\n') + '\n');
  execFileSync(driver, [template, albumPath, table]);
  rmSync(table);
}

try {
  // The example album, as velquist-cli writes it.
  const examples = join(work, 'Lisbon walk');
  mkdirSync(examples);
  for (const name of readdirSync(join(source, 'examples')).filter((n) => n.endsWith('.jpg'))) {
    copyFileSync(join(source, 'examples', name), join(examples, name));
  }
  execFileSync(cli, ['--no-open', examples]);
  const exampleAlbum = join(examples, 'my_album.html');
  for (const [name, viewport, chosen] of [
    ['album-laptop.png', { width: 1366, height: 768 }, 5],
    ['album-phone.png', { width: 390, height: 844 }, 1],
  ]) {
    const { context, page } = await open(exampleAlbum, viewport);
    await page.click(`#photo-list .photo-item[data-index="${chosen}"]`);
    await shoot(page, name);
    await context.close();
  }

  // Twelve photos at one spot, opened together.
  const spot = join(work, 'Castle');
  mkdirSync(spot);
  const rows = [];
  const samples = readdirSync(examples).filter((n) => n.endsWith('.jpg'));
  for (let i = 0; i < 12; i++) {
    const name = `castle-${String(i + 1).padStart(2, '0')}.jpg`;
    linkSync(join(examples, samples[i % samples.length]), join(spot, name));
    rows.push({ name, time: `2023:05:14 11:${String(10 + i * 2).padStart(2, '0')}:00`, lat: '38.7139', lng: '-9.1334' });
  }
  writeTable(rows, join(spot, 'my_album.html'));
  {
    const { context, page } = await open(join(spot, 'my_album.html'), { width: 1366, height: 768 });
    await page.click('.leaflet-marker-pane .photo-spot');
    await page.waitForSelector('#gallery:not([hidden])');
    await page.waitForFunction(() => [...document.querySelectorAll('#gallery .thumb')]
      .every((t) => t.getAttribute('data-state') === 'loaded'));
    await shoot(page, 'spot-gallery.png');
    await context.close();
  }

  // An upright phone photo in the large view.
  const upright = join(work, 'Upright');
  mkdirSync(upright);
  {
    const context = await browser.newContext();
    const page = await context.newPage();
    const base64 = await page.evaluate(async () => {
      const canvas = new OffscreenCanvas(3024, 4032);
      const g = canvas.getContext('2d');
      const sky = g.createLinearGradient(0, 0, 0, 4032);
      sky.addColorStop(0, '#8ec5ff');
      sky.addColorStop(0.6, '#fef3d0');
      sky.addColorStop(0.6, '#8a6d4b');
      sky.addColorStop(1, '#5b4630');
      g.fillStyle = sky;
      g.fillRect(0, 0, 3024, 4032);
      g.fillStyle = '#d9d2c3';
      g.fillRect(1150, 900, 720, 1520);
      g.fillRect(1050, 700, 920, 260);
      g.fillStyle = '#3d4a57';
      for (let y = 1000; y < 2300; y += 260) g.fillRect(1420, y, 180, 160);
      const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.85 });
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(binary);
    });
    writeFileSync(join(upright, 'tower-upright.jpg'), Buffer.from(base64, 'base64'));
    await context.close();
  }
  writeTable([{ name: 'tower-upright.jpg', time: '2023:05:14 16:20:00', lat: '38.6916', lng: '-9.2160' }],
    join(upright, 'my_album.html'));
  {
    const { context, page } = await open(join(upright, 'my_album.html'), { width: 1366, height: 768 });
    await page.focus('#photo-list .photo-item[data-index="0"]');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('viewer-image').naturalWidth > 0);
    await shoot(page, 'large-view-portrait.png');
    await context.close();
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
