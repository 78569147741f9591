// The probe's report to its page: what each frame drew and with which
// clocks, for the browser test to compare.
mergeInto(LibraryManager.library, {
  vlwProbeReady: function(width, height, rate, channels) {
    Module['probeInfo'] = {width: width, height: height, rate: rate, channels: channels};
    if (Module['onProbeReady']) Module['onProbeReady'](Module['probeInfo']);
  },

  vlwProbeFrame__deps: ['$VLW'],
  vlwProbeFrame: function(picture) {
    var frames = Module['probeFrames'] || (Module['probeFrames'] = []);
    if (frames.length >= 100000) return;
    var ctx = VLW.ctx;
    var f = {picture: picture, perf: performance.now()};
    if (ctx) {
      var ts = ctx.getOutputTimestamp ? ctx.getOutputTimestamp() : {};
      f.ctxTime = ctx.currentTime;
      f.outContext = ts.contextTime;
      f.outPerf = ts.performanceTime;
      f.latency = (ctx.baseLatency || 0) + (ctx.outputLatency || 0);
    }
    frames.push(f);
  },
});
