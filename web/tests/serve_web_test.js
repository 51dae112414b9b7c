// tools/serve_web.js against what a hostile client or a changing folder does
// to it: a file whose stat or read fails after the server has found it (as
// one renamed while it is served), methods it does not serve, CONNECT. Each
// request must get an answer, and the server must answer the next one.
// File-system failures are injected (fs_faults.js), not raced.
//
// node serve_web_test.js
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');

const ServeWeb = path.resolve(__dirname, '../../tools/serve_web.js');
const Faults = ['statSync:gone.html:ENOENT', 'statSync:locked.html:EACCES', 'readFile:vanishing.html:ENOENT',
                'readFile:broken.html:EIO'];

let folder;
let server;
let port;

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-web-test-'));
  for (const name of ['index.html', 'gone.html', 'locked.html', 'vanishing.html', 'broken.html'])
    fs.writeFileSync(path.join(folder, name), `<p>${name}</p>\n`);
  server = childProcess.spawn(process.execPath, ['-r', path.join(__dirname, 'fs_faults.js'), ServeWeb, folder, '0'],
                              {stdio: ['ignore', 'pipe', 'inherit'], env: {...process.env, FS_FAULTS: Faults.join(',')}});
  port = await new Promise((resolve, reject) => {
    let output = '';
    server.on('exit', (code) => reject(new Error(`serve_web.js ended with ${code}`)));
    server.stdout.on('data', (data) => {
      output += data;
      const found = /127\.0\.0\.1:(\d+)/.exec(output);
      if (found)
        resolve(Number(found[1]));
    });
  });
});

after(() => {
  if (server)
    server.kill('SIGTERM');
  if (folder)
    fs.rmSync(folder, {recursive: true, force: true});
});

function request(method, name) {
  return new Promise((resolve, reject) => {
    const req = http.request({host: '127.0.0.1', port, method, path: `/${name}`}, (response) => {
      let body = '';
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers, body}));
    });
    req.on('error', reject);
    req.end();
  });
}

async function stillServing() {
  const index = await request('GET', 'index.html');
  assert.equal(index.status, 200, 'the server goes on');
  assert.equal(index.body, '<p>index.html</p>\n');
}

test('a file-system call that fails answers its request, and the server goes on', async () => {
  const cases = [
    {name: 'a file gone between its path and its stat', file: 'gone.html', status: 404},
    {name: 'a stat that fails otherwise', file: 'locked.html', status: 500},
    {name: 'a file gone before it is read', file: 'vanishing.html', status: 404},
    {name: 'a read that fails otherwise', file: 'broken.html', status: 500},
  ];
  for (const c of cases) {
    for (const method of ['GET', 'HEAD']) {
      const answer = await request(method, c.file);
      assert.equal(answer.status, c.status, `${c.name} (${method})`);
      assert.equal(answer.headers['cross-origin-embedder-policy'], 'require-corp', `${c.name} (${method})`);
      await stillServing();
    }
  }
});

test('a method other than GET and HEAD gets 405 with the methods allowed', async () => {
  for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS', 'PATCH']) {
    const answer = await request(method, 'index.html');
    assert.equal(answer.status, 405, method);
    assert.equal(answer.headers.allow, 'GET, HEAD', method);
  }
  await stillServing();
});

test('CONNECT gets an answer, not a closed connection', async () => {
  const reply = await new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.write('CONNECT example.org:443 HTTP/1.1\r\nHost: example.org:443\r\n\r\n');
    });
    let text = '';
    socket.on('data', (data) => { text += data; });
    socket.on('end', () => resolve(text));
    socket.on('error', reject);
  });
  const [statusLine] = reply.split('\r\n');
  assert.equal(statusLine, 'HTTP/1.1 405 Method Not Allowed');
  assert.match(reply, /\r\nAllow: GET, HEAD\r\n/);
  await stillServing();
});
