// The launcher page: size, fullscreen, "Demo" and "Die", the progress bar
// while the data arrives, and the Module object emscripten's output reads.
// Enter starts (or presses the focused button), Escape quits; during the demo
// the viewer's Escape (or leaving fullscreen) ends it and brings the launcher
// back. A test may set window.VesperlumeHooks beforehand to add Module fields
// of its own.
//
// Before anything is downloaded the page checks that it is served over HTTP
// and that the browser gives a WebGL 2 context; the program and the data
// package then come as gzip files, counted byte by byte as they arrive and
// unpacked in the browser, so the bar shows what has crossed the wire.
'use strict';

var ui = {
  size: document.getElementById('size'),
  fullscreen: document.getElementById('fullscreen'),
  progress: document.getElementById('progress'),
  status: document.getElementById('status'),
  retry: document.getElementById('retry'),
  demo: document.getElementById('demo'),
  die: document.getElementById('die'),
  back: document.getElementById('back'),
  stage: document.getElementById('stage'),
  canvas: document.getElementById('canvas'),
};
var ready = false;
var running = false;
var wentFullscreen = false;
// What the program said on standard error during a start: its reason.
var errLines = [];
// No bytes for this long and a download counts as stalled.
var STALL_MS = (window.VesperlumeHooks && window.VesperlumeHooks.stallMs) || 20000;

function say(text) {
  ui.status.textContent = text;
}

function mb(bytes) {
  return (bytes / 1048576).toFixed(1);
}

// What the browser's WebGL 2 offers, from a canvas of its own; null without it.
function probeWebGL() {
  var gl = null;
  try {
    gl = document.createElement('canvas').getContext('webgl2');
  } catch (e) {
    gl = null;
  }
  if (!gl) return null;
  var info = gl.getExtension('WEBGL_debug_renderer_info');
  var renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || '');
  var dims = gl.getParameter(gl.MAX_VIEWPORT_DIMS);
  return {
    renderer: renderer,
    // A rasterizer on the processor pays for every sample.
    software: /SwiftShader|llvmpipe|softpipe|Software|Basic Render/i.test(renderer),
    maxSamples: gl.getParameter(gl.MAX_SAMPLES) || 0,
    maxSize: Math.min(gl.getParameter(gl.MAX_RENDERBUFFER_SIZE), dims[0], dims[1]),
  };
}
var webgl = probeWebGL();

// Samples per pixel: ?samples=N, else 4 where a GPU draws, none on a
// software rasterizer.
var samples = (function() {
  var m = /[?&]samples=(\d+)/.exec(location.search);
  if (m) return Number(m[1]);
  return !webgl || webgl.software ? 0 : Math.min(4, webgl.maxSamples);
})();

var Module = Object.assign(window.VesperlumeHooks || {}, {
  canvas: ui.canvas,
  print: function(text) { console.log(text); },
  printErr: function(text) {
    console.error(text);
    errLines.push(text);
    if (errLines.length > 20) errLines.shift();
  },
  setStatus: function() {},
  onReady: function() {
    ready = true;
    ui.progress.value = 1;
    say('Ready.');
    ui.demo.disabled = false;
    ui.demo.focus();
  },
  // The program itself failed (a wasm the browser refuses, memory).
  onAbort: function(what) {
    running = false;
    document.body.classList.remove('playing');
    leaveFullscreen();
    say('The demo could not run: ' + (what || 'the program failed') + '. Reloading the page fetches its files again.');
  },
  onContextFailed: function() {
    say('The browser gave the graphics back, but the demo could not use them again. Reload the page to start again.');
    stop(true);
  },
  // The data package fetched by the page (the package's own loader asks here).
  getPreloadedPackage: function() {
    var d = downloads['vesperlume.data'];
    var body = d.body;
    d.body = null;
    d.handed = true;
    return body;
  },
});

// --- the download ---------------------------------------------------------------------

function DownloadFailure(file, why) {
  this.file = file;
  this.why = why;
}

// name -> {got, total, body, failed}: bytes as they came over the wire.
var downloads = {};
var FILES = ['vesperlume.wasm', 'vesperlume.data'];

