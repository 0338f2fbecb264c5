#!/usr/bin/env node
// Fetches Leaflet 1.9.4 from the npm registry and writes the three files the
// open map page and the program need, exactly as published: the library, its
// style sheet and its licence (BSD-2-Clause, kept beside the library wherever
// it goes).
//
// Usage: node extract_leaflet.js --npm <npm> --work <folder> --out <folder>
'use strict';

const path = require('path');
const { fail, parseArgs, packageFiles, writeOutput } = require(path.join(__dirname, 'npm_archive.js'));

const PACKAGE = 'leaflet@1.9.4';
const ARCHIVE = 'leaflet-1.9.4.tgz';
// The registry's integrity value for this version.
const INTEGRITY =
  'sha512-nxS1ynzJOmOlHp+iL3FyWqK89GtNL8U8rvlMOsQdTTssxZwCXh8N2NB3GDQOL+YR3XnWyZAxwQixURb+FA74PA==';

const FILES = [
  ['package/dist/leaflet.js', 'leaflet.js'],
  ['package/dist/leaflet.css', 'leaflet.css'],
  ['package/LICENSE', 'leaflet-LICENSE.txt'],
];

function main() {
  const args = parseArgs(process.argv.slice(2), ['npm', 'work', 'out']);
  const files = packageFiles(args.npm, args.work, PACKAGE, ARCHIVE, INTEGRITY, 'the open map page');
  for (const [from, to] of FILES) {
    const bytes = files.get(from);
    if (!bytes)
      fail(`${ARCHIVE} lacks ${from}`);
    writeOutput(path.join(args.out, to), bytes);
  }
}

main();
