// SPDX-License-Identifier: MIT
// Makes the shipped album page template from its source: the page's own styles and scripts,
// the map libraries, their styles and the world outline are put inline, so that a page opened
// from the photo folder needs nothing but map tiles from the network.
//
// Usage: node build_template.mjs SOURCE NODE_MODULES OUTPUT [DEPFILE]
//
// With DEPFILE it also writes every file it read there, in the form make and ninja read, so
// that the build knows the template's parts from the template alone: a part named only in the
// source still rebuilds the template when it changes.
//
// The source names what goes inline with marker lines of their own:
//   <!-- inline-page-style: page.css -->                 a <style> element, beside the source
//   <!-- inline-page-script: scripts/map.js -->          a <script> element, beside the source
//   <!-- inline-style: leaflet/dist/leaflet.css -->      a <style> element
//   <!-- inline-script: leaflet/dist/leaflet.js -->      a <script> element
//   /* inline-topology: world-atlas/countries-110m.json */   the topology as a JSON text
//   <!-- inline-licenses -->                            the licences of what went inline
//   <!-- note: ... -->                                  for the template's editors: left out
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';

const [sourcePath, modulesPath, outputPath, depfilePath] = process.argv.slice(2);
if (!sourcePath || !modulesPath || !outputPath) {
  console.error('usage: node build_template.mjs SOURCE NODE_MODULES OUTPUT [DEPFILE]');
  process.exit(2);
}

// Every file the template is made of, for the depfile.
const inputs = new Set();
function read(path, encoding) {
  const content = readFileSync(path, encoding);
  inputs.add(resolve(path));
  return content;
}

// A path in a depfile: blanks, '#' and '$' escaped as make and ninja read them.
function depfilePathText(path) {
  return path.replace(/[ #]/g, (c) => `\\${c}`).replace(/\$/g, '$$$$');
}

const Placeholders = [
  '{velq_lat_long_photo_1}', '{velq_filenames}', '{velq_datetimes}', '{velq_latlngs}',
  '{velq_latlngs_short}', '{velq_file_count}', '{velq_orientations}',
  '{velq_directions}', '{velq_track}', '{velq_position_sources}', '{velq_thumbnails}',
];

function fail(message) {
  console.error(`build_template: ${message}`);
  process.exit(1);
}

// What goes inline must not be able to end its element early or change the page's meaning:
// the page is filled by plain text replacement and may be saved in any encoding.
function checked(what, text) {
  const bad = text.match(/[^\x09\x0A\x0D\x20-\x7E]/);
  if (bad) fail(`${what} holds a character outside printable ASCII (U+${bad[0].codePointAt(0).toString(16)})`);
  for (const forbidden of ['</script', '</style', '<!--', '-->', '{velq_']) {
    if (text.toLowerCase().includes(forbidden)) fail(`${what} holds "${forbidden}"`);
  }
  return text;
}

const packagesUsed = new Set();
function readModule(relative) {
  packagesUsed.add(relative.split('/')[0]);
  return read(join(modulesPath, relative));
}

// Characters beyond ASCII (in the libraries' string literals) are written as \u escapes.
function script(relative) {
  const code = readModule(relative)
    .toString('utf8')
    .replace(/\n\/\/# sourceMappingURL=\S*\s*$/, '\n')
    .replace(/[^\x00-\x7F]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
  return `<script>\n${checked(relative, code.trimEnd())}\n</script>`;
}

// Images the style sheets name become data: URLs; nothing is fetched beside the page.
function style(relative) {
  const folder = dirname(relative);
  const css = readModule(relative).toString('utf8').replace(/url\(([^)'"]+\.png)\)/g, (_, image) => {
    const data = readModule(join(folder, image)).toString('base64');
    return `url(data:image/png;base64,${data})`;
  });
  return `<style>\n${checked(relative, css.trimEnd())}\n</style>`;
}

// Only the shapes are needed; names and other properties are dropped.
function topology(relative) {
  const topo = JSON.parse(readModule(relative).toString('utf8'));
  for (const object of Object.values(topo.objects)) {
    delete object.properties;
    for (const geometry of object.geometries ?? []) {
      delete geometry.properties;
      delete geometry.id;
    }
  }
  // A string literal rather than an object literal: the page parses it only if it needs it.
  return checked(relative, JSON.stringify(JSON.stringify(topo)));
}

// The page's own parts, kept beside the source.
function pagePart(relative) {
  const text = read(join(dirname(sourcePath), relative), 'utf8').trimEnd();
  return checked(relative, text);
}

function licenses() {
  const texts = [...packagesUsed].sort().map((name) => {
    const info = JSON.parse(read(join(modulesPath, name, 'package.json'), 'utf8'));
    const file = ['LICENSE', 'LICENSE.md', 'MIT-LICENCE.txt', 'LICENSE.txt']
      .map((candidate) => join(modulesPath, name, candidate))
      .find((candidate) => {
        try {
          readFileSync(candidate);
          return true;
        } catch {
          return false;
        }
      });
    if (!file) fail(`no licence file in ${name}`);
    const text = read(file, 'utf8').replace(/[^\x09\x0A\x0D\x20-\x7E]/g, '?').trim();
    return `${name} ${info.version} (${info.license})\n\n${text}`;
  });
  const body = texts.join('\n\n----------------------------------------\n\n');
  return `<!--\nThird-party software inlined in this page:\n\n${checked('licences', body)}\n-->`;
}

const source = read(sourcePath, 'utf8');
const built = source
  .replace(/^[ \t]*<!-- note:[\s\S]*?-->[ \t]*\n/gm, '')
  .replace(/^[ \t]*<!-- inline-page-style: (\S+) -->[ \t]*$/gm, (_, path) => `<style>\n${pagePart(path)}\n</style>`)
  .replace(/^[ \t]*<!-- inline-page-script: (\S+) -->[ \t]*$/gm, (_, path) => `<script>\n${pagePart(path)}\n</script>`)
  .replace(/^[ \t]*<!-- inline-style: (\S+) -->[ \t]*$/gm, (_, path) => style(path))
  .replace(/^[ \t]*<!-- inline-script: (\S+) -->[ \t]*$/gm, (_, path) => script(path))
  .replace(/\/\* inline-topology: (\S+) \*\//g, (_, path) => topology(path))
  .replace(/^[ \t]*<!-- inline-licenses -->[ \t]*$/gm, () => licenses());

if (/<!-- inline-|\/\* inline-/.test(built)) fail('a marker was left unreplaced');
// Plain ASCII reads the same in every encoding the template may be saved in.
const foreign = built.match(/[^\x09\x0A\x0D\x20-\x7E]/);
if (foreign) fail(`the template holds U+${foreign[0].codePointAt(0).toString(16)}; write it as an entity or escape`);
for (const placeholder of Placeholders) {
  if (!built.includes(placeholder)) fail(`the template lacks ${placeholder}`);
}

// Written beside the target and renamed, so a build never leaves half a template behind.
mkdirSync(dirname(outputPath), { recursive: true });
const temporary = `${outputPath}.${process.pid}.tmp`;
writeFileSync(temporary, built);
renameSync(temporary, outputPath);
if (depfilePath) {
  const lines = [...inputs].sort().map((path) => ` ${depfilePathText(path)}`);
  writeFileSync(depfilePath, `${depfilePathText(resolve(outputPath))}:${lines.join(' \\\n')}\n`);
}
