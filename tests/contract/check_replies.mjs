// Validates every reply the end-to-end tests recorded (tests/support/http_client.cpp) against
// the API document: the status must be documented for the route, the documented reply headers
// present, and the body must match the documented schema of its content type.
//
//   node check_replies.mjs DOCUMENT.json REPLY_DIR
//
// Prints one line per distinct mismatch (method, route template, status, the first differing
// key) and exits 1 when there is any.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(process.env.KORVEL_API_TOOLS_DIR + '/package.json');
const Ajv2020 = require('ajv/dist/2020').default;
const addFormats = require('ajv-formats').default;

const [documentFile, replyDir] = process.argv.slice(2);
const doc = JSON.parse(fs.readFileSync(documentFile, 'utf8'));

const ajv = new Ajv2020({ strict: false, allErrors: false, validateFormats: true });
addFormats(ajv);
ajv.addFormat('binary', true);
ajv.addSchema(doc, 'doc');

const escape = (s) => s.replace(/~/g, '~0').replace(/\//g, '~1');
const compiled = new Map();
function validatorAt(pointer) {
  if (!compiled.has(pointer)) compiled.set(pointer, ajv.compile({ $ref: 'doc#' + pointer }));
  return compiled.get(pointer);
}

// The document's paths as segment lists; a fixed segment wins over a parameter.
const routes = Object.keys(doc.paths).map((p) => ({ template: p, segments: p.split('/') }));
function findRoute(urlPath) {
  const segments = urlPath.split('/');
  let best = null;
  for (const r of routes) {
    if (r.segments.length !== segments.length) continue;
    let score = '';
    let ok = true;
    for (let i = 0; i < segments.length && ok; i++) {
      const t = r.segments[i];
      if (t.startsWith('{')) score += '0';
      else if (t === segments[i]) score += '1';
      else ok = false;
    }
    if (ok && (best === null || score > best.score)) best = { route: r, score };
  }
  return best && best.route.template;
}

function resolve(response) {
  if (response && response.$ref) {
    const name = response.$ref.split('/').pop();
    return { response: doc.components.responses[name], pointer: '/components/responses/' + escape(name) };
  }
  return { response, pointer: null };
}

// The replies to a request that no route takes: the router's, and the transport's refusals,
// which come before routing.
const unmatched = {
  404: 'NotFound',
  301: 'Redirect',
  307: 'Redirect',
  400: 'Malformed',
  431: 'HeaderTooLarge',
  505: 'VersionNotSupported',
};

const mismatches = new Map();
let checked = 0;
let skipped = 0;
function mismatch(where, status, key) {
  const line = `${where} ${status}: ${key}`;
  mismatches.set(line, (mismatches.get(line) || 0) + 1);
}

function checkAgainst(response, pointer, reply, where) {
  if (!response) return mismatch(where, reply.status, 'status not documented');
  for (const [name, header] of Object.entries(response.headers || {})) {
    const h = header.$ref ? doc.components.headers[header.$ref.split('/').pop()] : header;
    const value = reply.headers[name.toLowerCase()];
    if (value === undefined) {
      if (h.required) mismatch(where, reply.status, `header ${name} missing`);
      continue;
    }
    const v = ajv.compile(h.schema);
    if (!v(value)) mismatch(where, reply.status, `header ${name}: ${v.errors[0].message}`);
  }
  for (const name of ['idempotent-replayed', 'location']) {
    const documented = Object.keys(response.headers || {}).some((k) => k.toLowerCase() === name);
    if (reply.headers[name] !== undefined && !documented) {
      mismatch(where, reply.status, `header ${name} not documented`);
    }
  }
  const content = response.content;
  if (!content) {
    if (reply.body !== '') mismatch(where, reply.status, 'a body where none is documented');
    return;
  }
  const type = (reply.headers['content-type'] || '').split(';')[0].trim();
  const media = Object.keys(content).find((m) => m === type);
  if (!media) return mismatch(where, reply.status, `content type "${type}" not documented`);
  let body = reply.body;
  if (media === 'application/json') {
    try {
      body = JSON.parse(reply.body);
    } catch {
      return mismatch(where, reply.status, 'body is not JSON');
    }
  }
  const validate = validatorAt(pointer + '/content/' + escape(media) + '/schema');
  if (!validate(body)) {
    const e = validate.errors[0];
    const extra = e.params && (e.params.additionalProperty || e.params.missingProperty);
    const key = (e.instancePath || '/') + (extra ? '/' + extra : '');
    mismatch(where, reply.status, `first differing key ${key} (${e.message})`);
  }
}

const files = fs.existsSync(replyDir) ? fs.readdirSync(replyDir).filter((f) => f.endsWith('.jsonl')) : [];
for (const file of files) {
  for (const text of fs.readFileSync(path.join(replyDir, file), 'utf8').split('\n')) {
    if (!text) continue;
    const reply = JSON.parse(text);
    const method = reply.method.toLowerCase();
    let urlPath = reply.path.split('?')[0];
    try {
      urlPath = decodeURI(urlPath);
    } catch {
      // A path the tests sent malformed on purpose: matched as it was sent.
    }
    // Browser preflights are answered by the CORS layer, not by an operation.
    if (method === 'options') {
      skipped++;
      continue;
    }
    checked++;
    const template = findRoute(urlPath);
    const operation = template && doc.paths[template][method];
    // A route that the replying server's configuration leaves out (GET /metrics when metrics
    // are off) is answered as a request no route takes.
    const unserved = operation && reply.status === 404 && !operation.responses['404'];
    if (!operation || unserved) {
      const name = unmatched[reply.status];
      const where = `${reply.method} ${unserved ? template : urlPath} (no route)`;
      if (!name) mismatch(where, reply.status, 'status not documented');
      else checkAgainst(doc.components.responses[name], '/components/responses/' + name, reply, where);
      continue;
    }
    const where = `${reply.method} ${template}`;
    const { response, pointer } = resolve(operation.responses[String(reply.status)]);
    const at = pointer || `/paths/${escape(template)}/${method}/responses/${reply.status}`;
    checkAgainst(response, at, reply, where);
  }
}

for (const [line, count] of [...mismatches.entries()].sort()) {
  console.log(`MISMATCH ${line}${count > 1 ? ` (${count} replies)` : ''}`);
}
console.log(`${checked} replies checked, ${skipped} preflights skipped, ${mismatches.size} distinct mismatches`);
process.exit(mismatches.size === 0 ? 0 : 1);
