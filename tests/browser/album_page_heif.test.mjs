// SPDX-License-Identifier: MIT
// HEIC and AVIF photos in the album page: Chromium shows AVIF itself but not HEIC, so the large
// view of a HEIC photo falls back to its thumbnail with a note and a link to the file. The
// photos beside the pages are real files that heif-enc made (tests/exif/samples/).
import assert from 'node:assert/strict';
import { copyFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  browserSession, listedNames, makeJpeg, resultsDir, runCli, sourceDir, writePageFromTable,
} from './support.mjs';

const samples = join(sourceDir, 'tests', 'exif', 'samples');
const Note = 'This browser cannot show HEIC photos.';

const session = browserSession();
const { folder, openAlbum } = session;

const item = (index) => `#photo-list .photo-item[data-index="${index}"]`;

async function openLarge(page, index) {
  await page.focus(item(index));
  await page.keyboard.press('Enter');
  await page.waitForSelector('#viewer:not([hidden])');
}

// What the large view shows: the picture (its address and decoded width, when visible), the
// note's text and its link.
async function largeView(page) {
  return page.evaluate(() => {
    const image = document.getElementById('viewer-image');
    const note = document.getElementById('viewer-missing');
    const link = note.querySelector('a');
    return {
      name: document.getElementById('viewer-name').textContent,
      picture: image.hidden ? null : { src: image.getAttribute('src'), width: image.naturalWidth },
      note: note.hidden ? null : note.textContent,
      link: !note.hidden && link ? { href: link.getAttribute('href'), target: link.target } : null,
    };
  });
}

// The note is settled once the browser gave up on the photo (and loaded a stand-in, if any).
async function waitForNote(page, name) {
  await page.waitForFunction((wanted) => {
    const image = document.getElementById('viewer-image');
    return document.getElementById('viewer-name').textContent === wanted &&
      !document.getElementById('viewer-missing').hidden && (image.hidden || image.naturalWidth > 0);
  }, name);
}

// Every box inside the window, none cut off at its sides or bottom.
async function insideWindow(page, selector) {
  return page.evaluate((wanted) => {
    const box = document.querySelector(wanted).getBoundingClientRect();
    return box.width > 0 && box.left >= 0 && box.top >= 0 && box.right <= innerWidth &&
      box.bottom <= innerHeight;
  }, selector);
}

