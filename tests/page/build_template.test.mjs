// SPDX-License-Identifier: MIT
// The template builder's depfile: the build learns the template's parts from what the builder
// read, so it must name every part, in a form make and ninja read whatever the folder's name.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const builder = join(dirname(fileURLToPath(import.meta.url)), '../../data/templates/build_template.mjs');
const placeholders = ['{velq_lat_long_photo_1}', '{velq_filenames}', '{velq_datetimes}', '{velq_latlngs}',
  '{velq_latlngs_short}', '{velq_file_count}', '{velq_orientations}', '{velq_directions}', '{velq_track}',
  '{velq_position_sources}', '{velq_thumbnails}'];

test('the depfile names the output and every part the template names, blanks and # escaped; notes are left out', (t) => {
  const root = mkdtempSync(join(tmpdir(), 'velquist template #1 '));
  t.after(() => rmSync(root, { recursive: true, force: true }));
  const source = join(root, 'template.html');
  mkdirSync(join(root, 'scripts'));
  writeFileSync(join(root, 'page.css'), 'body { margin: 0; }\n');
  writeFileSync(join(root, 'scripts', 'one.js'), 'var one = 1;\n');
  writeFileSync(join(root, 'scripts', 'two.js'), 'var two = 2;\n');
  writeFileSync(source, [
    '<!-- inline-page-style: page.css -->',
    '<!-- inline-page-script: scripts/one.js -->',
    '<!-- inline-page-script: scripts/two.js -->',
    '<!-- note: for the template\'s editors,',
    '     over two lines -->',
    `<script>var lists = [${placeholders.join(', ')}];</script>`, ''].join('\n'));
  const output = join(root, 'out', 'template.html');
  const depfile = join(root, 'template.html.d');

  execFileSync(process.execPath, [builder, source, join(root, 'node_modules'), output, depfile]);

  const escaped = (path) => path.replace(/[ #]/g, (c) => `\\${c}`);
  const [target, ...inputs] = readFileSync(depfile, 'utf8').trim().split(/:? \\\n |: /);
  assert.equal(target, escaped(output));
  assert.deepEqual(inputs.sort(), [source, join(root, 'page.css'), join(root, 'scripts', 'one.js'),
    join(root, 'scripts', 'two.js')].map(escaped).sort());
  const built = readFileSync(output, 'utf8');
  assert.match(built, /var two = 2;/);
  assert.doesNotMatch(built, /note:|editors|over two lines/);
});
