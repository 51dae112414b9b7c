// Preloaded into tools/serve_web.js by serve_web_test.js (node -r): makes
// file-system calls fail for chosen file names, as a file renamed or removed
// while it is served makes them fail, without depending on a race.
// FS_FAULTS holds entries CALL:NAME:CODE, comma-separated: CALL (statSync,
// readFile) throws or reports the error CODE for any path ending in NAME.
'use strict';
const fs = require('fs');

const faults = (process.env.FS_FAULTS || '').split(',').filter(Boolean).map((entry) => {
  const [call, name, code] = entry.split(':');
  return {call, name, code};
});

function faultFor(call, file) {
  const fault = faults.find((f) => f.call === call && String(file).endsWith(f.name));
  if (!fault)
    return null;
  const error = new Error(`${fault.code}: injected failure, ${call} '${file}'`);
  error.code = fault.code;
  return error;
}

const statSync = fs.statSync;
fs.statSync = function (file, ...rest) {
  const error = faultFor('statSync', file);
  if (error)
    throw error;
  return statSync.call(this, file, ...rest);
};

const readFile = fs.readFile;
fs.readFile = function (file, ...rest) {
  const error = faultFor('readFile', file);
  if (error) {
    const callback = rest[rest.length - 1];
    process.nextTick(() => callback(error));
    return;
  }
  return readFile.call(this, file, ...rest);
};
