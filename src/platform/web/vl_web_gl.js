// What the demo asks of OpenGL 3.2 that WebGL 2 lacks or words differently,
// made good here so the demo's sources build unchanged for the browser:
//
// - texImage2D: desktop GL converts any pixel format into any unsized
//   internal format; WebGL 2 wants them to match. RGBA storage of RED or RGB
//   pixels becomes R8 or RGB8 (sampled the same: missing channels read 0,
//   alpha 1), and a depth texture without pixels takes UNSIGNED_INT.
// - glGetTexLevelParameteriv: the level sizes recorded at texImage2D.
// - glMapBuffer / glUnmapBuffer: a copy in the heap, read back from the
//   buffer (as a desktop driver's mapping holds the buffer's contents) and
//   written back on unmap.
// - texSubImage2D from a pixel unpack buffer: uploaded from the copy kept at
//   the buffer's last unmap instead, as the browser's GL would otherwise copy
//   it through the processor for a one-byte format (and say so in the console).
//   The copy kept at an unmap (of any buffer) is what the next mapping
//   starts from: reading the buffer back waits for the GPU, every frame for
//   the cell colony and the posed rat (the demo never writes a buffer on the
//   GPU, which would make the copy stale).
mergeInto(LibraryManager.library, {
  vlwPatchGL: function() {
    var gl = GLctx;
    if (gl.vlPatched) return;
    gl.vlPatched = true;
    var texImage2D = gl.texImage2D;
    gl.texImage2D = function(target, level, internal, width, height, border, format, type) {
      var args = Array.prototype.slice.call(arguments);
      if (internal == 0x1908 /* RGBA */ || internal == 0x1903 /* RED */) {
        if (format == 0x1903 /* RED */) args[2] = 0x8229 /* R8 */;
        else if (format == 0x1907 /* RGB */) args[2] = 0x8051 /* RGB8 */;
      }
      if (format == 0x1902 /* DEPTH_COMPONENT */ && type == 0x1401 /* UNSIGNED_BYTE */ && args.length == 9 && !args[8])
        args[7] = 0x1405 /* UNSIGNED_INT */;
      if (target == 0x0DE1 /* TEXTURE_2D */) {
        var texture = gl.getParameter(0x8069 /* TEXTURE_BINDING_2D */);
        if (texture) (texture.vlSizes || (texture.vlSizes = []))[level] = [width, height];
      }
      return texImage2D.apply(gl, args);
    };
    // New contents make the copy of the old ones stale (an unmap sets it
    // again after its own bufferSubData).
    ['bufferData', 'bufferSubData'].forEach(function(name) {
      var call = gl[name];
      gl[name] = function(target) {
        var binding = {0x8892: 0x8894, 0x8893: 0x8895, 0x88EB: 0x88ED, 0x88EC: 0x88EF}[target];
        var buffer = binding ? gl.getParameter(binding) : null;
        if (buffer) buffer.vlCopy = null;
        return call.apply(gl, arguments);
      };
    });
    var texSubImage2D = gl.texSubImage2D;
    gl.texSubImage2D = function(target, level, x, y, width, height, format, type, offset) {
      var unpack = arguments.length == 9 && typeof offset == 'number' ? gl.getParameter(0x88EF) : null;
      if (unpack && unpack.vlCopy) {
        gl.bindBuffer(0x88EC /* PIXEL_UNPACK_BUFFER */, null);
        texSubImage2D.call(gl, target, level, x, y, width, height, format, type, unpack.vlCopy.subarray(offset));
        gl.bindBuffer(0x88EC, unpack);
        return;
      }
      return texSubImage2D.apply(gl, arguments);
    };
  },

  // A restored context has none of the extensions the first one enabled.
  vlwContextRestored__deps: ['$GL'],
  vlwContextRestored: function() {
    var c = GL.currentContext;
    if (!c) return;
    c.initExtensionsDone = false;
    GL.initExtensions(c);
  },

  glGetTexLevelParameteriv: function(target, level, pname, params) {
    var texture = target == 0x0DE1 ? GLctx.getParameter(0x8069) : null;
    var size = texture && texture.vlSizes && texture.vlSizes[level];
    var value = 0;
    if (size && pname == 0x1000 /* TEXTURE_WIDTH */) value = size[0];
    else if (size && pname == 0x1001 /* TEXTURE_HEIGHT */) value = size[1];
    HEAP32[params >> 2] = value;
  },

  // Mappings by buffer object (the Map is made at first use: library
  // objects are written out as literals).
  $VLGL: {mapped: null},

  glMapBuffer__deps: ['$VLGL', 'malloc'],
  glMapBuffer: function(target, access) {
    var binding = {0x8892: 0x8894, 0x8893: 0x8895, 0x88EB: 0x88ED, 0x88EC: 0x88EF}[target];
    var buffer = binding ? GLctx.getParameter(binding) : null;
    VLGL.mapped = VLGL.mapped || new Map();
    if (!buffer || VLGL.mapped.has(buffer)) return 0;
    var size = GLctx.getBufferParameter(target, 0x8764 /* BUFFER_SIZE */);
    var mem = _malloc(Math.max(size, 1));
    if (!mem) return 0;
    if (buffer.vlCopy && buffer.vlCopy.length == size) HEAPU8.set(buffer.vlCopy, mem);
    else if (size > 0) GLctx.getBufferSubData(target, 0, HEAPU8, mem, size);
    VLGL.mapped.set(buffer, {mem: mem, size: size, access: access});
    return mem;
  },

  glUnmapBuffer__deps: ['$VLGL', 'free'],
  glUnmapBuffer: function(target) {
    var binding = {0x8892: 0x8894, 0x8893: 0x8895, 0x88EB: 0x88ED, 0x88EC: 0x88EF}[target];
    var buffer = binding ? GLctx.getParameter(binding) : null;
    var m = buffer && VLGL.mapped && VLGL.mapped.get(buffer);
    if (!m) return 0;
    VLGL.mapped.delete(buffer);
    if (m.access != 0x88B8 /* READ_ONLY */ && m.size > 0) {
      GLctx.bufferSubData(target, 0, HEAPU8, m.mem, m.size);
      buffer.vlCopy = HEAPU8.slice(m.mem, m.mem + m.size);
    }
    _free(m.mem);
    return 1;
  },
});
