// Browser test of the real site: headless Chromium on SwiftShader loads the
// built site over HTTP (gzip, as a host serves it) and checks, as a visitor
// would meet them:
//   - the page loads with no console error or warning; the launcher shows its
//     title, the sizes, the fullscreen box, "Demo" and "Die", and the data's
//     progress;
//   - "Demo" starts the demo; frames drawn at fixed clock times match the
//     native capture tool's frames at the same size (PSNR and the mean
//     absolute difference of each row, bounds below);
//   - over a minute of play, with a stalled main thread and a hidden tab in
//     it, the audio clock advances with the wall clock, every picture is the
//     heard audio time (within a frame), and the sound played at each moment
//     is the track at the pictures' time (cross-correlated with the track);
//   - Escape ends the demo and brings the launcher back; Enter on a focused
//     "Die" leaves, Escape there brings the launcher back with "Demo" focused;
//   - default settings on SwiftShader draw with no samples, and the colony
//     through its field path, whose frames match the per-pixel walk's;
//   - "fit the window" at device pixel ratio 2 (and a size equal to the
//     canvas) shows the picture at the device's pixels with 4 samples, and
//     follows a resize; a lost WebGL context comes back with the picture and
//     the music in step;
//   - failures are said on the page: no WebGL 2 (before any download), a data
//     package answering 404 (and "Try again" then loads it), the page opened
//     from disk.
//
//   node tests/web/site_test.mjs SITE_DIR --native NATIVE_BUILD [--out DIR]
//        [--chromium PATH] [--bench N] [--play SECONDS]
//
// NATIVE_BUILD holds vesperlume-capture and data/ (needs an X display with
// GLX: run inside scripts/harness.sh). --out keeps both sets of frames, the
// measured figures (site-run.json) and a screenshot. --bench N also times N
// frames per timeline row (the capture tool's --bench sampling) and prints
// them beside the native tool's. Exit status 0 when every check holds; each
// failed check is one line on stderr.
import { execFileSync } from 'node:child_process';
import { createReadStream, existsSync, mkdirSync, readFileSync, renameSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { deflateSync, gzipSync, inflateSync } from 'node:zlib';

const require = createRequire(new URL('../../web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

const FRAME = 1 / 60; // one frame at 60 Hz: the bound for music against pictures
const SIZE = [640, 480];
// Clock times across the four acts, clear of the scenes that keep state from
// earlier frames (the rat's head pose after 13.761 s is only met before the
// close-up has been drawn, the phage crowd's camera 79-89 s, the cell colony
// 219.6-274.7 s). Both programs draw them in this order from a fresh start.
const TIMES = [3.5, 10.0, 70.2, 100.0, 115.0, 130.0, 145.0, 180.0, 212.0, 290.0, 320.0];
// Frame agreement, set from the measured distribution of SwiftShader against
// llvmpipe at 640x480 over these eleven frames (README.md, "In a browser"):
// PSNR 27.7 to 52.2 dB, the worst row's mean absolute difference 0.5 to 16.3
// (thin phage tails and letter edges rasterized a pixel apart), the whole
// frame's 0.05 to 0.84, all on 0..255. Bounds with a margin of about half again.
const MIN_PSNR = 24;
const MAX_ROW_MAD = 24;
const MAX_FRAME_MAD = 2;
// Headless Chromium's audio thread renders late when the machine is starved
// (two CPU hogs beside the test on two cores): the context's clock then runs
// behind the wall clock, 0.78x to 0.96x over the minute, 0.92x across the
// hidden tab, and its output timestamp falls back by up to 103 ms when the
// thread catches up. The pictures follow that clock, as a visitor hears it;
// these bounds take the measured figures with a margin.
const MIN_AUDIO_RATE = 0.6;
const MAX_HOLD = 0.25;
const HOLD_WALL = 1.0;
const STALL_MS = 300;
const HIDDEN_MS = 2500;

const args = process.argv.slice(2);
let site = null;
let native = null;
let outDir = null;
let chromium = '/usr/bin/chromium';
let benchFrames = 0;
let playSeconds = 60;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--native') native = resolve(args[++i]);
  else if (args[i] === '--out') outDir = resolve(args[++i]);
  else if (args[i] === '--chromium') chromium = args[++i];
  else if (args[i] === '--bench') benchFrames = Number(args[++i]);
  else if (args[i] === '--play') playSeconds = Number(args[++i]);
  else site = resolve(args[i]);
}
if (!site || !native) {
  console.error('usage: node tests/web/site_test.mjs SITE_DIR --native NATIVE_BUILD [--out DIR] [--bench N] [--play S]');
  process.exit(2);
}
outDir = outDir || join(tmpdir(), `vl-site-test-${process.pid}`);
mkdirSync(outDir, { recursive: true });

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ms = (s) => `${(s * 1000).toFixed(1)} ms`;
const report = {};
const consoleLines = [];

// --- PNG, enough for the capture tool's frames and ours -------------------------------

const CRC = new Int32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  return c;
});
function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) c = CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  return ~c >>> 0;
}

function encodePng(width, height, rgb) {
  const raw = Buffer.alloc(height * (1 + width * 3));
  for (let y = 0; y < height; ++y) rgb.copy(raw, y * (1 + width * 3) + 1, y * width * 3, (y + 1) * width * 3);
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'ascii');
    data.copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
                        chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// 8-bit RGB or RGBA, not interlaced: the capture tool's output. Returns RGB.
function decodePng(bytes) {
  let pos = 8;
  let width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < bytes.length) {
    const len = bytes.readUInt32BE(pos);
    const type = bytes.toString('ascii', pos + 4, pos + 8);
    const data = bytes.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0 || (data[9] !== 2 && data[9] !== 6))
        throw new Error('unsupported PNG (8-bit RGB or RGBA only)');
      channels = data[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const cur = Buffer.alloc(stride), prev = Buffer.alloc(stride);
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? cur[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      cur[i] = (line[i] + p) & 0xff;
    }
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 3; ++k) rgb[(y * width + x) * 3 + k] = cur[x * channels + k];
    cur.copy(prev);
  }
  return { width, height, rgb };
}

