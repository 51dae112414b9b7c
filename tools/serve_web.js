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
// sends, or a request line in absolute form naming another site, is
// answered 421; a request with more than one Host header gets 400. Files
// are streamed from disk, never held whole in memory, so that parallel
// downloads of a large file cost the server little. Nothing is cached. A
// file-system call that fails (a file renamed or removed while it is being
// served, say) answers that one request, 404 or 500, or, once its headers
// are sent, ends its connection, and the server goes on. It is a local
// server for one user's browser, not a web server for a network.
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

// The real path of the file that a request's path names, or null when it
// names none inside the directory (after decoding, '..' and symbolic links
// included). Whether it is a regular file is for the caller to see, on the
// file it opens.
function fileFor(pathname) {
  let name;
  try {
    name = decodeURIComponent(pathname);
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
  // With the separator: a folder beside this one whose name begins with
  // this one's ('served-private' beside 'served') is outside it.
  if (file !== rootDir && !file.startsWith(rootDir.endsWith(path.sep) ? rootDir : rootDir + path.sep))
    return null;
  return file;
}

// The names by which a browser on this machine asks for this server.
function ownHost(host) {
  const port = server.address().port;
  return typeof host === 'string' &&
         [`127.0.0.1:${port}`, `localhost:${port}`].includes(host.toLowerCase());
}

// The path that a request line names, when it names this server: its
// target in origin form ('/index.html'), or in absolute form
// ('http://127.0.0.1:PORT/index.html'), whose authority must name this
// server as its Host header must. Null for another server's name (or one
// with a user name before it), undefined for a target of any other form
// ('*', 'example.org:443').
function pathFor(target) {
  if (target.startsWith('/'))
    return new URL(target, 'http://host').pathname;
  let url;
  try {
    url = new URL(target);
  } catch (error) {
    return undefined;
  }
  if (url.protocol !== 'http:' || url.username || url.password)
    return null;
  return ownHost(url.host) ? url.pathname : null;
}

function hostCount(request) {
  let count = 0;
  for (let i = 0; i < request.rawHeaders.length; i += 2)
    count += request.rawHeaders[i].toLowerCase() === 'host' ? 1 : 0;
  return count;
}

function serve(request, response) {
  const head = request.method === 'HEAD';
  // HTTP/1.1 asks 400 for more than one Host header. node keeps the first
  // and drops the others, so the name check below would see one alone.
  if (hostCount(request) > 1) {
    answer(response, 400, 'text/plain', Buffer.from('More than one Host header\n'), head);
    return;
  }
  const pathname = pathFor(request.url);
  if (!ownHost(request.headers.host) || pathname === null) {
    answer(response, 421, 'text/plain', Buffer.from('Not this server: ask for 127.0.0.1 or localhost\n'), head);
    return;
  }
  if (request.method !== 'GET' && !head) {
    answer(response, 405, 'text/plain', Buffer.from('Only GET and HEAD\n'), false, {Allow: Allowed});
    return;
  }
  if (pathname === undefined) {
    answer(response, 400, 'text/plain', Buffer.from('Not a path\n'), head);
    return;
  }
  const file = fileFor(pathname);
  if (!file) {
    answer(response, 404, 'text/plain', Buffer.from('Not found\n'), head);
    return;
  }
  // Non-blocking, so that a FIFO put in the folder cannot hold the open; its
  // stat then shows it is no regular file. For a regular file the flag
  // changes nothing.
  fs.open(file, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK, (error, fd) => {
    if (error) {
      answerFailure(response, error, head);
      return;
    }
    fs.fstat(fd, (error, stats) => {
      if (error || !stats.isFile()) {
        fs.close(fd, () => {});
        if (error)
          answerFailure(response, error, head);
        else
          answer(response, 404, 'text/plain', Buffer.from('Not found\n'), head);
        return;
      }
      const fileHeaders = headers(typeOf(file), stats.size);
      if (head || stats.size === 0) {
        fs.close(fd, () => {});
        response.writeHead(200, fileHeaders).end();
        return;
      }
      // The stream reads a chunk at a time, as fast as the client takes
      // them, and no further than the size announced. The headers go with
      // the first chunk: a read that fails before it answers 500; one that
      // fails after it, or a file cut short meanwhile, ends the connection,
      // so that the client sees a short body, never a wrong one.
      for (const [name, value] of Object.entries(fileHeaders))
        response.setHeader(name, value);
      const stream = fs.createReadStream(null, {fd, end: stats.size - 1});
      stream.on('error', (readError) => {
        if (response.headersSent)
          response.destroy();
        else
          answerFailure(response, readError, false);
      });
      stream.on('end', () => {
        if (stream.bytesRead < stats.size)
          response.destroy();
      });
      response.on('close', () => stream.destroy());
      stream.pipe(response);
    });
  });
}

function typeOf(file) {
  return Types[path.extname(file)] || 'application/octet-stream';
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
server.on('error', (error) => {
  if (error.code === 'EADDRINUSE')
    fail(`port ${portText} on 127.0.0.1 is taken by another program; choose another port (0 picks a free one)`);
  fail(error.message);
});
server.listen(Number(portText), '127.0.0.1', () => {
  process.stdout.write(`Serving ${rootDir} on http://127.0.0.1:${server.address().port}/\n`);
});
for (const signal of ['SIGINT', 'SIGTERM'])
  process.on(signal, () => process.exit(0));