describe('HEIC photos with and without a thumbnail, and an AVIF photo', () => {
  let albumPath;
  let thumbnail;
  let opened;
  before(async () => {
    const photos = folder('heif');
    copyFileSync(join(samples, 'harbour.heic'), join(photos, 'IMG_0001.HEIC'));
    copyFileSync(join(samples, 'no-position.heic'), join(photos, 'IMG_0002.heif'));
    copyFileSync(join(samples, 'harbour-big-endian.avif'), join(photos, 'IMG_0003.avif'));
    thumbnail = await makeJpeg(session.browser, { width: 160, height: 120, label: 'HEIC', hue: 30 });
    albumPath = join(photos, 'my_album.html');
    writePageFromTable([
      { name: 'IMG_0001.HEIC', time: '2023:05:14 09:00:00', lat: '38.7075', lng: '-9.1364', thumbnail },
      { name: 'IMG_0002.heif', time: '2023:05:14 09:10:00', lat: '38.7139', lng: '-9.1334' },
      { name: 'IMG_0003.avif', time: '2023:05:14 09:20:00', lat: '38.6916', lng: '-9.2160' },
    ], albumPath);
    opened = await openAlbum(albumPath);
  });
  after(async () => { await opened?.context.close(); });

  test('the list shows the HEIC photo\'s thumbnail and the AVIF photo itself', async () => {
    const { page } = opened;
    assert.deepEqual(await listedNames(page), ['IMG_0001.HEIC', 'IMG_0002.heif', 'IMG_0003.avif']);
    await page.waitForFunction(() => [0, 2].every((i) => document.querySelector(
      `#photo-list [data-index="${i}"] .thumb`)?.getAttribute('data-state') === 'loaded'));
    const pictures = await page.$$eval('#photo-list .thumb', (thumbs) => thumbs.map((t) => {
      const img = t.querySelector('img');
      return img ? { src: img.src.slice(0, 23), width: img.naturalWidth } : t.querySelector('canvas') ? 'canvas' : null;
    }));
    assert.deepEqual(pictures[0], { src: 'data:image/jpeg;base64,', width: 160 });
    assert.equal(pictures[2], 'canvas', 'the AVIF photo decoded to a small picture');
    // Without a thumbnail the HEIC photo's place says why it is empty, not that it is missing.
    await page.waitForFunction(() => document.querySelector('#photo-list [data-index="1"] .thumb')
      .getAttribute('data-state') === 'missing');
    assert.equal(await page.getAttribute('#photo-list [data-index="1"] .thumb', 'title'),
      'This browser cannot show HEIC photos');
  });

  test('the large view of a HEIC photo shows its thumbnail enlarged, a note and a link to the file', async () => {
    const { page } = opened;
    await openLarge(page, 0);
    await waitForNote(page, 'IMG_0001.HEIC');
    const shown = await largeView(page);
    assert.equal(shown.picture.width, 160);
    assert.equal(shown.picture.src, `data:image/jpeg;base64,${thumbnail.toString('base64')}`);
    assert.equal(shown.note, `${Note}Open the original file`);
    assert.deepEqual(shown.link, { href: './IMG_0001.HEIC', target: '_blank' });
    // Enlarged: drawn far bigger than its 160 pixels, and the note below it, both in view.
    const picture = await page.locator('#viewer-image').boundingBox();
    const note = await page.locator('#viewer-missing').boundingBox();
    assert.ok(picture.width > 400 && picture.height > 300, JSON.stringify(picture));
    assert.ok(note.y >= picture.y + picture.height, `${JSON.stringify(note)} under ${JSON.stringify(picture)}`);
    assert.ok(await insideWindow(page, '#viewer-missing'));
    await page.screenshot({ path: join(resultsDir, 'album-heic-viewer.png') });

    // The link is one of the view's Tab stops.
    const reached = [];
    for (let i = 0; i < 8; i++) {
      await page.keyboard.press('Tab');
      reached.push(await page.evaluate(() => document.activeElement.textContent.trim() ||
        document.activeElement.getAttribute('aria-label')));
    }
    assert.ok(reached.includes('Open the original file'), reached.join(' | '));
    assert.ok(await page.evaluate(() => document.getElementById('viewer').contains(document.activeElement)));
  });

  test('without a thumbnail the note names the photo and links to it', async () => {
    const { page } = opened;
    await page.keyboard.press('ArrowRight');
    await waitForNote(page, 'IMG_0002.heif');
    const shown = await largeView(page);
    assert.equal(shown.picture, null, 'no broken picture');
    assert.equal(shown.note, `IMG_0002.heif${Note}Open the original file`);
    assert.deepEqual(shown.link, { href: './IMG_0002.heif', target: '_blank' });
    assert.ok(await insideWindow(page, '#viewer-missing'));
  });

  test('an AVIF photo is shown as itself', async () => {
    const { page } = opened;
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => document.getElementById('viewer-image').naturalWidth > 0);
    assert.deepEqual(await largeView(page),
      { name: 'IMG_0003.avif', picture: { src: './IMG_0003.avif', width: 16 }, note: null, link: null });
    // Back to the HEIC photo: the stand-in comes again, and goes once the view moves on.
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await waitForNote(page, 'IMG_0001.HEIC');
    assert.equal((await largeView(page)).picture.width, 160);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#viewer', { state: 'hidden' });
  });

  test('the note fits a phone screen', async () => {
    const phone = await openAlbum(albumPath, { viewport: { width: 390, height: 844 } });
    try {
      const { page } = phone;
      for (const [index, name] of [[0, 'IMG_0001.HEIC'], [1, 'IMG_0002.heif']]) {
        await openLarge(page, index);
        await waitForNote(page, name);
        assert.ok(await insideWindow(page, '#viewer-missing'), name);
        const overflow = await page.$eval('#viewer-missing', (note) => note.scrollWidth > note.clientWidth);
        assert.equal(overflow, false, `${name}: the note's text wraps inside it`);
        await page.screenshot({ path: join(resultsDir, `album-heic-phone-${index + 1}.png`) });
        await page.keyboard.press('Escape');
      }
      assert.deepEqual(phone.record.errors, []);
    } finally {
      await phone.context.close();
    }
  });

  test('asks nothing of the network but map tiles, and logs no error', () => {
    assert.deepEqual(opened.record.errors, []);
    assert.deepEqual(opened.record.refused, []);
  });
});