// PSNR over the whole frame and the mean absolute difference of each row.
function compare(a, b) {
  const rows = [];
  let sq = 0;
  for (let y = 0; y < a.height; ++y) {
    let sum = 0;
    for (let i = y * a.width * 3; i < (y + 1) * a.width * 3; ++i) {
      const d = a.rgb[i] - b.rgb[i];
      sum += Math.abs(d);
      sq += d * d;
    }
    rows.push(sum / (a.width * 3));
  }
  const mse = sq / (a.width * a.height * 3);
  return { psnr: mse === 0 ? Infinity : 10 * Math.log10((255 * 255) / mse), rows };
}

// --- the native side --------------------------------------------------------------------

function nativeFrames() {
  const dir = join(outDir, 'native');
  mkdirSync(dir, { recursive: true });
  if (!process.env.DISPLAY) throw new Error('no DISPLAY for vesperlume-capture: run inside scripts/harness.sh');
  execFileSync(join(native, 'vesperlume-capture'),
               ['--size', SIZE.join('x'), '--at', TIMES.join(','), '--out', dir],
               { cwd: native, stdio: ['ignore', 'ignore', 'inherit'], env: { ...process.env, LIBGL_ALWAYS_SOFTWARE: '1' } });
  return TIMES.map((t) => decodePng(readFileSync(join(dir, `t${t.toFixed(3).padStart(8, '0')}.png`))));
}

function nativeBench(frames) {
  const out = execFileSync(join(native, 'vesperlume-capture'),
                           ['--bench', '--frames', String(frames), '--size', SIZE.join('x')],
                           { cwd: native, encoding: 'utf8', env: { ...process.env, LIBGL_ALWAYS_SOFTWARE: '1' } });
  const rows = {};
  for (const line of out.split('\n')) {
    const m = /^(\d+)\s+(\S+)\s+([\d.]+)/.exec(line);
    if (m) rows[m[2]] = Number(m[3]);
  }
  return rows;
}

// The timeline's rows, read from the demo's own table, with the closing
// scene's first ten seconds as the capture tool's benchmark takes them.
function timelineRows() {
  const text = readFileSync(new URL('../../src/demo/quillox_timeline.h', import.meta.url), 'utf8');
  const rows = [...text.matchAll(/X\((\w+), ([\d.]+), ([\d.]+), k\w+Clock\)/g)]
    .map((m) => ({ scene: m[1], start: Number(m[2]), end: Number(m[3]) }));
  const last = rows[rows.length - 1].end;
  rows.push({ scene: 'ende', start: last, end: last + 10 });
  return rows;
}

// --- a static server on a free port ---------------------------------------------------

const MIME = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.ogg': 'audio/ogg', '.gz': 'application/gzip',
};
const GZIP = new Set(['.html', '.js', '.wasm', '.data']);

// The site, gzipped where the browser asks, as a web host serves it; and
// the track alone under /native/, for the test's own decoding. Paths in
// server.missing answer 404.
function serve(root, track) {
  const gzipped = new Map();
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (server.missing.has(path)) {
      res.writeHead(404).end();
      return;
    }
    if (server.cut.has(path)) {
      // Half the file under its whole length, then the connection drops.
      const body = readFileSync(join(root, path));
      res.writeHead(200, { 'Content-Type': 'application/gzip', 'Content-Length': body.length });
      res.write(body.subarray(0, body.length >> 1), () => res.destroy());
      return;
    }
    const file = path === '/native/anotherworld.ogg' ? track
      : join(root, path.endsWith('/') ? path + 'index.html' : path);
    let st = null;
    try { st = file === track || file.startsWith(root) ? statSync(file) : null; } catch { st = null; }
    if (!st || !st.isFile()) {
      res.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': MIME[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
    if (GZIP.has(extname(file)) && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      if (!gzipped.has(file)) gzipped.set(file, gzipSync(readFileSync(file), { level: 9 }));
      const body = gzipped.get(file);
      res.writeHead(200, { ...headers, 'Content-Encoding': 'gzip', 'Content-Length': body.length });
      res.end(body);
      return;
    }
    res.writeHead(200, { ...headers, 'Content-Length': st.size });
    createReadStream(file).pipe(res);
  });
  server.missing = new Set();
  server.cut = new Set();
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(server)));
}

// --- what the page runs before the site's own scripts ---------------------------------

// An AudioWorklet behind the demo's output that sends, every TAP_EVERY
// seconds of the audio thread's clock, TAP_FRAMES frames of what it played
// (left channel) with the context frame they were played at.
const TAP = `
const TAP_FRAMES = 4096, TAP_EVERY = 1.0;
class Tap extends AudioWorkletProcessor {
  constructor() { super(); this.buf = null; this.next = 0; }
  process(inputs, outputs) {
    const x = inputs[0] && inputs[0][0];
    if (outputs[0] && outputs[0][0] && x) outputs[0][0].set(x);
    if (outputs[0] && outputs[0][1] && inputs[0] && inputs[0][1]) outputs[0][1].set(inputs[0][1]);
    if (!x) return true;
    if (!this.buf && currentFrame >= this.next) { this.buf = new Float32Array(TAP_FRAMES); this.at = currentFrame; this.n = 0; }
    if (this.buf) {
      const k = Math.min(x.length, TAP_FRAMES - this.n);
      this.buf.set(x.subarray(0, k), this.n);
      this.n += k;
      if (this.n === TAP_FRAMES) {
        this.port.postMessage({ frame: this.at, samples: this.buf }, [this.buf.buffer]);
        this.buf = null;
        this.next = currentFrame + TAP_EVERY * sampleRate;
      }
    }
    return true;
  }
}
registerProcessor('vl-tap', Tap);
`;

