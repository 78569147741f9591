// The launcher page: size, fullscreen, "Demo" and "Die", the progress bar
// while the data arrives, and the Module object emscripten's output reads.
// Return starts, Escape quits; during the demo Escape (or leaving
// fullscreen) ends it and brings the launcher back. A test may set
// window.VesperlumeHooks beforehand to add Module fields of its own.
'use strict';

var ui = {
  size: document.getElementById('size'),
  fullscreen: document.getElementById('fullscreen'),
  progress: document.getElementById('progress'),
  status: document.getElementById('status'),
  demo: document.getElementById('demo'),
  die: document.getElementById('die'),
  stage: document.getElementById('stage'),
  canvas: document.getElementById('canvas'),
};
var ready = false;
var running = false;
var wentFullscreen = false;
// Samples per pixel: ?samples=N, else the demo's choice.
var samples = (function() {
  var m = /[?&]samples=(\d+)/.exec(location.search);
  return m ? Number(m[1]) : -1;
})();

var Module = Object.assign(window.VesperlumeHooks || {}, {
  canvas: ui.canvas,
  print: function(text) { console.log(text); },
  printErr: function(text) { console.error(text); },
  // The data package reports "Downloading data... (LOADED/TOTAL)".
  setStatus: function(text) {
    var m = /\((\d+)\/(\d+)\)/.exec(text);
    if (m && Number(m[2]) > 0) {
      ui.progress.value = Number(m[1]) / Number(m[2]);
      ui.status.textContent = 'Loading ' + (Number(m[2]) / 1048576).toFixed(1) + ' MB...';
    }
  },
  onReady: function() {
    ready = true;
    ui.progress.value = 1;
    ui.status.textContent = 'Ready.';
    ui.demo.disabled = false;
    ui.demo.focus();
  },
});

// The canvas holds the screen's pixels of the area it covers.
function sizeCanvas() {
  var r = window.devicePixelRatio || 1;
  var w = Math.max(1, Math.round(ui.stage.clientWidth * r));
  var h = Math.max(1, Math.round(ui.stage.clientHeight * r));
  if (ui.canvas.width !== w || ui.canvas.height !== h) {
    ui.canvas.width = w;
    ui.canvas.height = h;
  }
}
new ResizeObserver(sizeCanvas).observe(ui.stage);

function start() {
  if (!ready || running) return;
  var size = ui.size.value === 'fit' ? [0, 0] : ui.size.value.split('x').map(Number);
  var fullscreen = ui.fullscreen.checked;
  document.body.classList.add('playing');
  sizeCanvas();
  // Inside the click or key press: the browser allows fullscreen and sound only there.
  wentFullscreen = false;
  if (fullscreen && ui.stage.requestFullscreen) {
    ui.stage.requestFullscreen({navigationUI: 'hide'}).then(function() { wentFullscreen = true; },
                                                            function() { /* stays in the page */ });
  }
  var result = Module._vl_web_start(size[0], size[1], fullscreen ? 1 : 0, samples);
  if (result !== 0) {
    document.body.classList.remove('playing');
    ui.status.textContent = 'The demo could not start (see the console).';
    return;
  }
  running = true;
  ui.canvas.focus();
}

function stop() {
  if (!running) return;
  running = false;
  Module._vl_web_stop();
  if (document.fullscreenElement) document.exitFullscreen().catch(function() {});
  document.body.classList.remove('playing');
  ui.status.textContent = 'The demo was left.';
  ui.demo.focus();
}

function die() {
  stop();
  document.body.classList.add('left');
}

ui.demo.addEventListener('click', start);
ui.die.addEventListener('click', die);
window.addEventListener('keydown', function(e) {
  if (e.key === 'Escape') {
    e.preventDefault();
    if (running) stop();
    else if (!document.body.classList.contains('left')) die();
  } else if (e.key === 'Enter' && !running && !document.body.classList.contains('left')) {
    e.preventDefault();
    start();
  }
});
// The browser takes the Escape that leaves fullscreen for itself: leaving
// fullscreen ends the demo too.
document.addEventListener('fullscreenchange', function() {
  if (running && wentFullscreen && !document.fullscreenElement) stop();
});