test('a page the program wrote from HEIC and AVIF files shows the AVIF and explains the HEIC', async () => {
  const photos = folder('heif-cli');
  copyFileSync(join(samples, 'harbour.heic'), join(photos, 'harbour.heic'));
  copyFileSync(join(samples, 'harbour-big-endian.avif'), join(photos, 'harbour.avif'));
  runCli([photos]);
  const opened = await openAlbum(join(photos, 'my_album.html'));
  try {
    const { page } = opened;
    const names = await listedNames(page);
    assert.deepEqual([...names].sort(), ['harbour.avif', 'harbour.heic']);
    await openLarge(page, names.indexOf('harbour.heic'));
    await waitForNote(page, 'harbour.heic');
    const shown = await largeView(page);
    assert.ok(shown.note.includes(Note), shown.note);
    assert.equal(shown.link.href, './harbour.heic');
    await page.keyboard.press('Escape');
    await openLarge(page, names.indexOf('harbour.avif'));
    await page.waitForFunction(() => document.getElementById('viewer-image').naturalWidth === 16);
    assert.equal((await largeView(page)).note, null);
  } finally {
    await opened.context.close();
  }
});

test('the example album\'s HEIC photo shows its own thumbnail in the list and in the large view', async () => {
  const photos = folder('heif-example');
  for (const name of readdirSync(join(sourceDir, 'examples'))) {
    if (/\.(jpg|heic)$/.test(name)) copyFileSync(join(sourceDir, 'examples', name), join(photos, name));
  }
  runCli([photos]);
  const opened = await openAlbum(join(photos, 'my_album.html'));
  try {
    const { page } = opened;
    const names = await listedNames(page);
    const tram = names.indexOf('tram-28.heic');
    assert.ok(tram >= 0, names.join(' | '));
    // Decoded from the file's HEVC thumbnail image and encoded as JPEG by the program.
    await page.waitForFunction((i) => document.querySelector(`#photo-list [data-index="${i}"] .thumb`)
      ?.getAttribute('data-state') === 'loaded', tram);
    const listed = await page.$eval(`${item(tram)} .thumb img`,
      (img) => ({ src: img.src.slice(0, 23), width: img.naturalWidth, height: img.naturalHeight }));
    assert.deepEqual(listed, { src: 'data:image/jpeg;base64,', width: 320, height: 240 });
    await openLarge(page, tram);
    await waitForNote(page, 'tram-28.heic');
    const shown = await largeView(page);
    assert.equal(shown.picture.width, 320);
    assert.ok(shown.picture.src.startsWith('data:image/jpeg;base64,'));
    assert.equal(shown.note, `${Note}Open the original file`);
    assert.deepEqual(shown.link, { href: './tram-28.heic', target: '_blank' });
    await page.screenshot({ path: join(resultsDir, 'album-example-heic.png') });
    assert.deepEqual(opened.record.errors, []);
  } finally {
    await opened.context.close();
  }
});