function pageHooks(tapSource) {
  window.vlTaps = [];
  window.vlVisibility = [];
  document.addEventListener('visibilitychange', () => {
    window.vlVisibility.push({ state: document.visibilityState, perf: performance.now() });
  });
  window.VesperlumeHooks = {
    frameLog: [],
    onAudioOpen(ctx, out) {
      window.vlCtx = ctx;
      // The tap sits between the output and the speakers from the start;
      // until its module has loaded the output goes straight through.
      const url = URL.createObjectURL(new Blob([tapSource], { type: 'text/javascript' }));
      ctx.audioWorklet.addModule(url).then(() => {
        const tap = new AudioWorkletNode(ctx, 'vl-tap', { outputChannelCount: [2] });
        tap.port.onmessage = (e) => window.vlTaps.push(e.data);
        out.disconnect();
        out.connect(tap);
        tap.connect(ctx.destination);
        window.vlTapReady = true;
      });
    },
  };
}

// --- the run ------------------------------------------------------------------------------

async function main() {
  const reference = nativeFrames();
  const server = await serve(site, join(native, 'data', 'anotherworld.ogg'));
  const base = `http://127.0.0.1:${server.address().port}/index.html`;
  const t0 = Date.now();
  const browser = await launch();
  try {
    await run(browser, base, reference);
    await pictureAtEverySize(browser, base);
    await failuresOnThePage(browser, server, base);
  } finally {
    await browser.close();
  }
  // Without WebGL: a browser of its own.
  const bare = await launch(['--disable-webgl', '--disable-webgl2']);
  try {
    await noWebGL(bare, base);
  } finally {
    await bare.close();
    server.close();
  }
  report.chromiumSeconds = (Date.now() - t0) / 1000;
  // What the page said and each frame's clocks, for a failure's post-mortem.
  writeFileSync(join(outDir, 'console.txt'), consoleLines.join('\n') + '\n');
  const tmp = join(outDir, 'site-run.json.tmp');
  writeFileSync(tmp, JSON.stringify(report, null, 1));
  renameSync(tmp, join(outDir, 'site-run.json'));
}

function launch(extra = []) {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    // Puppeteer's defaults keep hidden pages running at full speed and mute
    // the sound; this test wants a browser as a visitor has it.
    ignoreDefaultArgs: ['--disable-background-timer-throttling', '--disable-backgrounding-occluded-windows',
                        '--disable-renderer-backgrounding', '--mute-audio'],
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--disable-quic', '--autoplay-policy=user-gesture-required', '--window-size=900,700',
           ...extra],
  });
}

async function run(browser, url, reference) {
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 700 });
  page.on('console', (msg) => {
    if (process.env.VL_TEST_VERBOSE) console.log('page:', msg.text());
    consoleLines.push(`${msg.type()}: ${msg.text()}`);
    if (msg.type() === 'error' || msg.type() === 'warn' || msg.type() === 'warning')
      failures.push(`console ${msg.type()}: ${msg.text()}`);
  });
  page.on('pageerror', (e) => failures.push(`page error: ${e.message}`));
  // Chromium now and then reports a download the page read to its last byte
  // as aborted (net::ERR_ABORTED, seen about once in fifteen runs, the demo
  // unharmed): such a file is judged by what the page counted at the end.
  const opened = Date.now();
  const aborted = [];
  page.on('requestfailed', (r) => {
    const what = `request failed: ${r.url()} (${r.failure()?.errorText}, ${((Date.now() - opened) / 1000).toFixed(1)} s in)`;
    if (r.failure()?.errorText === 'net::ERR_ABORTED' && /\.gz$/.test(r.url())) aborted.push({ url: r.url(), what });
    else failures.push(what);
  });
  page.on('response', (r) => { if (r.status() >= 400) failures.push(`HTTP ${r.status()}: ${r.url()}`); });
  await page.evaluateOnNewDocument(pageHooks, TAP);

  // The launcher, before and after the data has arrived.
  const navigated = Date.now();
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  const launcher = await page.evaluate(() => ({
    title: document.title,
    heading: document.querySelector('h1').textContent,
    sizes: [...document.querySelectorAll('#size option')].map((o) => o.textContent),
    chosen: document.getElementById('size').value,
    fullscreen: document.getElementById('fullscreen').checked,
    buttons: [...document.querySelectorAll('#launcher button:not([hidden])')].map((b) => b.textContent),
    viewport: document.querySelector('meta[name=viewport]').content,
  }));
  check(launcher.title === 'Vesperlume' && launcher.heading === 'Vesperlume', `title ${launcher.title}`);
  check(JSON.stringify(launcher.sizes) ===
        JSON.stringify(['fit the window', '640x480', '800x600', '1024x768', '1280x1024']) && launcher.chosen === '1024x768',
        `sizes ${launcher.sizes} (${launcher.chosen} chosen)`);
  check(launcher.fullscreen, 'the fullscreen box is not checked at first');
  check(JSON.stringify(launcher.buttons) === '["Demo","Die"]', `buttons ${launcher.buttons}`);
  check(/width=device-width/.test(launcher.viewport), `viewport ${launcher.viewport}`);
  await page.waitForFunction(() => !document.getElementById('demo').disabled, { timeout: 60000 });
  const readyMs = Date.now() - navigated;
  check(await page.evaluate(() => document.getElementById('progress').value === 1), 'progress bar not full when ready');
  report.defaultSamples = await page.evaluate(() => samples);
  check(report.defaultSamples === 0, `default samples on SwiftShader: ${report.defaultSamples}`);

  // Enter on a focused "Die" leaves; Escape there brings the launcher back with "Demo" focused.
  await page.focus('#die');
  await page.keyboard.press('Enter');
  const left = await page.evaluate(() => ({
    left: document.body.classList.contains('left'), running: Module._vl_web_running(),
    focus: document.activeElement.id }));
  check(left.left && left.running === 0, `Enter on "Die": ${JSON.stringify(left)}`);
  await page.keyboard.press('Escape');
  const back = await page.evaluate(() => ({
    left: document.body.classList.contains('left'),
    launcher: getComputedStyle(document.getElementById('launcher')).display !== 'none',
    focus: document.activeElement.id }));
  check(!back.left && back.launcher && back.focus === 'demo', `Escape on the "left" page: ${JSON.stringify(back)}`);

  // 640x480, no fullscreen: the frames are compared at the capture tool's size.
  await page.select('#size', SIZE.join('x'));
  await page.click('#fullscreen');
  const clicked = Date.now();
  // A real click: the user gesture that lets the sound start.
  await page.click('#demo');
  await page.waitForFunction(() => Module.frameLog.length > 0, { timeout: 20000 });
  const firstFrameMs = Date.now() - clicked;
  report.firstFrame = { pageReadyMs: readyMs, clickToFirstFrameMs: firstFrameMs, navigationToFirstFrameMs: readyMs + firstFrameMs };
  check(await page.evaluate(() => document.body.classList.contains('playing') && Module._vl_web_running() === 1),
        'the demo is not running after "Demo"');

  // The music takes its bearings over its first seconds: the frames are
  // drawn after them, while the kitchen still plays its first two shots.
  await page.waitForFunction(() => Module._vl_web_clock() > 6, { timeout: 30000 });
  await compareFrames(page, reference);
  await colonyPaths(page);
  await page.screenshot({ path: join(outDir, 'playing.png') });
  await playAndListen(browser, page);
  await suspendAndResume(page);
  if (benchFrames > 0) await bench(page, browser, url);

  // Escape ends the demo and the launcher comes back.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.body.classList.contains('playing'), { timeout: 5000 }).catch(() => {});
  const after = await page.evaluate(() => ({
    playing: document.body.classList.contains('playing'),
    running: Module._vl_web_running(),
    launcher: getComputedStyle(document.getElementById('launcher')).display !== 'none',
    status: document.getElementById('status').textContent,
  }));
  check(!after.playing && after.running === 0 && after.launcher && /left/.test(after.status),
        `after Escape: ${JSON.stringify(after)}`);
  for (const a of aborted) {
    const name = new URL(a.url).pathname.slice(1).replace(/\.gz$/, '');
    const d = await page.evaluate((n) => downloads[n] && { got: downloads[n].got, total: downloads[n].total }, name);
    console.log(`${a.what}: the page counted ${JSON.stringify(d)}`);
    check(d && d.total > 0 && d.got === d.total, `${a.what}, and the page has ${JSON.stringify(d)}`);
  }
  await page.close();
}

