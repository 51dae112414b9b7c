#!/usr/bin/env node
// serve_web.js DIRECTORY [PORT]: serves the web edition's files from
// DIRECTORY on http://127.0.0.1:PORT/ (8000 unless given; 0 picks a free
// port) until it is stopped, and prints the address on its first line.
// Every answer carries the headers of a cross-origin isolated page
// (Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy), which
// WebAssembly threads need. Only files inside DIRECTORY are served, only to
// GET and HEAD; nothing is cached.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

function fail(message) {
  process.stderr.write(`serve_web.js: ${message}\n`);
  process.exit(1);
}

const root = process.argv[2];
const portText = process.argv[3] === undefined ? '8000' : process.argv[3];
if (!root)
  fail('usage: serve_web.js DIRECTORY [PORT]');
if (!/^\d+$/.test(portText) || Number(portText) > 65535)
  fail(`'${portText}' is no port number (0 to 65535)`);
let rootDir;
try {
  rootDir = fs.realpathSync(root);
  if (!fs.statSync(rootDir).isDirectory())
    throw new Error('not a directory');
} catch (error) {
  fail(`${root}: ${error.message}`);
}

function answer(response, status, type, body, head) {
  response.writeHead(status, {
    'Content-Type': type,
    'Content-Length': body.length,
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    'Cross-Origin-Resource-Policy': 'same-origin',
    'Cache-Control': 'no-store',
    'X-Content-Type-Options': 'nosniff',
  });
  response.end(head ? undefined : body);
}

// The file that a request names, or null when it names none inside the
// directory (after decoding, '..' and symbolic links included).
function fileFor(url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://host').pathname);
  } catch (error) {
    return null;
  }
  if (name.includes('\0'))
    return null;
  if (name.endsWith('/'))
    name += 'index.html';
  let file;
  try {
    file = fs.realpathSync(path.join(rootDir, path.normalize(name)));
  } catch (error) {
    return null;
  }
  if (file !== rootDir && !file.startsWith(rootDir + path.sep))
    return null;
  return fs.statSync(file).isFile() ? file : null;
}

const server = http.createServer((request, response) => {
  const head = request.method === 'HEAD';
  if (request.method !== 'GET' && !head) {
    answer(response, 405, 'text/plain', Buffer.from('Only GET and HEAD\n'), head);
    return;
  }
  const file = fileFor(request.url);
  if (!file) {
    answer(response, 404, 'text/plain', Buffer.from('Not found\n'), head);
    return;
  }
  fs.readFile(file, (error, body) => {
    if (error) {
      answer(response, 500, 'text/plain', Buffer.from('Cannot read the file\n'), head);
      return;
    }
    const type = Types[path.extname(file)] || 'application/octet-stream';
    answer(response, 200, type, body, head);
  });
});
server.on('error', (error) => fail(error.message));
server.listen(Number(portText), '127.0.0.1', () => {
  process.stdout.write(`Serving ${rootDir} on http://127.0.0.1:${server.address().port}/\n`);
});
for (const signal of ['SIGINT', 'SIGTERM'])
  process.on(signal, () => process.exit(0));
