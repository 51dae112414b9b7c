// tools/serve_web.js against what a hostile client or a changing folder does
// to it: a file whose stat or read fails after the server has found it (as
// one renamed while it is served), methods it does not serve, CONNECT, a
// request for another site's name (DNS rebinding), symbolic links that lead
// out of the folder. Each request must get an answer, and the server must
// answer the next one. File-system failures are injected (fs_faults.js), not
// raced.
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

let outside;
let folder;
let server;
let port;

before(async () => {
  // The served folder inside one that holds what must not be served.
  outside = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-web-test-'));
  folder = path.join(outside, 'served');
  fs.mkdirSync(folder);
  for (const name of ['index.html', 'gone.html', 'locked.html', 'vanishing.html', 'broken.html'])
    fs.writeFileSync(path.join(folder, name), `<p>${name}</p>\n`);
  fs.writeFileSync(path.join(outside, 'secret.txt'), 'not to be served\n');
  fs.mkdirSync(path.join(outside, 'private'));
  fs.writeFileSync(path.join(outside, 'private', 'key.txt'), 'not to be served\n');
  fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(folder, 'secret.txt'));
  fs.symlinkSync('../private', path.join(folder, 'private'));
  fs.symlinkSync('index.html', path.join(folder, 'start.html'));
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
  if (outside)
    fs.rmSync(outside, {recursive: true, force: true});
});

// A request to this server's address, naming it by the Host given (its
// address unless given; null for no Host header at all).
function request(method, name, host = `127.0.0.1:${port}`) {
  return new Promise((resolve, reject) => {
    const headers = host === null ? {} : {Host: host};
    const req = http.request({host: '127.0.0.1', port, method, path: `/${name}`, headers, setHost: false},
                             (response) => {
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

test('a request by another name than the server\'s own gets 421', async () => {
  const cases = [
    {host: `127.0.0.1:${port}`, status: 200},
    {host: `localhost:${port}`, status: 200},
    {host: `LocalHost:${port}`, status: 200},
    // A name that resolves here, as a rebinding attacker's does.
    {host: `attacker.example:${port}`, status: 421},
    {host: `localhost.attacker.example:${port}`, status: 421},
    {host: '127.0.0.1', status: 421},
    {host: 'localhost', status: 421},
    {host: `127.0.0.1:${port + 1}`, status: 421},
    {host: `[::1]:${port}`, status: 421},
    {host: `127.0.0.1:${port}.attacker.example`, status: 421},
    {host: '', status: 421},
    // HTTP/1.1 requires the header: node's server answers 400 itself.
    {host: null, status: 400},
  ];
  for (const c of cases) {
    for (const method of ['GET', 'HEAD']) {
      const answer = await request(method, 'index.html', c.host);
      assert.equal(answer.status, c.status, `Host ${JSON.stringify(c.host)} (${method})`);
      if (c.status !== 200)
        assert.ok(!answer.body.includes('<p>'), `Host ${JSON.stringify(c.host)} (${method}): no file`);
    }
  }
  await stillServing();
});

test('a symbolic link out of the folder is not followed; one inside it is', async () => {
  const cases = [
    {name: 'secret.txt', status: 404},
    {name: 'private/key.txt', status: 404},
    {name: 'private/', status: 404},
    {name: '..%2Fsecret.txt', status: 404},
    {name: 'start.html', status: 200, body: '<p>index.html</p>\n'},
  ];
  for (const c of cases) {
    const answer = await request('GET', c.name);
    assert.equal(answer.status, c.status, c.name);
    assert.ok(!answer.body.includes('not to be served'), `${c.name}: the file outside`);
    if (c.body)
      assert.equal(answer.body, c.body, c.name);
  }
  await stillServing();
});
