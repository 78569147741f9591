// Browser test of the web probe: headless Chromium on SwiftShader loads the
// built site over HTTP, presses Play, and checks what it draws and when its
// music sounds, across a stalled main thread and a hidden tab.
//
//   node tests/web/probe_test.mjs SITE_DIR [--chromium PATH] [--out DIR]
//
// SITE_DIR is BUILD_DIR/web/site from scripts/web.sh. --out keeps a
// screenshot and the measured clocks (probe-run.json). Exit status 0 when
// every check holds; each failed check is one line on stderr.
import { createReadStream, statSync, writeFileSync, readFileSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { extname, join, normalize, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

const require = createRequire(new URL('../../web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

const FRAME = 1 / 60; // one frame at 60 Hz: the bound for music against pictures
const STALL_MS = 300;
const HIDDEN_MS = 2500;
const RUN_SECONDS = 10;

const args = process.argv.slice(2);
let site = null;
let chromium = '/usr/bin/chromium';
let outDir = null;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--chromium') chromium = args[++i];
  else if (args[i] === '--out') outDir = args[++i];
  else site = args[i];
}
if (!site) {
  console.error('usage: node tests/web/probe_test.mjs SITE_DIR [--chromium PATH] [--out DIR]');
  process.exit(2);
}
site = resolve(site);
const expected = JSON.parse(readFileSync(join(site, 'probe.json'), 'utf8'));

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- a static server on a free port ---------------------------------------------

const MIME = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
};

// Compressible files go out gzipped when the browser asks, as a web host
// serves them, so the page's progress bar sees what it will see there.
const GZIP = new Set(['.html', '.js', '.wasm', '.data', '.json']);

function serve(root) {
  const gzipped = new Map();
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    const file = join(root, path.endsWith('/') ? path + 'index.html' : path);
    let st = null;
    try { st = file.startsWith(root) ? statSync(file) : null; } catch { st = null; }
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
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(server)));
}

// --- what the page runs before the site's own scripts -----------------------------

// An AudioWorklet behind the probe's output that reports the context time
// of every click's first loud frame: the time the audio thread really played
// it, whatever the main thread believed.
const TAP = `
class OnsetTap extends AudioWorkletProcessor {
  constructor() { super(); this.lastLoud = -1e9; }
  process(inputs) {
    const x = inputs[0] && inputs[0][0];
    if (!x) return true;
    for (let i = 0; i < x.length; ++i) {
      if (Math.abs(x[i]) > 0.25) {
        const frame = currentFrame + i;
        if (frame - this.lastLoud > 0.1 * sampleRate) this.port.postMessage(frame / sampleRate);
        this.lastLoud = frame;
      }
    }
    return true;
  }
}
registerProcessor('onset-tap', OnsetTap);
`;

function pageHooks(tapSource) {
  window.probeOnsets = [];
  window.probeVisibility = [];
  window.probeTapReady = false;
  document.addEventListener('visibilitychange', () => {
    window.probeVisibility.push({ state: document.visibilityState, perf: performance.now() });
  });
  window.ProbeHooks = {
    onAudioOpen(ctx, out) {
      const url = URL.createObjectURL(new Blob([tapSource], { type: 'text/javascript' }));
      ctx.audioWorklet.addModule(url).then(() => {
        const tap = new AudioWorkletNode(ctx, 'onset-tap');
        tap.port.onmessage = (e) => window.probeOnsets.push(e.data);
        out.connect(tap);
        tap.connect(ctx.destination);
        window.probeTapReady = true;
      });
    },
  };
}

// --- the run -------------------------------------------------------------------------

async function main() {
  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const t0 = Date.now();
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    // Puppeteer's defaults keep hidden pages running at full speed and mute
    // the sound; this test wants a browser as a visitor has it.
    ignoreDefaultArgs: ['--disable-background-timer-throttling', '--disable-backgrounding-occluded-windows',
                        '--disable-renderer-backgrounding', '--mute-audio'],
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--disable-quic', '--window-size=800,600'],
  });
  try {
    await run(browser, url);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`chromium run: ${((Date.now() - t0) / 1000).toFixed(1)} s`);
}