// The mean brightness (0..255) of what the page shows now, and its pixel size.
async function shown(page, name) {
  const bytes = Buffer.from(await page.screenshot({ type: 'png' }));
  if (name) writeFileSync(join(outDir, name), bytes);
  const png = decodePng(bytes);
  let sum = 0;
  for (const v of png.rgb) sum += v;
  return { width: png.width, height: png.height, mean: sum / png.rgb.length };
}

// The GL's complaints in the console are failures on any page.
function watchConsole(page, lines) {
  page.on('console', (msg) => {
    lines.push(`${msg.type()}: ${msg.text()}`);
    if (/GL_INVALID|INVALID_OPERATION|not allowed|No shader|does not compile|could not/.test(msg.text()))
      failures.push(`console: ${msg.text()}`);
  });
  page.on('pageerror', (e) => failures.push(`page error: ${e.message}`));
}

async function startDemo(page, size, fullscreen = false) {
  await page.waitForFunction(() => !document.getElementById('demo').disabled, { timeout: 60000 });
  await page.select('#size', size);
  if (!fullscreen) await page.click('#fullscreen');
  await page.click('#demo');
  await page.waitForFunction(() => Module._vl_web_running() === 1 && Module._vl_web_clock() > 1.5, { timeout: 30000 });
}

// "fit the window" at device pixel ratio 2, and a size equal to the canvas,
// through a multisampled target (4 samples): the picture on the canvas at the
// device's pixels. The first case then follows a resize and a lost context.
async function pictureAtEverySize(browser, base) {
  const cases = [
    { size: 'fit', dpr: 2, view: [480, 360], lose: true },
    { size: '640x480', dpr: 1, view: [640, 480], fullscreen: true },
  ];
  report.sizes = [];
  for (const c of cases) {
    const page = await browser.newPage();
    const lines = [];
    watchConsole(page, lines);
    await page.evaluateOnNewDocument(() => { window.VesperlumeHooks = { frameLog: [] }; });
    await page.setViewport({ width: c.view[0], height: c.view[1], deviceScaleFactor: c.dpr });
    await page.goto(`${base}?samples=4`, { waitUntil: 'domcontentloaded' });
    await startDemo(page, c.size, c.fullscreen);
    const what = `${c.size} at DPR ${c.dpr} in ${c.view.join('x')}`;
    const canvas = await page.evaluate(() => ({ w: canvas.width, h: canvas.height,
      rw: Module._vl_web_render_width(), rh: Module._vl_web_render_height() }));
    const pic = await shown(page, `shown-${c.size}-dpr${c.dpr}.png`);
    report.sizes.push({ what, canvas, mean: pic.mean });
    check(canvas.w === c.view[0] * c.dpr && canvas.h === c.view[1] * c.dpr,
          `${what}: canvas ${canvas.w}x${canvas.h}`);
    if (c.size === 'fit')
      check(canvas.rw === canvas.w && canvas.rh === canvas.h, `${what}: renders ${canvas.rw}x${canvas.rh}`);
    check(pic.mean > 20, `${what}: the page shows no picture (mean ${pic.mean.toFixed(1)})`);
    if (c.lose) {
      // A resize: the render size follows.
      await page.setViewport({ width: 560, height: 400, deviceScaleFactor: c.dpr });
      await page.waitForFunction(() => Module._vl_web_render_width() === 1120, { timeout: 5000 }).catch(() => {});
      const resized = await page.evaluate(() => [Module._vl_web_render_width(), Module._vl_web_render_height()]);
      check(resized[0] === 1120 && resized[1] === 800, `${what}: after a resize to 560x400 renders ${resized.join('x')}`);
      await loseContext(page, what);
    }
    if (c.fullscreen) await leaveFullscreen(browser, page, what);
    await page.close();
  }
}