function showProgress() {
  var got = 0, total = 0, known = true;
  FILES.forEach(function(name) {
    var d = downloads[name];
    if (!d || !d.total) known = false;
    else {
      got += Math.min(d.got, d.total);
      total += d.total;
    }
  });
  if (!known) return;
  ui.progress.value = got / total;
  say('Loading ' + mb(got) + ' of ' + mb(total) + ' MB...');
}

// The file's gzip, unpacked here; a browser that cannot unpack gets the file as it is.
function download(name) {
  var packed = typeof DecompressionStream === 'function';
  var d = downloads[name] = {got: 0, total: 0, body: null};
  var control = new AbortController();
  var stalled = false;
  var timer = 0;
  function arm() {
    clearTimeout(timer);
    timer = setTimeout(function() { stalled = true; control.abort(); }, STALL_MS);
  }
  arm();
  var url = packed ? name + '.gz' : name;
  return fetch(url, {signal: control.signal}).then(function(res) {
    if (!res.ok) throw new DownloadFailure(url, 'the server answered ' + res.status + (res.statusText ? ' ' + res.statusText : ''));
    d.total = Number(res.headers.get('Content-Length')) || 0;
    var counted = new TransformStream({
      transform: function(chunk, out) {
        arm();
        d.got += chunk.length;
        showProgress();
        out.enqueue(chunk);
      },
    });
    var body = res.body.pipeThrough(counted);
    if (packed) body = body.pipeThrough(new DecompressionStream('gzip'));
    return new Response(body).arrayBuffer();
  }).then(function(buffer) {
    clearTimeout(timer);
    if (d.total && d.got < d.total)
      throw new DownloadFailure(url, 'only ' + mb(d.got) + ' of ' + mb(d.total) + ' MB arrived');
    d.body = buffer;
  }, function(e) {
    clearTimeout(timer);
    if (e instanceof DownloadFailure) throw e;
    if (stalled) throw new DownloadFailure(url, 'nothing more arrived for ' + STALL_MS / 1000 + ' s');
    if (d.total && d.got < d.total)
      throw new DownloadFailure(url, 'the connection broke off after ' + mb(d.got) + ' of ' + mb(d.total) + ' MB');
    throw new DownloadFailure(url, d.got ? 'it arrived damaged' : 'the connection failed');
  });
}

function loadScript(src) {
  return new Promise(function(ok, fail) {
    var s = document.createElement('script');
    s.src = src;
    s.onload = ok;
    s.onerror = function() { fail(new DownloadFailure(src, 'it could not be fetched')); };
    document.body.appendChild(s);
  });
}

// Each script runs once: a retry after the second failed does not run the first again.
var loadedScripts = {};
function loadOnce(src) {
  if (loadedScripts[src]) return Promise.resolve();
  return loadScript(src).then(function() { loadedScripts[src] = true; });
}

function load() {
  ui.retry.hidden = true;
  say('Loading...');
  // A file that arrived whole is not fetched again.
  var pending = FILES.filter(function(name) {
    var d = downloads[name];
    return !d || (!d.body && !d.handed);
  });
  Promise.all(pending.map(download)).then(function() {
    Module.wasmBinary = downloads['vesperlume.wasm'].body;
    return loadOnce('vesperlume-data.js').then(function() { return loadOnce('vesperlume.js'); });
  }).catch(function(e) {
    var f = e instanceof DownloadFailure ? e : new DownloadFailure('the site', String(e));
    say('The download of ' + f.file + ' failed: ' + f.why + '. Check the connection and try again.');
    ui.retry.hidden = false;
    ui.retry.focus();
  });
}

// --- the demo ---------------------------------------------------------------------------

// The canvas holds the screen's pixels of the area it covers, up to what the
// context can draw.
function sizeCanvas() {
  var r = window.devicePixelRatio || 1;
  var most = webgl ? webgl.maxSize : 4096;
  var w = Math.min(most, Math.max(1, Math.round(ui.stage.clientWidth * r)));
  var h = Math.min(most, Math.max(1, Math.round(ui.stage.clientHeight * r)));
  if (ui.canvas.width !== w || ui.canvas.height !== h) {
    ui.canvas.width = w;
    ui.canvas.height = h;
  }
}
new ResizeObserver(sizeCanvas).observe(ui.stage);
// A context given back while the launcher shows: "Demo" works again.
ui.canvas.addEventListener('webglcontextrestored', function() {
  if (ready && !running) say('Ready.');
});
// A new pixel ratio (the window moved to another screen, a zoom) keeps the
// CSS size: the observer does not see it.
window.addEventListener('resize', function() { if (running) sizeCanvas(); });

function leaveFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(function() {});
}

function start() {
  if (!ready || running) return;
  var size = ui.size.value === 'fit' ? [0, 0] : ui.size.value.split('x').map(Number);
  var fullscreen = ui.fullscreen.checked;
  document.body.classList.add('playing');
  sizeCanvas();
  // Inside the click or key press: the browser allows fullscreen and sound only there.
  wentFullscreen = false;
  if (fullscreen && ui.stage.requestFullscreen) {
    ui.stage.requestFullscreen({navigationUI: 'hide'}).then(function() {
      wentFullscreen = true;
      // The start failed meanwhile.
      if (!running) leaveFullscreen();
    }, function() { /* stays in the page */ });
  }
  errLines = [];
  var result = Module._vl_web_start(size[0], size[1], fullscreen ? 1 : 0, samples);
  if (result !== 0) {
    document.body.classList.remove('playing');
    leaveFullscreen();
    var reason = errLines.length ? errLines[errLines.length - 1].replace(/^vesperlume: /, '') : 'no reason given';
    say('The demo could not start: ' + reason + '.' +
        (/WebGL/.test(reason) ? ' Try again in a moment.' : ' Reloading the page fetches its files again.'));
    ui.demo.focus();
    return;
  }
  running = true;
  ui.canvas.focus();
}

function stop(quiet) {
  if (!running) return;
  running = false;
  Module._vl_web_stop();
  leaveFullscreen();
  document.body.classList.remove('playing');
  if (!quiet) say('The demo was left.');
  ui.demo.focus();
}

function die() {
  stop();
  document.body.classList.add('left');
  ui.back.focus();
}

function back() {
  document.body.classList.remove('left');
  (ready ? ui.demo : ui.die).focus();
}

ui.demo.addEventListener('click', start);
ui.die.addEventListener('click', die);
ui.back.addEventListener('click', back);
ui.retry.addEventListener('click', load);
window.addEventListener('keydown', function(e) {
  var left = document.body.classList.contains('left');
  if (e.key === 'Escape') {
    e.preventDefault();
    if (running) stop();
    else if (left) back();
    else die();
  } else if (e.key === 'Enter' && !running && !left) {
    // A focused button (or the size list) takes its own Enter.
    var t = document.activeElement;
    if (t && (t.tagName === 'BUTTON' || t.tagName === 'SELECT')) return;
    e.preventDefault();
    start();
  }
});
// The browser takes the Escape that leaves fullscreen for itself: leaving
// fullscreen ends the demo too, unless the tab was hidden (the browser
// leaves fullscreen then on its own): the demo plays on in the page. Chromium
// tells that exit only once the tab is shown again, and another may tell the
// hiding just after it.
var shownAt = -1e9;
document.addEventListener('visibilitychange', function() {
  if (!document.hidden) shownAt = performance.now();
});
document.addEventListener('fullscreenchange', function() {
  if (!running || !wentFullscreen || document.fullscreenElement) return;
  wentFullscreen = false;
  if (document.hidden || performance.now() - shownAt < 1000) return;
  setTimeout(function() { if (running && !document.hidden) stop(); }, 250);
});

// --- opening ----------------------------------------------------------------------------

if (location.protocol === 'file:') {
  say('This page was opened from a file; a browser runs it only from a web server. ' +
      'In the source tree run scripts/web.sh --serve and open http://localhost:8000/ ' +
      '(or serve this folder with any web server, e.g. python3 -m http.server).');
} else if (!webgl) {
  say('This browser gives no WebGL 2, which the demo draws with: turn on hardware acceleration ' +
      'in its settings, or try another browser. Nothing was downloaded.');
} else {
  load();
}
