// Browser probe: the smallest program that goes the whole way the demo will
// go in the browser. It draws with WebGL 2, decodes a PNG with libpng and an
// Ogg Vorbis track with libvorbisfile (both read from the preloaded file
// system), plays the track through Web Audio and takes its picture clock
// from the audio clock.
//
// What to look for: the left half shows probe.png (four coloured quarters),
// the right half's colour is a function of the picture clock (colourAt), and
// the track's clicks are heard at the picture times the test expects.
//
// The page calls probe_start() from a click (browsers start sound only after
// a user gesture); probe_snapshot() draws a given time and returns its pixels.
#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../vl_web_audio.h"

// The page's side of the probe (probe_lib.js).
extern "C" {
void vlwProbeReady(int width, int height, int rate, int channels);
void vlwProbeFrame(double picture);
}

namespace {

// Sound queued ahead of the audio clock. A hidden tab runs timers once a
// second at worst, and a busy main thread feeds nothing while it is busy:
// the lead covers both, and only the lead is lost when the page stalls longer.
constexpr double kLead = 1.5;
// A chunk is one AudioBufferSourceNode: about 0.19 s at 44.1 kHz, so a lead
// is eight nodes in flight.
constexpr int kChunkFrames = 8192;
// How often the timer tops up the queue besides the frames, in ms.
constexpr double kFeedIntervalMs = 100.0;

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gContext = 0;
int gWidth = 0, gHeight = 0;
GLuint gProgram = 0, gTexture = 0, gVao = 0, gVbo = 0;
GLint gUniTex = -1, gUniColour = -1, gUniUseTex = -1;

OggVorbis_File gTrack;
bool gTrackOpen = false;
bool gTrackEnded = false;
int gRate = 0, gChannels = 0;
std::vector<float> gChunk;  // planar: channel c at c * kChunkFrames

bool gPlaying = false;
double gStart = 0.0;  // audio-clock time at which the track's first frame sounds
double gNext = 0.0;   // audio-clock time of the next frame to queue
double gLastPicture = 0.0;
long gSkippedFrames = 0;

void fail(const char *what) {
    std::fprintf(stderr, "probe: %s\n", what);
}

// --- picture ------------------------------------------------------------------

const char *kVertex = R"(#version 300 es
in vec2 pos;
out vec2 uv;
void main() {
    // The image fills the left half: x from -1 to 0, y from 1 (its top row) to -1.
    uv = vec2(pos.x + 1.0, 0.5 - pos.y * 0.5);
    gl_Position = vec4(pos, 0.0, 1.0);
}
)";

const char *kFragment = R"(#version 300 es
precision mediump float;
in vec2 uv;
uniform sampler2D tex;
uniform vec4 colour;
uniform int useTex;
out vec4 fragColour;
void main() {
    fragColour = useTex != 0 ? texture(tex, uv) : colour;
}
)";

GLuint compile(GLenum kind, const char *text) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "probe: shader: %s\n", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

bool createProgram() {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragment);
    if (!vs || !fs) return false;
    gProgram = glCreateProgram();
    glAttachShader(gProgram, vs);
    glAttachShader(gProgram, fs);
    glBindAttribLocation(gProgram, 0, "pos");
    glLinkProgram(gProgram);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(gProgram, GL_LINK_STATUS, &ok);
    if (!ok) return false;
    gUniTex = glGetUniformLocation(gProgram, "tex");
    gUniColour = glGetUniformLocation(gProgram, "colour");
    gUniUseTex = glGetUniformLocation(gProgram, "useTex");

    // Two quads as triangle fans: the left half, then the right half.
    const float quads[] = {-1, -1, 0, -1, 0, 1, -1, 1, 0, -1, 1, -1, 1, 1, 0, 1};
    glGenVertexArrays(1, &gVao);
    glBindVertexArray(gVao);
    glGenBuffers(1, &gVbo);
    glBindBuffer(GL_ARRAY_BUFFER, gVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quads, quads, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    return true;
}