async function run(browser, url) {
  const page = await browser.newPage();
  page.on('console', (msg) => {
    if (msg.type() === 'error' || msg.type() === 'warn' || msg.type() === 'warning')
      failures.push(`console ${msg.type()}: ${msg.text()}`);
  });
  page.on('pageerror', (e) => failures.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => failures.push(`request failed: ${r.url()}`));
  page.on('response', (r) => { if (r.status() >= 400) failures.push(`HTTP ${r.status()}: ${r.url()}`); });
  await page.evaluateOnNewDocument(pageHooks, TAP);

  // A slow line, so the data arrives in several pieces and the progress bar
  // has something to show.
  await page.emulateNetworkConditions({ download: 100 * 1024, upload: 100 * 1024, latency: 20 });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => !document.getElementById('play').disabled, { timeout: 30000 });

  const info = await page.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl2');
    return {
      probe: Module.probeInfo,
      statusLog: Module.statusLog,
      progress: document.getElementById('progress').value,
      webgl2: !!gl,
      renderer: gl && gl.getParameter(gl.getExtension('WEBGL_debug_renderer_info')?.UNMASKED_RENDERER_WEBGL ?? gl.RENDERER),
    };
  });
  check(info.webgl2, 'no WebGL 2 context');
  check(info.probe && info.probe.rate === expected.rate && info.probe.channels === 2,
        `the decoder reports ${JSON.stringify(info.probe)}, the track is ${expected.rate} Hz stereo`);
  // The file packager's reports, "Downloading data... (LOADED/TOTAL)": they
  // rise to the whole file, whatever the transfer encoding.
  const dataSize = statSync(join(site, 'probe.data')).size;
  const reports = info.statusLog.map((s) => /\((\d+)\/(\d+)\)/.exec(s)).filter(Boolean)
    .map((m) => [Number(m[1]), Number(m[2])]);
  check(reports.length >= 2, `the download reported progress ${reports.length} times`);
  check(reports.every((r, i) => r[1] === dataSize && (i === 0 || r[0] >= reports[i - 1][0])),
        `progress reports ${JSON.stringify(reports)} for ${dataSize} bytes`);
  check(reports.length > 0 && reports.at(-1)[0] === dataSize, 'the download did not report its end');
  check(info.progress === 1, `progress bar at ${info.progress} when ready`);
  info.progressReports = reports;

  await page.emulateNetworkConditions(null);

  // The click is a real input event, so the browser lets the sound start.
  await page.click('#play');
  await page.waitForFunction(() => window.probeTapReady && (Module.probeFrames || []).length > 0,
                             { timeout: 10000 });
  const startTime = await page.evaluate(() => Module._probe_start_time());
  const clock = () => page.evaluate(() => {
    const f = Module.probeFrames;
    return f.length ? f[f.length - 1].picture : 0;
  });
  const waitPicture = async (t) => { while ((await clock()) < t) await sleep(50); };

  // A main thread busy for STALL_MS: no frame, no timer, no feeding.
  await waitPicture(2.0);
  await page.evaluate((ms) => {
    const end = performance.now() + ms;
    while (performance.now() < end) { /* the stall */ }
  }, STALL_MS);

  // Another tab in front: the probe's page is hidden and draws nothing.
  await waitPicture(4.0);
  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(HIDDEN_MS);
  await page.bringToFront();
  await other.close();

  await waitPicture(RUN_SECONDS);
  const result = await page.evaluate(() => ({
    frames: Module.probeFrames,
    onsets: window.probeOnsets,
    visibility: window.probeVisibility,
    skipped: Module._probe_skipped_frames(),
    ctxTime: (() => { const s = Module.probeFrames; return s[s.length - 1].ctxTime; })(),
  }));

  const pixels = await snapshots(page);
  if (outDir) {
    mkdirSync(outDir, { recursive: true });
    await page.screenshot({ path: join(outDir, 'probe.png') });
  }
  analyse(result, startTime, pixels, info);
}

// Draws two picture times and reads them back through the program itself
// (glReadPixels), since the page's canvas is cleared once shown.
async function snapshots(page) {
  return page.evaluate((times) => times.map((t) => {
    const w = Module.probeInfo.width;
    const h = Module.probeInfo.height;
    const ptr = Module._probe_snapshot(t);
    const px = (x, y) => { // y from the top
      const i = ptr + ((h - 1 - y) * w + x) * 4;
      return [Module.HEAPU8[i], Module.HEAPU8[i + 1], Module.HEAPU8[i + 2]];
    };
    return {
      t,
      topLeft: px(w / 8, h / 4), topRight: px((3 * w) / 8, h / 4),
      bottomLeft: px(w / 8, (3 * h) / 4), bottomRight: px((3 * w) / 8, (3 * h) / 4),
      right: px((3 * w) / 4, h / 2),
    };
  }), [0.25, 2.6]);
}

// The colour the probe gives the right half at picture time t.
function colourAt(t) {
  const f = t - Math.floor(t);
  return [f, 1 - f, 0.5 + 0.5 * Math.sin(t)].map((v) => Math.round(v * 255));
}

const near = (a, b, tol) => a.every((v, i) => Math.abs(v - b[i]) <= tol);
const ms = (s) => `${(s * 1000).toFixed(1)} ms`;

