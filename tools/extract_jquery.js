#!/usr/bin/env node
// Fetches jQuery 1.6.2 from the npm registry and writes the library itself,
// exactly as its authors published it (licence header included), for the map
// page's resource. The npm package wraps the minified library between a
// header and a footer that make it a CommonJS module for node; the browser
// needs the library alone, so the wrapper is cut off again.
//
// Usage: node extract_jquery.js --npm <npm> --work <folder> --out <file>
//
// The package archive is kept in the work folder: npm is asked only when it
// is missing, so repeated builds never go back to the registry.
'use strict';

const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const PACKAGE = 'jquery@1.6.2';
const ARCHIVE = 'jquery-1.6.2.tgz';
// The registry's integrity value for this version: the archive is refused when
// it differs, whatever a mirror or cache handed out.
const INTEGRITY =
  'sha512-8D3xPZmhpf4gIEB2RwrP/vTpoFSFWXoW5LA3WNGIsSdFzDiVNT9HPfGQHUzsX9wfpeAgirQ9g31JwyNqIP6KLQ==';
const BANNER = '/*!\n * jQuery JavaScript Library v1.6.2\n';

function fail(message) {
  process.stderr.write(`extract_jquery: ${message}\n`);
  process.exit(1);
}

function parseArgs(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i];
    const value = argv[i + 1];
    if (!key.startsWith('--') || value === undefined)
      fail(`unexpected argument "${key}"`);
    args[key.slice(2)] = value;
  }
  for (const need of ['npm', 'work', 'out'])
    if (!args[need])
      fail(`--${need} is missing`);
  return args;
}

function fetchArchive(npm, work) {
  const archive = path.join(work, ARCHIVE);
  if (fs.existsSync(archive))
    return archive;
  fs.mkdirSync(work, { recursive: true });
  const result = childProcess.spawnSync(
    npm,
    ['pack', PACKAGE, '--pack-destination', work, '--cache', path.join(work, 'npm-cache'),
      '--ignore-scripts', '--loglevel=error'],
    { cwd: work, encoding: 'utf8', timeout: 180000 });
  if (result.error || result.status !== 0 || !fs.existsSync(archive)) {
    const why = result.error ? result.error.message : (result.stderr || '').trim();
    fail(`could not fetch ${PACKAGE} from the npm registry (needed for the map page's ` +
      `jquery-1.6.2.min.js). Check that npm can reach its registry.\n${why}`);
  }
  return archive;
}

function checkIntegrity(bytes) {
  const [algorithm, expected] = [INTEGRITY.slice(0, 6), INTEGRITY.slice(7)];
  const actual = crypto.createHash(algorithm).update(bytes).digest('base64');
  if (actual !== expected)
    fail(`${ARCHIVE} does not match the registry's integrity value; delete it to fetch it again`);
}

// The regular files of a tar archive, by name.
function readTar(tar) {
  const files = new Map();
  let offset = 0;
  let longName = null;
  const field = (start, length) => {
    const raw = tar.subarray(offset + start, offset + start + length);
    const end = raw.indexOf(0);
    return raw.subarray(0, end < 0 ? raw.length : end).toString('utf8');
  };
  while (offset + 512 <= tar.length) {
    if (tar.subarray(offset, offset + 512).every((b) => b === 0))
      break;
    const size = parseInt(field(124, 12).trim() || '0', 8);
    const type = field(156, 1) || '0';
    const prefix = field(345, 155);
    let name = longName || (prefix ? `${prefix}/${field(0, 100)}` : field(0, 100));
    longName = null;
    const body = tar.subarray(offset + 512, offset + 512 + size);
    if (type === 'L')
      longName = body.toString('utf8').replace(/\0+$/, '');
    else if (type === '0' || type === '7')
      files.set(name, body);
    offset += 512 + Math.ceil(size / 512) * 512;
  }
  return files;
}

function main() {
  const args = parseArgs(process.argv.slice(2));
  const archive = fetchArchive(args.npm, args.work);
  const gz = fs.readFileSync(archive);
  checkIntegrity(gz);
  const files = readTar(zlib.gunzipSync(gz));
  const wrapped = files.get('package/dist/node-jquery.min.js');
  const header = files.get('package/src/header.js');
  const footer = files.get('package/src/footer.js');
  if (!wrapped || !header || !footer)
    fail(`${ARCHIVE} lacks the wrapped library or its wrapper`);
  if (!wrapped.subarray(0, header.length).equals(header) ||
      !wrapped.subarray(wrapped.length - footer.length).equals(footer))
    fail('the wrapped library does not begin with the package header and end with its footer');
  const library = wrapped.subarray(header.length, wrapped.length - footer.length);
  if (!library.subarray(0, BANNER.length).equals(Buffer.from(BANNER)))
    fail('the extracted text does not begin with the jQuery 1.6.2 licence header');

  fs.mkdirSync(path.dirname(args.out), { recursive: true });
  const partial = `${args.out}.part`;
  fs.writeFileSync(partial, library);
  fs.renameSync(partial, args.out);
}

main();