// Hiding the tab takes the demo out of fullscreen: it plays on in the page.
// The viewer's own exit from fullscreen ends it, with "Demo" focused.
async function leaveFullscreen(browser, page, what) {
  const inFullscreen = await page.evaluate(() => !!document.fullscreenElement);
  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(1500);
  await page.bringToFront();
  await other.close();
  await sleep(800);
  const shownAgain = await page.evaluate(() => ({ running: Module._vl_web_running(), fullscreen: !!document.fullscreenElement }));
  check(inFullscreen && shownAgain.running === 1, `${what}: after a hidden tab (fullscreen before: ${inFullscreen}) ${JSON.stringify(shownAgain)}`);
  await sleep(1200);
  await page.evaluate(() => document.getElementById('stage').requestFullscreen().then(() => { wentFullscreen = true; }));
  await sleep(300);
  await page.evaluate(() => document.exitFullscreen());
  await page.waitForFunction(() => Module._vl_web_running() === 0, { timeout: 3000 }).catch(() => {});
  const left = await page.evaluate(() => ({ running: Module._vl_web_running(), focus: document.activeElement.id }));
  check(left.running === 0 && left.focus === 'demo', `${what}: after leaving fullscreen ${JSON.stringify(left)}`);
}

// The context lost for a second and given back: the clock and the music go
// on meanwhile, the picture comes back within 2 s at the music's time.
async function loseContext(page, what) {
  const lost = await page.evaluate(async () => {
    const ext = canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
    const before = Module._vl_web_clock();
    ext.loseContext();
    await new Promise((r) => setTimeout(r, 1000));
    const state = Module._vl_web_context_state();
    const during = Module._vl_web_clock();
    window.vlRestoredAt = performance.now();
    ext.restoreContext();
    return { state, advanced: during - before };
  });
  check(lost.state === 1 && lost.advanced > 0.5, `${what}: while lost ${JSON.stringify(lost)}`);
  await page.waitForFunction(() => Module._vl_web_context_state() === 0, { timeout: 2000 }).catch(() => {});
  await sleep(500);
  const after = await page.evaluate(() => {
    const f = Module.frameLog.at(-1);
    const zero = Module._vl_web_clock_zero();
    const heard = Math.min(f.outContext + (f.perf - f.outPerf) / 1000, f.ctxTime) - zero;
    return { state: Module._vl_web_context_state(), running: Module._vl_web_running(), offMs: (f.picture - heard) * 1000,
             sinceRestoreMs: performance.now() - window.vlRestoredAt, status: document.getElementById('status').textContent };
  });
  const pic = await shown(page, 'shown-restored.png');
  report.contextRestore = { ...after, mean: pic.mean };
  check(after.state === 0 && after.running === 1, `${what}: after restoreContext ${JSON.stringify(after)}`);
  check(pic.mean > 20, `${what}: no picture after the context came back (mean ${pic.mean.toFixed(1)})`);
  check(Math.abs(after.offMs) < FRAME * 1000 * 2, `${what}: after the restore the picture is ${after.offMs.toFixed(1)} ms off the music`);
}

async function statusOf(page, pattern, timeout = 20000) {
  await page.waitForFunction((p) => new RegExp(p).test(document.getElementById('status').textContent),
                             { timeout }, pattern.source).catch(() => {});
  return page.evaluate(() => document.getElementById('status').textContent);
}

// A data package answering 404 and the page opened from disk: each says so.
async function failuresOnThePage(browser, server, base) {
  const page = await browser.newPage();
  const lines = [];
  page.on('pageerror', (e) => failures.push(`page error: ${e.message}`));
  server.missing.add('/vesperlume.data.gz');
  await page.goto(base, { waitUntil: 'domcontentloaded' });
  const missing = await statusOf(page, /vesperlume\.data/);
  const retry = await page.evaluate(() => !document.getElementById('retry').hidden);
  report.messages = { missing };
  check(/vesperlume\.data\.gz/.test(missing) && /404/.test(missing) && retry,
        `data package 404: "${missing}" (Try again shown: ${retry})`);
  // The package is back, but the program's connection breaks off half way.
  server.missing.clear();
  server.cut.add('/vesperlume.data.gz');
  await page.click('#retry');
  const cut = await statusOf(page, /broke off/);
  report.messages.cut = cut;
  check(/vesperlume\.data\.gz/.test(cut) && /broke off/.test(cut), `connection cut half way: "${cut}"`);
  // Whole again, but the program's loader is missing: named, and "Try
  // again" then fetches only that, not the package it already has.
  server.cut.clear();
  server.missing.add('/vesperlume.js');
  await page.click('#retry');
  const loader = await statusOf(page, /vesperlume\.js/, 60000);
  check(/vesperlume\.js/.test(loader) && !(/data/.test(loader)), `program's loader missing: "${loader}"`);
  server.missing.clear();
  const fetched = [];
  page.on('request', (r) => fetched.push(new URL(r.url()).pathname));
  await page.click('#retry');
  const again = await statusOf(page, /Ready/, 60000);
  check(/Ready/.test(again), `after "Try again": "${again}"`);
  check(!fetched.some((p) => /\.gz$/.test(p)), `the last "Try again" fetched again: ${fetched.join(' ')}`);
  await page.close();

  const disk = await browser.newPage();
  disk.on('console', (msg) => lines.push(msg.text()));
  await disk.goto(`file://${join(site, 'index.html')}`, { waitUntil: 'load' });
  const fromDisk = await statusOf(disk, /web\.sh --serve/, 5000);
  report.messages.fromDisk = fromDisk;
  check(/scripts\/web\.sh --serve/.test(fromDisk), `opened from disk: "${fromDisk}"`);
  await disk.close();
}

