// The probe's page: the progress bar while the data downloads, the Play
// button (sound may start only from a user gesture) and the Module object
// emscripten's output reads. A test may set window.ProbeHooks beforehand to
// add Module fields of its own.
'use strict';

var progress = document.getElementById('progress');
var statusLine = document.getElementById('status');
var play = document.getElementById('play');

var Module = Object.assign(window.ProbeHooks || {}, {
  canvas: document.getElementById('canvas'),
  statusLog: [],
  print: function(text) { console.log(text); },
  printErr: function(text) { console.error(text); },
  // The file packager reports "Downloading data... (LOADED/TOTAL)".
  setStatus: function(text) {
    Module.statusLog.push(text);
    var m = /\((\d+)\/(\d+)\)/.exec(text);
    if (m) progress.value = Number(m[2]) > 0 ? Number(m[1]) / Number(m[2]) : 0;
    if (text) statusLine.textContent = text;
  },
  onProbeReady: function(info) {
    progress.value = 1;
    statusLine.textContent = 'Ready: ' + info.rate + ' Hz, ' + info.channels + ' channels';
    play.disabled = false;
  },
});

play.addEventListener('click', function() {
  if (Module._probe_start()) {
    play.disabled = true;
    statusLine.textContent = 'Playing';
  }
});