function analyse(r, start, pixels, info) {
  const report = { renderer: info.renderer, start, progressReports: info.progressReports };

  // The picture: the image's four quarters and the clock's colour.
  for (const p of pixels) {
    for (const q of ['topLeft', 'topRight', 'bottomLeft', 'bottomRight'])
      check(near(p[q], expected.quarters[q], 1), `t=${p.t}: image ${q} is ${p[q]}, the PNG has ${expected.quarters[q]}`);
    check(near(p.right, colourAt(p.t), 2), `t=${p.t}: clock colour ${p.right}, expected ${colourAt(p.t)}`);
  }

  // Frames from the music's first frame on; before it the picture waits at 0.
  const frames = r.frames.filter((f) => f.ctxTime !== undefined && f.ctxTime - f.latency > start);
  const first = frames[0];
  const last = frames[frames.length - 1];
  const wall = (last.perf - first.perf) / 1000;

  // The audio clock runs at the wall clock's pace.
  const audioRate = (last.ctxTime - first.ctxTime) / wall;
  report.audioRate = audioRate;
  check(Math.abs(audioRate - 1) < 0.01, `audio clock ran ${audioRate.toFixed(4)}x the wall clock`);

  // The music: every click sounded at its track time on the audio clock,
  // before and after the stall and while the tab was hidden.
  const heardUntil = last.picture;
  let worstClick = 0;
  const matched = new Set();
  for (const c of r.onsets) {
    const trackTime = c - start;
    let best = expected.clicks[0];
    for (const m of expected.clicks) if (Math.abs(m - trackTime) < Math.abs(best - trackTime)) best = m;
    const err = trackTime - best;
    worstClick = Math.max(worstClick, Math.abs(err));
    check(Math.abs(err) < FRAME, `click at track ${best.toFixed(3)} s sounded ${ms(err)} off`);
    check(!matched.has(best), `click at track ${best.toFixed(3)} s sounded twice`);
    matched.add(best);
  }
  const due = expected.clicks.filter((m) => m < heardUntil - 0.2);
  const missing = due.filter((m) => !matched.has(m));
  check(missing.length === 0, `clicks never heard at track ${missing.map((m) => m.toFixed(3)).join(', ')}`);
  check(due.length >= 15, `only ${due.length} clicks in the run`);
  report.clicks = { heard: matched.size, due: due.length, worstError: worstClick };

  // The pictures: each frame's time against the music heard at that moment,
  // read two ways: the output timestamp carried forward to the frame, and the
  // clock less the reported latencies.
  let worstStamp = 0;
  let worstLatency = 0;
  for (const f of frames) {
    const heardStamp = f.outContext + (f.perf - f.outPerf) / 1000 - start;
    const heardLatency = f.ctxTime - f.latency - start;
    if (f.outPerf > 0 && Math.abs(f.picture - heardStamp) > worstStamp) {
      worstStamp = Math.abs(f.picture - heardStamp);
      report.worstStampFrame = f;
    }
    if (Math.abs(f.picture - heardLatency) > worstLatency) {
      worstLatency = Math.abs(f.picture - heardLatency);
      report.worstLatencyFrame = f;
    }
  }
  report.pictureVsHeard = { outputTimestamp: worstStamp, clockLessLatency: worstLatency };
  check(worstStamp < FRAME, `a picture was ${ms(worstStamp)} away from the output timestamp's music`);
  check(worstLatency < FRAME, `a picture was ${ms(worstLatency)} away from the clock-less-latency music`);

  // Gaps: the stall and the hidden tab each leave one gap in the frames,
  // and the picture after it has moved on by the whole gap (not held back).
  const gaps = [];
  for (let i = 1; i < frames.length; ++i) {
    const dt = (frames[i].perf - frames[i - 1].perf) / 1000;
    if (dt > 0.2) gaps.push({ wall: dt, picture: frames[i].picture - frames[i - 1].picture });
  }
  report.gaps = gaps;
  check(gaps.some((g) => g.wall >= STALL_MS / 1000 * 0.9 && g.wall < 1), 'no gap in the frames for the stall');
  check(gaps.some((g) => g.wall >= HIDDEN_MS / 1000 * 0.8), 'no gap in the frames while hidden');
  for (const g of gaps)
    check(Math.abs(g.picture - g.wall) < 2 * FRAME,
          `after a ${ms(g.wall)} gap the picture moved ${ms(g.picture)}`);
  check(r.visibility.some((v) => v.state === 'hidden') && r.visibility.at(-1).state === 'visible',
        `visibility went ${r.visibility.map((v) => v.state).join(', ') || 'nowhere'}`);
  check(r.skipped === 0, `${r.skipped} frames of music were dropped for lateness`);

  report.frames = frames.length;
  report.wallSeconds = wall;
  report.visibility = r.visibility;
  console.log(JSON.stringify(report, null, 1));
  if (outDir) writeFileSync(join(outDir, 'probe-run.json'), JSON.stringify({ report, raw: r }, null, 1));
}

main().then(() => {
  for (const f of failures) console.error(`FAIL: ${f}`);
  if (failures.length) process.exit(1);
  console.log('probe test passed');
}, (e) => {
  for (const f of failures) console.error(`FAIL: ${f}`);
  console.error(e);
  process.exit(1);
});
