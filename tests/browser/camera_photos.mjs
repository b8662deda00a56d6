// SPDX-License-Identifier: MIT
// Camera photos made here for the browser tests: a JPEG that the browser draws, given an EXIF
// block as a camera writes it (IFD0 with the orientation, the capture time, a GPS position and
// the direction the camera faced, and IFD1 with a thumbnail), so that the real program reads
// them and the page shows them.

const Ascii = 2;
const Short = 3;
const Long = 4;
const Rational = 5;

const TypeSize = { [Ascii]: 1, [Short]: 2, [Long]: 4, [Rational]: 8 };

function entry(tag, type, values) {
  const count = type === Ascii ? values.length : values.length / (type === Rational ? 2 : 1);
  const bytes = Buffer.alloc(type === Ascii ? values.length : count * TypeSize[type]);
  if (type === Ascii) values.copy(bytes);
  else if (type === Short) values.forEach((v, i) => bytes.writeUInt16LE(v, 2 * i));
  else values.forEach((v, i) => bytes.writeUInt32LE(v >>> 0, 4 * i));
  return { tag, type, count, bytes };
}
const ascii = (tag, text) => entry(tag, Ascii, Buffer.from(`${text}\0`, 'latin1'));
const short = (tag, value) => entry(tag, Short, [value]);
const rationals = (tag, pairs) => entry(tag, Rational, pairs.flat());

// The TIFF structure of an EXIF block, little-endian: IFD0, its EXIF and GPS sub-IFDs and IFD1
// one after the other, then the values longer than 4 bytes, then the thumbnail. A link entry's
// value is the offset of the directory it names.
function tiffBlock({ ifd0, exif, gps, thumbnail }) {
  const directories = [
    { name: 'ifd0', entries: [...ifd0, { tag: 0x8769, link: 'exif' }, { tag: 0x8825, link: 'gps' }] },
    { name: 'exif', entries: exif },
    { name: 'gps', entries: gps },
  ];
  if (thumbnail) {
    directories.push({
      name: 'ifd1',
      entries: [{ tag: 0x0201, link: 'thumbnail' }, entry(0x0202, Long, [thumbnail.length])],
    });
  }
  for (const d of directories) d.entries.sort((a, b) => a.tag - b.tag);
  const at = {};
  let offset = 8;
  for (const d of directories) {
    at[d.name] = offset;
    offset += 2 + 12 * d.entries.length + 4;
  }
  const data = [];
  let dataEnd = offset;
  const placed = new Map();
  for (const d of directories) {
    for (const e of d.entries) {
      if (!e.link && e.bytes.length > 4) {
        placed.set(e, dataEnd);
        data.push(e.bytes);
        dataEnd += e.bytes.length;
        if (dataEnd % 2) { data.push(Buffer.alloc(1)); dataEnd++; }
      }
    }
  }
  at.thumbnail = dataEnd;
  const head = Buffer.alloc(offset);
  head.write('II', 0, 'latin1');
  head.writeUInt16LE(42, 2);
  head.writeUInt32LE(8, 4);
  for (const [k, d] of directories.entries()) {
    let p = at[d.name];
    head.writeUInt16LE(d.entries.length, p);
    p += 2;
    for (const e of d.entries) {
      head.writeUInt16LE(e.tag, p);
      if (e.link) {
        head.writeUInt16LE(Long, p + 2);
        head.writeUInt32LE(1, p + 4);
        head.writeUInt32LE(at[e.link], p + 8);
      } else {
        head.writeUInt16LE(e.type, p + 2);
        head.writeUInt32LE(e.count, p + 4);
        if (placed.has(e)) head.writeUInt32LE(placed.get(e), p + 8);
        else e.bytes.copy(head, p + 8);
      }
      p += 12;
    }
    // IFD0 links to IFD1; the others end the chain.
    head.writeUInt32LE(k === 0 && at.ifd1 ? at.ifd1 : 0, p);
  }
  return Buffer.concat([head, ...data, thumbnail ?? Buffer.alloc(0)]);
}

