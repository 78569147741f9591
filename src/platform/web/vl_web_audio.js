// Web Audio output for the browser build; see vl_web_audio.h.
//
// Each queued chunk becomes one AudioBufferSourceNode started at an exact
// context time, chunk after chunk with no gap. The audio thread plays what
// is scheduled on its own, so a busy or hidden page loses nothing as long as
// enough is queued ahead. The page may set Module.onAudioOpen(context, out)
// to put a node behind the output gain.
mergeInto(LibraryManager.library, {
  $VLW: {
    ctx: null,
    out: null,
    rate: 0,
    live: null,
    // The clock's distance to what is heard at the last fresh output
    // timestamp, and when the context last came back from a suspension.
    latency: null,
    resumedAt: 0,
    // Plays buffer from `offset` seconds into it at context time `when`;
    // vlWhen is the context time of the buffer's first frame.
    play: function(buffer, when, offset) {
      var source = VLW.ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(VLW.out);
      source.onended = function() {
        source.disconnect();
        VLW.live.delete(source);
      };
      source.vlWhen = when - offset;
      source.vlOffset = offset;
      VLW.live.add(source);
      source.start(when, offset);
    },
  },

  vlwAudioOpen__deps: ['$VLW'],
  vlwAudioOpen: function(rate, channels) {
    var Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return 0;
    try {
      VLW.ctx = new Ctx({sampleRate: rate});
    } catch (e) {
      // A browser that refuses the rate plays at its own; each buffer is
      // then resampled on its own.
      try { VLW.ctx = new Ctx(); } catch (e2) { return 0; }
    }
    VLW.rate = rate;
    VLW.live = new Set();
    VLW.out = VLW.ctx.createGain();
    VLW.out.connect(VLW.ctx.destination);
    VLW.latency = null;
    VLW.resumedAt = 0;
    var ctx = VLW.ctx, was = ctx.state;
    ctx.addEventListener('statechange', function() {
      if (ctx.state === 'running' && was !== 'running') VLW.resumedAt = performance.now();
      was = ctx.state;
    });
    VLW.ctx.resume();
    if (Module['onAudioOpen']) Module['onAudioOpen'](VLW.ctx, VLW.out);
    return 1;
  },

  vlwAudioIsOpen__deps: ['$VLW'],
  vlwAudioIsOpen: function() {
    return VLW.ctx ? 1 : 0;
  },

  vlwAudioTime__deps: ['$VLW'],
  vlwAudioTime: function() {
    return VLW.ctx ? VLW.ctx.currentTime : 0;
  },

  vlwAudioHeardTime__deps: ['$VLW'],
  vlwAudioHeardTime: function() {
    var ctx = VLW.ctx;
    if (!ctx) return 0;
    if (ctx.getOutputTimestamp && ctx.state === 'running') {
      var ts = ctx.getOutputTimestamp();
      // For a while after a resume the timestamp is the one from before the
      // suspension: the clock less the distance to the speakers last seen.
      if (ts.performanceTime > 0 && ts.performanceTime < VLW.resumedAt && VLW.latency !== null)
        return ctx.currentTime - VLW.latency;
      if (ts.contextTime > 0 && ts.performanceTime > 0) {
        // Nothing rendered later than the clock can be heard yet.
        var heard = Math.min(ts.contextTime + (performance.now() - ts.performanceTime) / 1000, ctx.currentTime);
        VLW.latency = ctx.currentTime - heard;
        return heard;
      }
    }
    return ctx.currentTime - (ctx.baseLatency || 0) - (ctx.outputLatency || 0);
  },

  vlwAudioQueue__deps: ['$VLW'],
  vlwAudioQueue: function(planes, channels, frames, when) {
    var ctx = VLW.ctx;
    if (!ctx) return;
    var buffer = ctx.createBuffer(channels, frames, VLW.rate);
    for (var c = 0; c < channels; ++c) {
      var p = HEAPU32[(planes >> 2) + c] >> 2;
      buffer.copyToChannel(HEAPF32.subarray(p, p + frames), c);
    }
    VLW.play(buffer, when, 0);
  },

  // Every queued buffer that has not ended moved by `by` seconds on the
  // context's clock (a buffer already due then starts part way in, a little
  // ahead, on the same sample of the music it would have had).
  vlwAudioShift__deps: ['$VLW'],
  vlwAudioShift: function(by) {
    var ctx = VLW.ctx;
    if (!ctx) return;
    var from = ctx.currentTime + 0.02;
    var queued = [];
    VLW.live.forEach(function(s) {
      s.onended = null;
      s.stop();
      s.disconnect();
      queued.push(s);
    });
    VLW.live.clear();
    queued.forEach(function(s) {
      var when = s.vlWhen + s.vlOffset + by, end = s.vlWhen + s.buffer.duration + by;
      if (end <= from) return;
      if (when >= from) VLW.play(s.buffer, when, s.vlOffset);
      else VLW.play(s.buffer, from, s.vlOffset + from - when);
    });
  },

  vlwAudioRunning__deps: ['$VLW'],
  vlwAudioRunning: function() {
    return VLW.ctx && VLW.ctx.state === 'running' ? 1 : 0;
  },

  vlwAudioStopAll__deps: ['$VLW'],
  vlwAudioStopAll: function() {
    if (!VLW.ctx) return;
    VLW.live.forEach(function(s) { s.onended = null; s.stop(); s.disconnect(); });
    VLW.live.clear();
  },

  vlwAudioClose__deps: ['$VLW'],
  vlwAudioClose: function() {
    if (!VLW.ctx) return;
    VLW.live.forEach(function(s) { s.onended = null; s.stop(); s.disconnect(); });
    VLW.live.clear();
    VLW.ctx.close();
    VLW.ctx = null;
    VLW.out = null;
  },
});