async function noWebGL(browser, base) {
  const page = await browser.newPage();
  const requested = [];
  page.on('request', (r) => requested.push(new URL(r.url()).pathname));
  await page.goto(base, { waitUntil: 'load' });
  const text = await statusOf(page, /WebGL/, 5000);
  report.messages = { ...report.messages, noWebGL: text };
  check(/WebGL 2/.test(text), `without WebGL: "${text}"`);
  check(!requested.some((p) => /vesperlume/.test(p)), `without WebGL the download started: ${requested.join(' ')}`);
  await page.close();
}

// The chosen instants drawn and read back through the program (the canvas
// is cleared once shown), against the native capture tool's frames.
// The colony's two ways of drawing on one context, at the same instant of
// one colony (a second draw at the same time does not step it): on SwiftShader
// the page chooses the field path, and its frames are the walk's but for
// rounding (measured: 71-72 dB, no channel off by more than 1).
async function colonyPaths(page) {
  const r = await page.evaluate(() => {
    const grab = (t, field) => {
      Module._vl_web_colony_field(field);
      const w = Module._vl_web_render_width(), h = Module._vl_web_render_height();
      const ptr = Module._vl_web_snapshot(t);
      return Module.HEAPU8.slice(ptr, ptr + w * h * 4);
    };
    const chosen = Module._vl_web_colony_field(1);
    const out = [];
    for (const t of [222.0, 262.0]) {
      grab(t - 0.5, 0);
      const walk = grab(t, 0), field = grab(t, 1);
      let se = 0, worst = 0, n = 0;
      for (let i = 0; i < walk.length; i++) {
        if (i % 4 === 3) continue;
        const d = walk[i] - field[i];
        se += d * d;
        worst = Math.max(worst, Math.abs(d));
        n++;
      }
      out.push({ t, psnr: 10 * Math.log10(255 * 255 / Math.max(se / n, 1e-9)), worst });
    }
    Module._vl_web_colony_field(chosen);
    return { chosen, out };
  });
  report.colonyPaths = r;
  check(r.chosen === 1, 'the colony is not drawn through its field path on SwiftShader');
  for (const c of r.out)
    check(c.psnr > 50 && c.worst <= 4, `colony at ${c.t} s, field path against the walk: ${c.psnr.toFixed(1)} dB, worst ${c.worst}`);
}

async function compareFrames(page, reference) {
  const dir = join(outDir, 'browser');
  mkdirSync(dir, { recursive: true });
  const frames = [];
  for (const [i, t] of TIMES.entries()) {
    const px = await page.evaluate((t) => {
      const w = Module._vl_web_render_width(), h = Module._vl_web_render_height();
      const ptr = Module._vl_web_snapshot(t);
      const bytes = Module.HEAPU8.subarray(ptr, ptr + w * h * 4);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return { w, h, rgba: btoa(text) };
    }, t);
    // Bottom row first, as GL reads; the comparison wants the top first, RGB.
    const rgba = Buffer.from(px.rgba, 'base64');
    px.rgb = Buffer.alloc(px.w * px.h * 3);
    for (let y = 0; y < px.h; ++y)
      for (let x = 0; x < px.w; ++x)
        for (let k = 0; k < 3; ++k) px.rgb[(y * px.w + x) * 3 + k] = rgba[((px.h - 1 - y) * px.w + x) * 4 + k];
    // A breath between frames: the page feeds its music meanwhile.
    await sleep(300);
    if (!check(px.w === SIZE[0] && px.h === SIZE[1], `frame at ${t} s is ${px.w}x${px.h}`)) return;
    const browserFrame = { width: px.w, height: px.h, rgb: px.rgb };
    writeFileSync(join(dir, `t${t.toFixed(3).padStart(8, '0')}.png`), encodePng(px.w, px.h, browserFrame.rgb));
    const c = compare(browserFrame, reference[i]);
    const sorted = [...c.rows].sort((a, b) => a - b);
    const f = {
      t, psnr: Number(c.psnr.toFixed(2)),
      rowMad: { median: sorted[sorted.length >> 1], p95: sorted[Math.floor(sorted.length * 0.95)], max: sorted.at(-1) },
      frameMad: c.rows.reduce((a, b) => a + b, 0) / c.rows.length,
    };
    frames.push(f);
    check(f.psnr >= MIN_PSNR, `frame at ${t} s: PSNR ${f.psnr} dB against the native frame (bound ${MIN_PSNR})`);
    check(f.frameMad <= MAX_FRAME_MAD,
          `frame at ${t} s: mean absolute difference ${f.frameMad.toFixed(2)} (bound ${MAX_FRAME_MAD})`);
    check(f.rowMad.max <= MAX_ROW_MAD,
          `frame at ${t} s: a row differs by ${f.rowMad.max.toFixed(2)} on average (bound ${MAX_ROW_MAD})`);
  }
  report.frames = frames;
}

