// SPDX-License-Identifier: MIT
// The album page's pure helpers (texts, numbers, the album made from the program's lists, the
// world outline's rings), run as the page runs them but without a browser.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const scripts = join(dirname(fileURLToPath(import.meta.url)), '../../data/templates/scripts');
const context = vm.createContext({ window: {} });
for (const name of ['texts.js', 'dom.js', 'photos.js', 'map.js']) {
  vm.runInContext(readFileSync(join(scripts, name), 'utf8'), context, { filename: name });
}
const { texts, photos, map } = context.AlbumParts;
// Arrays made inside the context are of its realm; compare their contents.
const plain = (value) => JSON.parse(JSON.stringify(value));

describe('texts', () => {
  test('long names are cut in the middle, so their differing ends stay', () => {
    const names = ['IMG_20230514_101502.jpg', 'IMG_20230514_101503.jpg', 'IMG_20230514_101507.jpg',
      'IMG_20230514_101511.jpg', 'IMG_20230514_101519.jpg'];
    const tails = names.map((n) => texts.nameParts(n).tail);
    assert.equal(new Set(tails).size, names.length, tails.join(' '));
    for (const name of names) {
      const { head, tail } = texts.nameParts(name);
      assert.equal(head + tail, name);
    }
    assert.deepEqual(plain(texts.nameParts('short.jpg')), { head: 'short.jpg', tail: '' });
    // A character outside the BMP is never split between head and tail.
    const emoji = 'a'.repeat(20) + '\u{1F600}' + 'b'.repeat(8) + '.jpg';
    const { head, tail } = texts.nameParts(emoji);
    assert.equal(head + tail, emoji);
    assert.ok(!/^[\uDC00-\uDFFF]/.test(tail) && !/[\uD800-\uDBFF]$/.test(head));
  });

  test('a name cut to a width keeps its tail, a head without trailing blanks and whole pairs', () => {
    // One unit of width per UTF-16 unit: enough to see where the cut falls.
    const within = (n) => (text) => text.length <= n;
    const cases = [
      ['fits whole', 'short.jpg', 20, 'short.jpg'],
      ['head gives way', 'IMG_20180514_163423.jpg', 18, 'IMG_201\u2026163423.jpg'],
      ['no blank before the cut', 'Holiday in Lisbon IMG_1634.jpg', 19, 'Holiday\u2026G_1634.jpg'],
      ['tail gives way last', 'IMG_20180514_163423.jpg', 8, '\u2026423.jpg'],
      ['nothing fits', 'IMG_20180514_163423.jpg', 0, '\u2026'],
      ['a pair stays whole', `${'a'.repeat(8)}\u{1F600}${'b'.repeat(8)}.jpg`, 20, `${'a'.repeat(8)}\u2026${'b'.repeat(6)}.jpg`],
    ];
    for (const [name, label, width, expected] of cases) {
      const cut = texts.middleCut(label, within(width));
      assert.equal(cut, expected, name);
      assert.ok(cut.length <= Math.max(width, 1), `${name}: fits`);
      assert.ok(!/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(^|[^\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(cut), `${name}: no half pair`);
    }
  });

  test('positions read as a person reads them', () => {
    const cases = [
      [[38.6915694444444, -9.21563055555556], '38.69157\u00B0\u202FN, 9.21563\u00B0\u202FW'],
      [[-33.8567844, 151.2152967], '33.85678\u00B0\u202FS, 151.21530\u00B0\u202FE'],
      [[0, 0.000001], '0.00000\u00B0, 0.00000\u00B0'],
      [[90, 180], '90.00000\u00B0\u202FN, 180.00000\u00B0\u202FE'],
      [null, 'No position'],
    ];
    for (const [pair, text] of cases) assert.equal(texts.positionText(pair), text, String(pair));
  });

  test('positions outside the globe, or not numbers, are not in range', () => {
    const cases = [[[90, 180], true], [[-90, -180], true], [[213, 12], false], [[12, 180.5], false],
      [[NaN, 1], false], [[1], false], ['1,2', false], [[1, 2, 3], false]];
    for (const [pair, expected] of cases) assert.equal(texts.inRange(pair), expected, String(pair));
  });

  test('capture times are read as written, without a zone', () => {
    const cases = [
      ['2023:05:14 09:05:01', Date.UTC(2023, 4, 14, 9, 5, 1)],
      ['2023:05:14T09:05:60', Date.UTC(2023, 4, 14, 9, 5, 59)],
      ['2023:13:14 09:05:01', null],
      ['0000:00:00 00:00:00', null],
      ['', null],
      ['yesterday', null],
    ];
    for (const [text, expected] of cases) {
      const when = texts.parseCaptureTime(text);
      assert.equal(when ? when.getTime() : null, expected, text);
    }
  });

  test('days are counted by the calendar, both ends included', () => {
    const at = (text) => texts.parseCaptureTime(text);
    assert.equal(texts.dayCount(at('2023:05:14 23:59:00'), at('2023:05:15 00:01:00')), 2);
    assert.equal(texts.dayCount(at('2023:05:14 08:00:00'), at('2023:05:14 20:00:00')), 1);
    assert.equal(texts.dayCount(at('2023:12:30 08:00:00'), at('2024:01:02 08:00:00')), 4);
    assert.equal(texts.dayCount(null, null), 0);
  });

  test('the title is the name of the page\'s folder', () => {
    const cases = [
      ['/home/ana/Pictures/Lisbon%202023/my_album.html', 'Lisbon 2023'],
      ['/C:/Users/ana/Trip/my_album.html', 'Trip'],
      ['/C:/my_album.html', ''],
      ['/my_album.html', ''],
      ['/photos/caf%E9/my_album.html', 'caf%E9'],
      ['', ''],
    ];
    for (const [path, title] of cases) assert.equal(texts.folderTitle(path), title, path);
  });

  test('distances along the route', () => {
    const paris = [48.8566, 2.3522];
    const london = [51.5072, -0.1276];
    assert.ok(Math.abs(texts.distance(paris, london) - 343.9e3) < 1e3);
    assert.equal(texts.routeLength([paris, paris, paris]), 0);
    assert.ok(Math.abs(texts.routeLength([paris, london, paris]) - 2 * texts.distance(paris, london)) < 1e-6);
    // Across the date line the short way round.
    assert.ok(texts.distance([0, 179.5], [0, -179.5]) < 112e3);
    const cases = [[0, '0 m'], [999.4, '999 m'], [1000, '1.0 km'], [12345, '12.3 km'], [123456, '123 km']];
    for (const [metres, text] of cases) assert.equal(texts.distanceText(metres), text);
  });

  test('links name a photo by its number', () => {
    const cases = [['#1', 0], ['#12', 11], ['#20', 19], ['#21', -1], ['#0', -1], ['#1x', -1], ['', -1], ['#', -1]];
    for (const [hash, index] of cases) assert.equal(texts.photoNumberOf(hash, 20), index, hash);
  });

  test('file addresses name the photo beside the page', () => {
    assert.equal(texts.fileUrl("a b#c?'(1)!.jpg"), './a%20b%23c%3F%27%281%29%21.jpg');
    assert.equal(texts.fileUrl('latin1-\uDCE9.jpg'), './latin1-%E9.jpg');
    assert.equal(texts.fileUrl('caf\u00E9.jpg'), './caf%C3%A9.jpg');
  });

  test('HEIC photos are told by the ends of their names', () => {
    const cases = [
      ['IMG_0001.HEIC', true], ['img.heic', true], ['scan.heif', true], ['DSC01234.HIF', true],
      ['photo.avif', false], ['photo.jpg', false], ['heic.jpg', false], ['photo.heic.jpg', false],
      ['photo.heics', false], ['heic', false], ['', false],
    ];
    for (const [name, expected] of cases) assert.equal(texts.isHeicName(name), expected, name);
  });
});

describe('the album from the program\'s lists', () => {
  const jpeg = 'data:image/jpeg;base64,/9j/2Q==';
  const data = {
    names: ['notime.jpg', 'a.jpg', 'b.jpg', 'far.jpg', 'c.jpg', 'd.jpg'],
    times: ['', '2023:05:14 09:00:00', '2023:05:14 10:00:00', '2023:05:15 08:00:00', '2023:05:15 09:00:00', '2023:05:16 09:00:00'],
    positions: [[51.5, 7.4], [38.7, -9.1], [38.7, -9.1], [213, 12], [38.8, -9.2], [NaN, 1]],
    thumbnails: ['', jpeg, 'data:text/html;base64,PGI+', '', jpeg, ''],
    count: 6,
  };
  const album = photos.buildAlbum(data, texts);

  test('photos without a time or a usable position are put apart, after the others', () => {
    assert.deepEqual(plain(album.photos.map((p) => [p.name, p.kind, p.index])), [
      ['a.jpg', 'timed', 0], ['b.jpg', 'timed', 1], ['c.jpg', 'timed', 2],
      ['notime.jpg', 'untimed', 3], ['far.jpg', 'outside', 4], ['d.jpg', 'outside', 5]]);
    assert.deepEqual(plain(album.route.map((p) => p.name)), ['a.jpg', 'b.jpg', 'c.jpg']);
    assert.equal(album.onMap, 4);
    assert.equal(album.photos[4].placeLabel, 'Position out of range (213, 12)');
    assert.equal(album.photos[5].placeLabel, 'No position');
    assert.equal(album.photos[3].timeLabel, 'No capture time');
  });

  test('photos at one identical position make one spot', () => {
    assert.deepEqual(plain(album.spots.map((s) => s.photos.map((p) => p.name))),
      [['a.jpg', 'b.jpg'], ['c.jpg'], ['notime.jpg']]);
  });

  test('only JPEG data addresses are taken as thumbnails', () => {
    assert.deepEqual(plain(album.photos.map((p) => p.thumbnail)), [jpeg, '', jpeg, '', '', '']);
  });

  test('orientations 1 to 8 are taken, anything else is upright; directions need degrees and T or M', () => {
    const six = {
      names: ['a', 'b', 'c', 'd', 'e', 'f'].map((n) => `${n}.jpg`),
      times: [0, 1, 2, 3, 4, 5].map((m) => `2023:05:14 09:0${m}:00`),
      positions: Array(6).fill([38.7, -9.1]),
      count: 6,
      orientations: [6, 0, 9, '6', 2.5, 8],
      directions: [[90, 'T'], [400.5, 'M'], [NaN, 'T'], [90, 'X'], null, [359.6, 'T']],
    };
    const made = photos.buildAlbum(six, texts).photos;
    assert.deepEqual(plain(made.map((p) => p.orientation)), [6, 1, 1, 1, 1, 8]);
    assert.deepEqual(plain(made.map((p) => p.direction)),
      [{ degrees: 90, north: 'T' }, { degrees: 40.5, north: 'M' }, null, null, null, { degrees: 359.6, north: 'T' }]);
    assert.deepEqual(plain(made.map((p) => p.directionLabel)), ['Camera faced 90\u00B0 from true north',
      'Camera faced 41\u00B0 from magnetic north', '', '', '', 'Camera faced 0\u00B0 from true north']);
    // A page without the lists: every photo upright, none with a direction.
    const without = photos.buildAlbum({ ...six, orientations: undefined, directions: 'x' }, texts).photos;
    assert.ok(without.every((p) => p.orientation === 1 && p.direction === null));
  });

  test('the thumbnails\' list is read from its text as JSON reads it', () => {
    const rows = [
      ['the program\'s list', `["${jpeg}","","${jpeg}"]`, [jpeg, '', jpeg]],
      ['one empty entry', '[""]', ['']],
      ['no entries', '[]', []],
      ['spaces and line breaks around it', ` \r\n["${jpeg}"]\n`, [jpeg]],
      // Not the program's form: read as JSON, escapes and all.
      ['an escaped quote', '["a\\"b",""]', ['a"b', '']],
      ['a backslash escape', '["a\\u0041"]', ['aA']],
      ['spaces between entries', '[ "a" , "b" ]', ['a', 'b']],
      ['not a list', '{"a":1}', []],
      ['not JSON', '["a",', []],
      ['empty text', '', []],
    ];
    for (const [name, text, expected] of rows) {
      assert.deepEqual(plain(photos.thumbnailList(text)), expected, name);
      if (expected.length || text.trim() === '[]') {
        assert.deepEqual(plain(photos.thumbnailList(text)), JSON.parse(text), `${name}: as JSON.parse`);
      }
    }
  });

  test('thumbnails that come after the other lists go to their photos by table order', () => {
    const late = photos.buildAlbum({ ...data, thumbnails: undefined }, texts);
    photos.attachThumbnails(late, data.thumbnails);
    assert.deepEqual(plain(late.photos.map((p) => p.thumbnail)), [jpeg, '', jpeg, '', '', '']);
    // A list that is short, or not a list, leaves the photos it does not reach without one.
    photos.attachThumbnails(late, [jpeg]);
    assert.deepEqual(plain(late.photos.map((p) => p.thumbnail)), ['', '', '', jpeg, '', '']);
    photos.attachThumbnails(late, null);
    assert.ok(late.photos.every((p) => p.thumbnail === ''));
  });

  test('the summary counts every photo and measures the route', () => {
    const summary = photos.summaryText(album, texts);
    assert.match(summary, /^6 photos \u00B7 .+ \u00B7 2 days \u00B7 1[0-9]\.[0-9] km$/);
  });

  test('the summary counts the days that have photos, and of a chosen day tells that day alone', () => {
    const rows = [['a.jpg', '2004:05:14 09:00:00', [38.7, -9.1]], ['b.jpg', '2004:05:14 10:00:00', [38.71, -9.1]],
      ['c.jpg', '2024:05:14 09:00:00', [38.8, -9.2]], ['d.jpg', '', [38.9, -9.3]]];
    const spread = photos.buildAlbum({ names: rows.map((r) => r[0]), times: rows.map((r) => r[1]),
      positions: rows.map((r) => r[2]), count: rows.length }, texts);
    assert.deepEqual(plain(spread.dayKeys), ['2004-05-14', '2024-05-14']);
    assert.match(photos.summaryText(spread, texts), /^4 photos \u00B7 .+ \u00B7 2 days \u00B7 [\d,.]+ km$/);
    assert.match(photos.summaryText(spread, texts, '2004-05-14'), /^2 photos \u00B7 .+ \u00B7 Day 1 of 2 \u00B7 1\.1 km$/);
    assert.match(photos.summaryText(spread, texts, '2024-05-14'), /^1 photo \u00B7 .+ \u00B7 Day 2 of 2$/);
  });

  test('the page reads names, times, positions, count, orientations, directions and thumbnails; the other lists are kept for other templates', () => {
    const read = new Set();
    const watched = new Proxy({ ...data, markerPositions: [[1, 2]], first: [1, 2] }, {
      get(target, key) {
        read.add(key);
        return target[key];
      },
    });
    const withAll = photos.buildAlbum(watched, texts);
    assert.deepEqual([...read].sort(), ['count', 'directions', 'names', 'orientations', 'positions', 'thumbnails', 'times']);
    const seen = (a) => plain(a.photos.map((p) => [p.name, p.kind, p.position, p.spot?.index]));
    assert.deepEqual(seen(withAll), seen(album));
    // The page's other parts take the album, not the lists; only the late thumbnails are read.
    const main = readFileSync(join(scripts, 'main.js'), 'utf8');
    assert.deepEqual([...new Set(main.match(/\bdata\.\w+/g))], ['data.thumbnails']);
    const template = readFileSync(join(scripts, '../template.html'), 'utf8');
    assert.match(template, /<!-- note: The lists this page reads are names, times, positions, count, orientations and/);
    assert.match(template, /markerPositions: \[\{velq_latlngs_short\}\],\n\s*first: \[\{velq_lat_long_photo_1\}\],/);
  });

  test('a count beyond the lists is cut to them; short or missing lists give fewer photos', () => {
    assert.equal(photos.buildAlbum({ ...data, count: 99 }, texts).photos.length, 6);
    assert.equal(photos.buildAlbum({ ...data, names: data.names.slice(0, 2) }, texts).photos.length, 2);
    const noThumbnails = photos.buildAlbum({ ...data, thumbnails: undefined }, texts);
    assert.ok(noThumbnails.photos.every((p) => p.thumbnail === ''));
    assert.equal(photos.buildAlbum({ ...data, count: 'x' }, texts).photos.length, 0);
  });
});

describe('the world outline', () => {
  test('a ring across the date line is made continuous', () => {
    const fiji = { type: 'Polygon', coordinates: [[[178, -17], [180, -16], [-179, -16.5], [-179.5, -17.5], [178, -17]]] };
    const rings = plain(map.continuousRings(fiji));
    assert.deepEqual(rings, [[[[-17, 178], [-16, 180], [-16.5, 181], [-17.5, 180.5], [-17, 178]]]]);
    const multi = { type: 'MultiPolygon', coordinates: [fiji.coordinates, [[[0, 0], [1, 0], [1, 1], [0, 0]]]] };
    assert.equal(map.continuousRings(multi).length, 2);
    assert.deepEqual(plain(map.continuousRings({ type: 'Point', coordinates: [0, 0] })), []);
  });
});
