// Shared by the build's extraction scripts: a package archive taken from the
// npm registry once (kept in a work folder, so rebuilds never go back to the
// registry), checked against the registry's integrity value and read as a
// tar archive in memory.
'use strict';

const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

function fail(message) {
  process.stderr.write(`${path.basename(process.argv[1], '.js')}: ${message}\n`);
  process.exit(1);
}

function parseArgs(argv, needed) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i];
    const value = argv[i + 1];
    if (!key.startsWith('--') || value === undefined)
      fail(`unexpected argument "${key}"`);
    args[key.slice(2)] = value;
  }
  for (const need of needed)
    if (!args[need])
      fail(`--${need} is missing`);
  return args;
}

function fetchArchive(npm, work, pkg, archiveName, purpose) {
  const archive = path.join(work, archiveName);
  if (fs.existsSync(archive))
    return archive;
  fs.mkdirSync(work, { recursive: true });
  const result = childProcess.spawnSync(
    npm,
    ['pack', pkg, '--pack-destination', work, '--cache', path.join(work, 'npm-cache'),
      '--ignore-scripts', '--loglevel=error'],
    { cwd: work, encoding: 'utf8', timeout: 180000 });
  if (result.error || result.status !== 0 || !fs.existsSync(archive)) {
    const why = result.error ? result.error.message : (result.stderr || '').trim();
    fail(`could not fetch ${pkg} from the npm registry (needed for ${purpose}). ` +
      `Check that npm can reach its registry.\n${why}`);
  }
  return archive;
}

function checkIntegrity(bytes, integrity, archiveName) {
  const [algorithm, expected] = [integrity.slice(0, 6), integrity.slice(7)];
  const actual = crypto.createHash(algorithm).update(bytes).digest('base64');
  if (actual !== expected)
    fail(`${archiveName} does not match the registry's integrity value; delete it to fetch it again`);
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

// The files of the package archive `pkg` (as "package/..." names), fetched
// when missing and refused when it is not the registry's.
function packageFiles(npm, work, pkg, archiveName, integrity, purpose) {
  const gz = fs.readFileSync(fetchArchive(npm, work, pkg, archiveName, purpose));
  checkIntegrity(gz, integrity, archiveName);
  return readTar(zlib.gunzipSync(gz));
}

// Writes through a partial file renamed into place.
function writeOutput(out, bytes) {
  fs.mkdirSync(path.dirname(out), { recursive: true });
  const partial = `${out}.part`;
  fs.writeFileSync(partial, bytes);
  fs.renameSync(partial, out);
}

module.exports = { fail, parseArgs, packageFiles, writeOutput };