// A minute of play with a main-thread stall and a hidden tab in it; then
// the clocks and the sound are checked.
async function playAndListen(browser, page) {
  const clock = () => page.evaluate(() => Module._vl_web_clock());
  const waitClock = async (t) => { while ((await clock()) < t) await sleep(100); };
  const began = await clock();
  await waitClock(began + playSeconds * 0.3);
  await page.evaluate((ms) => {
    const end = performance.now() + ms;
    while (performance.now() < end) { /* the stall */ }
  }, STALL_MS);
  await waitClock(began + playSeconds * 0.55);
  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(HIDDEN_MS);
  await page.bringToFront();
  await other.close();
  await waitClock(began + playSeconds);

  const r = await page.evaluate(() => {
    const zero = Module._vl_web_clock_zero();
    return { zero, drift: Module._vl_web_music_drift(), frames: Module.frameLog, visibility: window.vlVisibility };
  });
  const zero = r.zero;
  writeFileSync(join(outDir, 'frame-log.json'), JSON.stringify({ zero, frames: r.frames }));
  check(zero >= 0, 'the picture clock never took up the audio clock');
  report.musicDriftAtEnd = r.drift;

  // Frames from the first second of music on.
  const frames = r.frames.filter((f) => f.outPerf > 0 && f.picture > 1.0);
  if (!check(frames.length > 10, `only ${frames.length} frames with an audio clock`)) return;
  const first = frames[0], last = frames.at(-1);
  const wall = (last.perf - first.perf) / 1000;
  const audioRate = (last.ctxTime - first.ctxTime) / wall;
  check(audioRate > MIN_AUDIO_RATE && audioRate < 1.01, `audio clock ran ${audioRate.toFixed(4)}x the wall clock`);
  check(last.picture - first.picture > playSeconds * 0.8 * MIN_AUDIO_RATE,
        `the pictures moved only ${(last.picture - first.picture).toFixed(1)} s`);

  // Each picture against the audio heard when it was drawn. The clock never
  // goes back, so after the heard time fell back (a starved audio thread's
  // output timestamp catching up) the picture holds until the sound reaches
  // it: ahead by at most MAX_HOLD, and never for longer than HOLD_WALL.
  const heardAt = (f) => Math.min(f.outContext + (f.perf - f.outPerf) / 1000, f.ctxTime) - zero;
  let behind = 0, ahead = 0, longestHold = 0, holdFrom = null;
  for (const f of frames) {
    const d = f.picture - heardAt(f);
    behind = Math.max(behind, -d);
    ahead = Math.max(ahead, d);
    if (d > FRAME) {
      if (holdFrom === null) holdFrom = f.perf;
      longestHold = Math.max(longestHold, (f.perf - holdFrom) / 1000);
    } else {
      holdFrom = null;
    }
  }
  check(behind < FRAME, `a picture was ${ms(behind)} behind the heard audio time`);
  check(ahead < MAX_HOLD, `a picture was ${ms(ahead)} ahead of the heard audio time`);
  check(longestHold < HOLD_WALL, `the pictures stood ahead of the heard audio time for ${ms(longestHold)}`);

  // Gaps for the stall and the hidden tab: the sound went on through them
  // (the audio clock moved on by the gap, at no less than the rate a starved
  // machine gives it) and the pictures took it up after them (above).
  const gaps = [];
  for (let i = 1; i < frames.length; ++i) {
    const dt = (frames[i].perf - frames[i - 1].perf) / 1000;
    if (dt > 0.25) {
      gaps.push({ wall: dt, picture: frames[i].picture - frames[i - 1].picture,
                  heard: heardAt(frames[i]) - heardAt(frames[i - 1]) });
    }
  }
  check(gaps.some((g) => g.wall >= STALL_MS / 1000 * 0.9 && g.wall < 1), 'no gap in the frames for the stall');
  check(gaps.some((g) => g.wall >= HIDDEN_MS / 1000 * 0.8), 'no gap in the frames while hidden');
  for (const g of gaps) {
    check(g.heard > g.wall * MIN_AUDIO_RATE - MAX_HOLD && g.heard < g.wall + 2 * FRAME,
          `over a ${ms(g.wall)} gap the heard audio moved ${ms(g.heard)}`);
  }
  check(r.visibility.some((v) => v.state === 'hidden') && r.visibility.at(-1).state === 'visible',
        `visibility went ${r.visibility.map((v) => v.state).join(', ') || 'nowhere'}`);

  const sound = await soundLags(page, zero, 0);
  report.sound = sound;
  check(sound.length >= playSeconds * 0.5, `only ${sound.length} tapped windows of sound to check`);
  for (const s of sound) {
    check(s.correlation > 0.95 && Math.abs(s.lagMs) <= FRAME * 1000,
          `at picture ${s.pictureTime.toFixed(2)} s the music stood ${s.lagMs.toFixed(1)} ms off (correlation ${s.correlation.toFixed(3)})`);
  }
  const lags = sound.map((s) => Math.abs(s.lagMs));
  report.clock = {
    audioRate, pictureBehindMs: behind * 1000, pictureAheadMs: ahead * 1000, longestHoldMs: longestHold * 1000, gaps,
    worstMusicLagMs: lags.length ? Math.max(...lags) : null,
    windows: sound.length,
  };
}

// The sound: each tapped window from context frame `from` on against the
// track decoded by the browser, at the track time the picture clock gives its
// context frame. The best lag within +-100 ms is where the music stands
// against the pictures.
async function soundLags(page, zero, from) {
  return page.evaluate(async (zero, from) => {
    window.vlTrack = window.vlTrack || (async () => {
      const bytes = await (await fetch('/native/anotherworld.ogg')).arrayBuffer();
      // The context runs at the track's rate (the page asks for it).
      return (await new OfflineAudioContext(2, 1, 44100).decodeAudioData(bytes)).getChannelData(0);
    })();
    const track = await window.vlTrack;
    const rate = 44100;
    const out = [];
    for (const w of window.vlTaps) {
      if (w.frame < from) continue;
      const x = w.samples;
      const at = Math.round(w.frame - zero * rate);
      let energy = 0;
      for (const v of x) energy += v * v;
      if (at < rate || Math.sqrt(energy / x.length) < 0.01) continue;
      const span = Math.round(0.1 * rate);
      let best = -2, bestLag = 0;
      for (let lag = -span; lag <= span; ++lag) {
        let xy = 0, yy = 0;
        const base = at + lag;
        if (base < 0 || base + x.length > track.length) continue;
        for (let i = 0; i < x.length; ++i) { const y = track[base + i]; xy += x[i] * y; yy += y * y; }
        const c = xy / Math.sqrt(energy * yy + 1e-20);
        if (c > best) { best = c; bestLag = lag; }
      }
      out.push({ pictureTime: at / rate, lagMs: (bestLag / rate) * 1000, correlation: best });
    }
    return out;
  }, zero, from);
}

