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

const path = require('path');
const { fail, parseArgs, packageFiles, writeOutput } = require(path.join(__dirname, 'npm_archive.js'));

const PACKAGE = 'jquery@1.6.2';
const ARCHIVE = 'jquery-1.6.2.tgz';
// The registry's integrity value for this version: the archive is refused when
// it differs, whatever a mirror or cache handed out.
const INTEGRITY =
  'sha512-8D3xPZmhpf4gIEB2RwrP/vTpoFSFWXoW5LA3WNGIsSdFzDiVNT9HPfGQHUzsX9wfpeAgirQ9g31JwyNqIP6KLQ==';
const BANNER = '/*!\n * jQuery JavaScript Library v1.6.2\n';

function main() {
  const args = parseArgs(process.argv.slice(2), ['npm', 'work', 'out']);
  const files = packageFiles(args.npm, args.work, PACKAGE, ARCHIVE, INTEGRITY,
    "the map page's jquery-1.6.2.min.js");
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

  writeOutput(args.out, library);
}

main();