bool loadTexture(const char *path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "probe: %s: %s\n", path, image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "probe: %s: %s\n", path, image.message);
        return false;
    }
    glGenTextures(1, &gTexture);
    glBindTexture(GL_TEXTURE_2D, gTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

// The right half's colour at picture time t; the page's test computes the
// same function, so a frame drawn at t shows which t it was drawn at.
void colourAt(double t, float out[3]) {
    double f = t - std::floor(t);
    out[0] = static_cast<float>(f);
    out[1] = static_cast<float>(1.0 - f);
    out[2] = static_cast<float>(0.5 + 0.5 * std::sin(t));
}

void draw(double t) {
    glViewport(0, 0, gWidth, gHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(gProgram);
    glBindVertexArray(gVao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gTexture);
    glUniform1i(gUniTex, 0);
    glUniform1i(gUniUseTex, 1);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    float c[3];
    colourAt(t, c);
    glUniform1i(gUniUseTex, 0);
    glUniform4f(gUniColour, c[0], c[1], c[2], 1.0f);
    glDrawArrays(GL_TRIANGLE_FAN, 4, 4);
}

// --- sound ----------------------------------------------------------------------

// Decodes up to `frames` frames into gChunk (planar); returns the count.
int decode(int frames) {
    int got = 0;
    while (got < frames && !gTrackEnded) {
        float **pcm = nullptr;
        int bitstream = 0;
        long n = ov_read_float(&gTrack, &pcm, frames - got, &bitstream);
        if (n == 0) {
            gTrackEnded = true;
        } else if (n > 0) {
            for (int c = 0; c < gChannels; ++c)
                std::copy(pcm[c], pcm[c] + n, gChunk.begin() + c * kChunkFrames + got);
            got += static_cast<int>(n);
        }
        // A negative result is a hole in the stream: the decoder has moved past it.
    }
    return got;
}

// Keeps kLead seconds queued. When the queue ran dry (a stall longer than
// the lead), the frames whose time has passed are decoded and dropped, so
// the track stays where the clock is instead of falling behind it.
void feed() {
    if (!gPlaying) return;
    const double now = vlwAudioTime();
    if (gNext < now + 0.01) {
        long late = std::lround((now + 0.05 - gNext) * gRate);
        gNext += static_cast<double>(late) / gRate;
        gSkippedFrames += late;
        while (late > 0 && !gTrackEnded) late -= decode(static_cast<int>(std::min<long>(late, kChunkFrames)));
    }
    while (gNext < now + kLead && !gTrackEnded) {
        int n = decode(kChunkFrames);
        if (n == 0) break;
        std::vector<float *> planes(gChannels);
        for (int c = 0; c < gChannels; ++c) planes[c] = gChunk.data() + c * kChunkFrames;
        vlwAudioQueue(planes.data(), gChannels, n, gNext);
        gNext += static_cast<double>(n) / gRate;
    }
}

void feedTimer(void *) {
    feed();
}

// Seconds of the track now being heard; the pictures are drawn for it. It
// never goes back, since the heard time is extrapolated between the audio
// thread's reports.
double pictureClock() {
    if (!gPlaying) return 0.0;
    double t = std::max(vlwAudioHeardTime() - gStart, gLastPicture);
    gLastPicture = t;
    return t;
}

void frame() {
    feed();
    double t = pictureClock();
    draw(t);
    vlwProbeFrame(t);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int probe_start() {
    if (gPlaying || !gTrackOpen) return gPlaying ? 1 : 0;
    if (!vlwAudioOpen(gRate, gChannels)) {
        fail("no Web Audio");
        return 0;
    }
    // A little ahead, so the first chunk is not queued late.
    gStart = vlwAudioTime() + 0.1;
    gNext = gStart;
    gPlaying = true;
    feed();
    return 1;
}

EMSCRIPTEN_KEEPALIVE double probe_start_time() {
    return gStart;
}

EMSCRIPTEN_KEEPALIVE long probe_skipped_frames() {
    return gSkippedFrames;
}

// Draws picture time t and returns its pixels (RGBA, bottom row first).
EMSCRIPTEN_KEEPALIVE unsigned char *probe_snapshot(double t) {
    static std::vector<unsigned char> pixels;
    pixels.resize(static_cast<size_t>(gWidth) * gHeight * 4);
    draw(t);
    glReadPixels(0, 0, gWidth, gHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels.data();
}

}  // extern "C"

int main() {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.antialias = EM_TRUE;
    gContext = emscripten_webgl_create_context("#canvas", &attrs);
    if (gContext <= 0) {
        fail("no WebGL 2 context");
        return 1;
    }
    emscripten_webgl_make_context_current(gContext);
    emscripten_get_canvas_element_size("#canvas", &gWidth, &gHeight);

    if (!createProgram() || !loadTexture("data/probe.png")) return 1;

    if (ov_fopen("data/probe.ogg", &gTrack) != 0) {
        fail("data/probe.ogg: not Ogg Vorbis");
        return 1;
    }
    gTrackOpen = true;
    vorbis_info *info = ov_info(&gTrack, -1);
    gRate = static_cast<int>(info->rate);
    gChannels = info->channels;
    gChunk.assign(static_cast<size_t>(kChunkFrames) * gChannels, 0.0f);

    emscripten_set_interval(feedTimer, kFeedIntervalMs, nullptr);
    emscripten_set_main_loop(frame, 0, false);
    vlwProbeReady(gWidth, gHeight, gRate, gChannels);
    return 0;
}