// The browser suspends an audio context (a device change, a phone call): the
// pictures go on at the wall clock meanwhile; from the first window after
// the resume the music stands at the pictures' time again (within 5 ms).
const RESUME_MS = 5;
async function suspendAndResume(page) {
  const from = await page.evaluate(async () => {
    await window.vlCtx.suspend();
    await new Promise((r) => setTimeout(r, 1000));
    await window.vlCtx.resume();
    return Math.ceil(window.vlCtx.currentTime * window.vlCtx.sampleRate);
  });
  await sleep(3500);
  const zero = await page.evaluate(() => Module._vl_web_clock_zero());
  const sound = await soundLags(page, zero, from);
  report.resumed = sound;
  check(sound.length >= 2, `only ${sound.length} tapped windows of sound after the resume`);
  for (const s of sound) {
    check(s.correlation > 0.95 && Math.abs(s.lagMs) <= RESUME_MS,
          `after the resume, at picture ${s.pictureTime.toFixed(2)} s the music stood ${s.lagMs.toFixed(1)} ms off (correlation ${s.correlation.toFixed(3)})`);
  }
}

// Frame times per timeline row, sampled as the capture tool's --bench does,
// with the default settings (this page) and with ?samples=0 (a page of its
// own) side by side; and after each cut the worst of the row's first five
// frames (drawn first, as a viewer meets them) against the row's median.
async function timeRows(page, n) {
  return page.evaluate((rows, n) => rows.map((r) => {
    const first = [];
    for (let k = 0; k < 5; ++k) first.push(Module._vl_web_time_frame(r.start + k / 60));
    const ms = [];
    for (let k = 0; k < n; ++k) ms.push(Module._vl_web_time_frame(r.start + (r.end - r.start) * (k + 0.5) / n));
    ms.sort((a, b) => a - b);
    return { scene: r.scene, median: ms[Math.floor(ms.length / 2)], firstWorst: Math.max(...first) };
  }), timelineRows(), n);
}

// SwiftShader's worker threads set their own CPU affinity when they start,
// to CPUs 0..N-1 for a process allowed N of them, whichever N those are: a
// browser run with taskset on quiet CPUs rasterizes on other ones (those of
// the machine's other work) while the native tool runs where it was put.
// Every thread of the browser's processes is put back on the CPUs this
// process may use, the same ones the native tool gets.
function pinBrowser(browser) {
  const allowed = /Cpus_allowed_list:\s*(\S+)/.exec(readFileSync('/proc/self/status', 'utf8'))[1];
  const pids = [browser.process().pid];
  const parents = new Map();
  for (const name of execFileSync('ls', ['/proc'], { encoding: 'utf8' }).split('\n')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      // The parent is the fourth field, after the name in parentheses.
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone meanwhile */ }
  }
  for (let i = 0; i < pids.length; ++i)
    for (const [pid, parent] of parents) if (parent === pids[i]) pids.push(pid);
  for (const pid of pids) {
    try {
      execFileSync('taskset', ['-a', '-p', '-c', allowed, String(pid)], { stdio: 'ignore' });
    } catch { /* a helper process that ended meanwhile */ }
  }
  return { allowed, processes: pids.length };
}

async function bench(page, browser, base) {
  report.benchPinned = pinBrowser(browser);
  const byDefault = await timeRows(page, benchFrames);
  // In front, so the first page's demo stands (hidden) while this one is timed.
  const plain = await browser.newPage();
  await plain.bringToFront();
  await plain.setViewport({ width: 900, height: 700 });
  await plain.goto(`${base}?samples=0`, { waitUntil: 'domcontentloaded' });
  await startDemo(plain, SIZE.join('x'));
  const noSamples = await timeRows(plain, benchFrames);
  await plain.close();
  await page.bringToFront();
  const nativeRows = nativeBench(benchFrames);
  report.bench = byDefault.map((r, i) => ({
    scene: r.scene, median: r.median, native: nativeRows[r.scene], ratio: r.median / nativeRows[r.scene],
    samples0: noSamples[i].median, ratio0: noSamples[i].median / nativeRows[r.scene],
    worstAfterCut: r.firstWorst, worstAfterCutRatio: r.firstWorst / r.median,
  }));
  const f = (v, w = 7) => (v === undefined || Number.isNaN(v) ? '-' : v.toFixed(2)).padStart(w);
  console.log(`frame time per row at ${SIZE.join('x')}, ms (median of ${benchFrames}); worst of the first five frames after the cut`);
  console.log(`the browser's threads on CPUs ${report.benchPinned.allowed}, as the native tool's`);
  console.log(`${'row'.padEnd(22)} ${'native'.padStart(7)} ${'default'.padStart(7)} ${'x'.padStart(6)} ${'samp=0'.padStart(7)} ${'x'.padStart(6)} ${'cut'.padStart(7)} ${'/med'.padStart(6)}`);
  for (const r of report.bench) {
    console.log(`${r.scene.padEnd(22)} ${f(r.native)} ${f(r.median)} ${f(r.ratio, 6)} ${f(r.samples0)} ${f(r.ratio0, 6)} ` +
                `${f(r.worstAfterCut)} ${f(r.worstAfterCutRatio, 6)}`);
  }
}

main().then(() => {
  console.log(JSON.stringify({ ...report, sound: undefined }, null, 1));
  for (const f of failures) console.error(`FAIL: ${f}`);
  if (failures.length) process.exit(1);
  console.log('site test passed');
}, (e) => {
  for (const f of failures) console.error(`FAIL: ${f}`);
  console.error(e);
  process.exit(1);
});
