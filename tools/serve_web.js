#!/usr/bin/env node
// serve_web.js DIRECTORY [PORT]: serves the web edition's files from
// DIRECTORY on http://127.0.0.1:PORT/ (8000 unless given; 0 picks a free
// port) until it is stopped, and prints the address on its first line.
// Every answer carries the headers of a cross-origin isolated page
// (Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy), which
// WebAssembly threads need. Only files inside DIRECTORY are served (a
// symbolic link that leads out of it is not), only to GET and HEAD (any
// other method, CONNECT included, is answered 405), and only to a request
// for this server by its own name, 127.0.0.1:PORT or localhost:PORT: any
// other Host, as a page of another site whose name a resolver points here
// sends, is answered 421. Nothing is cached. A file-system call that fails (a file renamed or removed while
// it is being served, say) answers that one request, 404 or 500, and the
// server goes on.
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

const Allowed = 'GET, HEAD';

function headers(type, length) {
  return {
    'Content-Type': type,
    'Content-Length': length,
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    'Cross-Origin-Resource-Policy': 'same-origin',
    'Cache-Control': 'no-store',
    'X-Content-Type-Options': 'nosniff',
  };
}

function answer(response, status, type, body, head, extra) {
  response.writeHead(status, {...headers(type, body.length), ...extra});
  response.end(head ? undefined : body);
}

// A request the file system could not serve: 404 where the file is not
// there (any more), 500 for any other failure.
function answerFailure(response, error, head) {
  if (error && (error.code === 'ENOENT' || error.code === 'ENOTDIR'))
    answer(response, 404, 'text/plain', Buffer.from('Not found\n'), head);
  else
    answer(response, 500, 'text/plain', Buffer.from('Cannot read the file\n'), head);
}

// The file that a request names, or null when it names none inside the
// directory (after decoding, '..' and symbolic links included). A failing
// file-system call throws.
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
  // The file may be gone again by now: then this throws.
  return fs.statSync(file).isFile() ? file : null;
}

// The names by which a browser on this machine asks for this server.
function ownHost(host) {
  const port = server.address().port;
  return typeof host === 'string' &&
         [`127.0.0.1:${port}`, `localhost:${port}`].includes(host.toLowerCase());
}

function serve(request, response) {
  const head = request.method === 'HEAD';
  if (!ownHost(request.headers.host)) {
    answer(response, 421, 'text/plain', Buffer.from('Not this server: ask for 127.0.0.1 or localhost\n'), head);
    return;
  }
  if (request.method !== 'GET' && !head) {
    answer(response, 405, 'text/plain', Buffer.from('Only GET and HEAD\n'), false, {Allow: Allowed});
    return;
  }
  let file;
  try {
    file = fileFor(request.url);
  } catch (error) {
    answerFailure(response, error, head);
    return;
  }
  if (!file) {
    answer(response, 404, 'text/plain', Buffer.from('Not found\n'), head);
    return;
  }
  fs.readFile(file, (error, body) => {
    if (error) {
      answerFailure(response, error, head);
      return;
    }
    const type = Types[path.extname(file)] || 'application/octet-stream';
    answer(response, 200, type, body, head);
  });
}

const server = http.createServer((request, response) => {
  try {
    serve(request, response);
  } catch (error) {
    // Whatever else fails answers this request alone.
    if (!response.headersSent)
      answer(response, 500, 'text/plain', Buffer.from('Internal error\n'), request.method === 'HEAD');
    else
      response.destroy();
  }
});
// node hands CONNECT to this event, not to the request handler; without a
// listener it would close the connection unanswered.
server.on('connect', (request, socket) => {
  const body = 'Only GET and HEAD\n';
  const lines = [`HTTP/1.1 405 Method Not Allowed`, `Allow: ${Allowed}`, 'Connection: close'];
  for (const [name, value] of Object.entries(headers('text/plain', Buffer.byteLength(body))))
    lines.push(`${name}: ${value}`);
  socket.on('error', () => {});
  socket.end(`${lines.join('\r\n')}\r\n\r\n${body}`);
});
server.on('error', (error) => fail(error.message));
server.listen(Number(portText), '127.0.0.1', () => {
  process.stdout.write(`Serving ${rootDir} on http://127.0.0.1:${server.address().port}/\n`);
});
for (const signal of ['SIGINT', 'SIGTERM'])
  process.on(signal, () => process.exit(0));
