// The program's reports to its page (web/vl_page.js reads them): that the
// data has arrived and the program waits for "Demo", and each frame's
// picture time with the audio clocks read at the same moment (kept when the
// page asks for a frameLog, as the browser test does).
mergeInto(LibraryManager.library, {
  vlwPageReady: function() {
    if (Module['onReady']) Module['onReady']();
  },

  vlwPageContextFailed: function() {
    if (Module['onContextFailed']) Module['onContextFailed']();
  },

  vlwFrameClock__deps: ['$VLW'],
  vlwFrameClock: function(picture) {
    var log = Module['frameLog'];
    if (!log) return;
    var ctx = VLW.ctx;
    var f = {picture: picture, perf: performance.now()};
    if (ctx) {
      var ts = ctx.getOutputTimestamp ? ctx.getOutputTimestamp() : {};
      f.ctxTime = ctx.currentTime;
      f.outContext = ts.contextTime;
      f.outPerf = ts.performanceTime;
    }
    if (log.length >= 100000) log.shift();
    log.push(f);
  },
});