// Degrees as the three rationals of a GPS coordinate (minutes and seconds folded in).
const degrees = (value) => [[Math.round(Math.abs(value) * 1e6), 1e6], [0, 1], [0, 1]];

// A camera's JPEG: `body` (a JPEG stream from the browser) with an EXIF APP1 segment after its
// start marker. `orientation` and `direction` ({ value: [numerator, denominator], ref }) are
// left out when not given, as are the thumbnail's bytes; without `lat` the photo has no GPS
// position, as most cameras' photos.
export function cameraJpeg(body, { time, lat, lng, orientation, direction, thumbnail }) {
  const ifd0 = orientation === undefined ? [] : [short(0x0112, orientation)];
  const gps = lat === undefined ? [] : [
    ascii(1, lat < 0 ? 'S' : 'N'), rationals(2, degrees(lat)),
    ascii(3, lng < 0 ? 'W' : 'E'), rationals(4, degrees(lng)),
  ];
  if (direction?.ref !== undefined) gps.push(ascii(0x0010, direction.ref));
  if (direction?.value) gps.push(rationals(0x0011, [direction.value]));
  const tiff = tiffBlock({ ifd0, exif: [ascii(0x9003, time)], gps, thumbnail });
  const app1 = Buffer.alloc(4 + 6);
  app1.writeUInt16BE(0xffe1, 0);
  app1.writeUInt16BE(2 + 6 + tiff.length, 2);
  app1.write('Exif\0\0', 4, 'latin1');
  return Buffer.concat([body.subarray(0, 2), app1, tiff, body.subarray(2)]);
}

// Where each visual edge of an upright picture lies in the stored one, for every EXIF
// Orientation, from the standard's own words: the stored picture's first row is the visual
// `row` edge and its first column the visual `column` edge.
export const Orientations = {
  1: { row: 'top', column: 'left' },
  2: { row: 'top', column: 'right' },
  3: { row: 'bottom', column: 'right' },
  4: { row: 'bottom', column: 'left' },
  5: { row: 'left', column: 'top' },
  6: { row: 'right', column: 'top' },
  7: { row: 'right', column: 'bottom' },
  8: { row: 'left', column: 'bottom' },
};
const Opposite = { top: 'bottom', bottom: 'top', left: 'right', right: 'left' };

// One colour per visual edge, far apart even after JPEG compression and scaling.
export const EdgeColours = {
  top: [220, 40, 40],
  right: [40, 170, 60],
  bottom: [40, 70, 220],
  left: [235, 200, 30],
};

// A JPEG of `width` x `height` stored so that, turned as `orientation` says, each visual edge
// has its colour: the picture is cut along its diagonals into four triangles, one per edge, so
// that a picture cropped about its middle still shows all four along its middle lines.
export async function edgeColouredJpeg(browser, { width, height, orientation }) {
  const { row, column } = Orientations[orientation];
  const stored = {
    top: EdgeColours[row], bottom: EdgeColours[Opposite[row]],
    left: EdgeColours[column], right: EdgeColours[Opposite[column]],
  };
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    const base64 = await page.evaluate(async ({ w, h, colours }) => {
      const canvas = new OffscreenCanvas(w, h);
      const g = canvas.getContext('2d');
      const corners = { tl: [0, 0], tr: [w, 0], br: [w, h], bl: [0, h] };
      const triangles = { top: ['tl', 'tr'], right: ['tr', 'br'], bottom: ['br', 'bl'], left: ['bl', 'tl'] };
      for (const [edge, [a, b]] of Object.entries(triangles)) {
        g.fillStyle = `rgb(${colours[edge].join(',')})`;
        g.beginPath();
        g.moveTo(...corners[a]);
        g.lineTo(...corners[b]);
        g.lineTo(w / 2, h / 2);
        g.closePath();
        g.fill();
      }
      const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.9 });
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(binary);
    }, { w: width, h: height, colours: stored });
    return Buffer.from(base64, 'base64');
  } finally {
    await context.close();
  }
}
