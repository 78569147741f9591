// The Wayland host: xdg-shell window, EGL context, keyboard, scale,
// visibility by frame callbacks, and the screen saver held off.
#include "vl_wayland.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dbus/dbus.h>
#include <errno.h>
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <wayland-egl.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef VL_HAVE_LIBDECOR
#include <libdecor.h>
#endif

#include "fractional-scale-v1-client-protocol.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

// Points at a string literal handed to fail(), so there is nothing to free. WlCreateScene clears
// it on entry: null after the call means it succeeded.
const char *vl_wl_scene_error;
// The picture's size in device pixels, settled once in WlCreateScene. Later configures change the
// window's size below, not this one.
int vl_wl_width, vl_wl_height;
// The buffer's size in device pixels, written by applySize from the logical size and the scale.
int vl_wl_window_width, vl_wl_window_height;
double vl_wl_scale = 1;
// Cleared by Escape, a close request or a libdecor error. The handlers destroy nothing themselves:
// the frame loop sees the flag and runs the teardown.
char vl_wl_isrunning;
// Set by updateHidden when a frame callback is overdue, cleared by onFrameDone when one arrives.
int vl_wl_hidden;
// What the compositor reported in its last configure, not what the caller asked for.
int vl_wl_fullscreen;
// Doubles as state: releaseBus compares this name to learn which service holds the inhibition, so
// it may be reset only after releaseBus has run.
const char *vl_wl_inhibitor = "none";

namespace {

// onGlobal ignores outputs beyond this number.
constexpr int kMaxOutputs = 8;
struct Output {
    wl_output *output = nullptr;
    // The registry's number for the global. A removal names the output by this and not by its
    // proxy.
    uint32_t name = 0;
    int mode_w = 0, mode_h = 0;  // the current mode, in device pixels
    int scale = 1;
    bool entered = false;  // the window is on it
};

std::string title = "Vesperlume", app_id = "vesperlume";

wl_display *display;
wl_registry *registry;
wl_compositor *compositor;
xdg_wm_base *wm_base;
wl_seat *seat;
wl_shm *shm;
wl_cursor_theme *cursor_theme;
wl_surface *cursor_surface;
// The scale cursor_theme was loaded at; arrowCursor loads the theme again when the window's scale
// no longer matches.
int cursor_scale;
wl_keyboard *keyboard;
wl_pointer *pointer;
wp_viewporter *viewporter;
wp_fractional_scale_manager_v1 *fractional_manager;
zxdg_decoration_manager_v1 *decoration_manager;
zwp_idle_inhibit_manager_v1 *idle_manager;
// The first noutputs entries are in use, without gaps. Their order can change, since a removal
// moves the last entry into the hole.
Output outputs[kMaxOutputs];
int noutputs;

wl_surface *surface;
xdg_surface *shell_surface;
xdg_toplevel *toplevel;
zxdg_toplevel_decoration_v1 *decoration;
wp_viewport *viewport;
wp_fractional_scale_v1 *fractional;
zwp_idle_inhibitor_v1 *idle_inhibitor;
// Non-null from WlSwap until the compositor's answer. WlFrameDue is nothing but a test of this
// pointer.
wl_callback *frame_callback;

xkb_context *xkb;
// Replaced together with key_state by onKeymap; both are null until a keymap has been read.
xkb_keymap *keymap;
xkb_state *key_state;

EGLDisplay egl_display = EGL_NO_DISPLAY;
EGLContext egl_context = EGL_NO_CONTEXT;
EGLSurface egl_surface = EGL_NO_SURFACE;
wl_egl_window *egl_window;

#ifdef VL_HAVE_LIBDECOR
libdecor *decor;
libdecor_frame *decor_frame;
#endif

// A private connection, because releaseBus closes it, which libdbus forbids for a shared one. Null
// when the compositor's own inhibitor is used.
DBusConnection *bus;
// The number the service gave for the inhibition; it has to be handed back to end it.
unsigned int bus_cookie;

bool configured;     // the first configure has come and been acked
int want_w, want_h;  // windowed: the size asked for, in device pixels
int conf_w, conf_h;  // the last configure's logical size (0: ours to choose)
// The surface's size in the compositor's units, before the scale is applied.
int logical_w, logical_h;
double fractional_scale;  // 0 until the compositor names one
int resized;              // VL_WL_RESIZED since the last WlPumpEvents
double frame_asked_at;    // when the pending frame callback was asked for

// Monotonic, so that setting the system's clock cannot make a pending frame look overdue.
double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Ends a failed WlCreateScene at any stage: WlRestoreScene takes down whatever exists by then. The
// pointer is kept, not the text, so `why` must outlive the call. The -1 lets callers return the
// result directly.
int fail(const char *why)
{
    vl_wl_scene_error = why;
    WlRestoreScene();
    vl_wl_scene_error = why;
    return -1;
}

// The scale the buffer is drawn at: the compositor's fractional one where it
// names it, else the largest integer scale of the outputs the window is on
// (before it is on any, the first output's).
double currentScale(bool *fractional_out)
{
    *fractional_out = fractional_scale > 0 && viewport;
    // The viewport is required as well: without it a buffer of a fractional scale cannot be mapped
    // onto the logical size.
    if (*fractional_out)
        return fractional_scale;
    // Across outputs of scale 1 and 2 the result is 2: the picture is then shrunk on the first
    // rather than enlarged on the second.
    int s = 0;
    for (int i = 0; i < noutputs; i++)
        if (outputs[i].entered && outputs[i].scale > s)
            s = outputs[i].scale;
    if (s == 0)
        s = noutputs ? outputs[0].scale : 1;
    // Keeps the divisor in applySize at 1 or more, whatever factor an output announced.
    return s < 1 ? 1 : s;
}

// Takes the logical size and the scale into the buffer's size, the viewport
// and the opaque region; marks VL_WL_RESIZED when the buffer changed.
void applySize()
{
    bool frac;
    const double scale = currentScale(&frac);
    // Both must be given; a zero in either leaves the whole size to us.
    if (conf_w > 0 && conf_h > 0) {
        logical_w = conf_w;
        logical_h = conf_h;
    } else {
        // Ours to choose: the size asked for, in device pixels.
        logical_w = std::max(1, (int)std::lround(want_w / scale));
        // Asked for 1024x768 at scale 1.25, this gives 819x614 logical, and the fractional branch
        // below rounds that back up to a 1024x768 buffer. At integer scale 2 it is 512x384 logical
        // and again 1024x768.
        logical_h = std::max(1, (int)std::lround(want_h / scale));
    }
    int bw, bh;
    if (frac) {
        bw = (int)std::lround(logical_w * scale);
        bh = (int)std::lround(logical_h * scale);
        // The viewport's destination does the scaling here, so the buffer scale has to be 1, or
        // the surface would be scaled twice.
        wl_surface_set_buffer_scale(surface, 1);
        wp_viewport_set_destination(viewport, logical_w, logical_h);
    } else {
        // The cast loses nothing: without a fractional scale, currentScale returns a whole number.
        const int s = (int)scale;
        bw = logical_w * s;
        bh = logical_h * s;
        wl_surface_set_buffer_scale(surface, s);
    }
    vl_wl_scale = scale;
    // Tells the compositor that nothing behind the picture shows through. The region is in logical
    // units and is copied by the request, so it can be destroyed at once. It takes effect with the
    // next commit of the surface.
    wl_region *opaque = wl_compositor_create_region(compositor);
    wl_region_add(opaque, 0, 0, logical_w, logical_h);
    wl_surface_set_opaque_region(surface, opaque);
    wl_region_destroy(opaque);
    // Compositors repeat configures with an unchanged size, for instance when the focus moves;
    // those must not make the caller rebuild anything.
    if (bw != vl_wl_window_width || bh != vl_wl_window_height) {
        vl_wl_window_width = bw;
        vl_wl_window_height = bh;
        // The first configure comes before the EGL window exists. WlCreateScene then makes that
        // window with the size stored here.
        if (egl_window)
            wl_egl_window_resize(egl_window, bw, bh, 0, 0);
        // Stays set until WlPumpEvents collects it, so several changes between two pumps are
        // reported once.
        resized |= VL_WL_RESIZED;
    }
}

// ---- Shell ------------------------------------------------------------------

void onPing(void *, xdg_wm_base *base, uint32_t serial)
{
    // A client that leaves pings unanswered may be treated as hung by the compositor.
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener wm_base_listener = {onPing};

// Closes a configure sequence: onToplevelConfigure has stored the size and states by now, and they
// are applied here. The acknowledgement has to go out before the commit that shows the new size,
// which the next WlSwap makes.
void onSurfaceConfigure(void *, xdg_surface *s, uint32_t serial)
{
    xdg_surface_ack_configure(s, serial);
    configured = true;
    applySize();
}
const xdg_surface_listener shell_surface_listener = {onSurfaceConfigure};

// Only stores what it is told; w and h are logical, and 0 leaves the choice to the client.
// onSurfaceConfigure applies them.
void onToplevelConfigure(void *, xdg_toplevel *, int32_t w, int32_t h, wl_array *states)
{
    conf_w = w;
    conf_h = h;
    int full = 0;
    const uint32_t *state;
    // A wl_array counts bytes, not elements, hence the char pointers: two states give a size of 8.
    for (state = (const uint32_t *)states->data; (const char *)state < (const char *)states->data + states->size;
         state++)
        if (*state == XDG_TOPLEVEL_STATE_FULLSCREEN)
            full = 1;
    vl_wl_fullscreen = full;
}
void onToplevelClose(void *, xdg_toplevel *)
{
    vl_wl_isrunning = 0;
}
// Bound at version 1: configure_bounds and wm_capabilities never come.
const xdg_toplevel_listener toplevel_listener = {onToplevelConfigure, onToplevelClose, nullptr, nullptr};

// A window may straddle several outputs, so each output carries its own flag, and the scale is
// worked out again after every change.
void onEnter(void *, wl_surface *, wl_output *o)
{
    for (int i = 0; i < noutputs; i++)
        if (outputs[i].output == o)
            outputs[i].entered = true;
    // Before the first configure no size is settled. The flag is kept, and the applySize of that
    // configure takes it into account.
    if (configured)
        applySize();
}
// After the last output is left no flag remains, and currentScale falls back to the first output's
// scale.
void onLeave(void *, wl_surface *, wl_output *o)
{
    for (int i = 0; i < noutputs; i++)
        if (outputs[i].output == o)
            outputs[i].entered = false;
    if (configured)
        applySize();
}
const wl_surface_listener surface_listener = {onEnter, onLeave};

void onPreferredScale(void *, wp_fractional_scale_v1 *, uint32_t scale120)
{
    // The protocol counts in 120ths to stay in integers: 150 is 1.25, 180 is 1.5.
    fractional_scale = scale120 / 120.0;
    if (configured)
        applySize();
}
const wp_fractional_scale_v1_listener fractional_listener = {onPreferredScale};

// The answer to the request WlSwap made: clearing the pointer makes WlFrameDue true again. An
// answer also proves that the window is being shown.
void onFrameDone(void *, wl_callback *cb, uint32_t)
{
    wl_callback_destroy(cb);
    if (cb == frame_callback)
        frame_callback = nullptr;
    vl_wl_hidden = 0;
}
const wl_callback_listener frame_listener = {onFrameDone};

// The mode the compositor chose for the window's frame. Nothing follows from
// it: a compositor that answers client-side here draws none, and the window
// then has none (libdecor takes only windows where no manager is offered).
void onDecorationConfigure(void *, zxdg_toplevel_decoration_v1 *, uint32_t) {}
const zxdg_toplevel_decoration_v1_listener decoration_listener = {onDecorationConfigure};

// ---- Client-side decorations (libdecor) -------------------------------------

#ifdef VL_HAVE_LIBDECOR
void onDecorError(libdecor *, libdecor_error, const char *message)
{
    fprintf(stderr, "%s: window decorations: %s\n", program_invocation_short_name, message);
    // Ends the loop as a close would, so the normal teardown still runs.
    vl_wl_isrunning = 0;
}
// Filled in by decorate(); the reserved entries stay null.
libdecor_interface decor_interface;

// Does in one callback what onToplevelConfigure and onSurfaceConfigure do for a plain xdg window:
// take the size and state, then apply them.
void onDecorConfigure(libdecor_frame *frame, libdecor_configuration *conf, void *)
{
    int w = 0, h = 0;
    // False when the configure names no size; the zeros make applySize use the size asked for.
    if (!libdecor_configuration_get_content_size(conf, frame, &w, &h))
        w = h = 0;
    libdecor_window_state state;
    if (libdecor_configuration_get_window_state(conf, &state))
        vl_wl_fullscreen = (state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
    conf_w = w;
    conf_h = h;
    configured = true;
    // Has to run before the state below is made, because it settles logical_w and logical_h.
    applySize();
    // The frame is drawn around the content's logical size.
    libdecor_state *content = libdecor_state_new(logical_w, logical_h);
    // Acknowledges the configure and resizes the frame to fit the content.
    libdecor_frame_commit(frame, content, conf);
    libdecor_state_free(content);
}
void onDecorClose(libdecor_frame *, void *)
{
    vl_wl_isrunning = 0;
}
// libdecor asks for this when changes to its frame wait for a commit of the window's own surface.
void onDecorCommit(libdecor_frame *, void *)
{
    wl_surface_commit(surface);
}
void onDecorDismissPopup(libdecor_frame *, const char *, void *) {}
// libdecor keeps the pointer for as long as the frame lives, so this cannot be a local of
// decorate().
libdecor_frame_interface decor_frame_interface;

// A window with a frame drawn by libdecor's plugin: GNOME draws none for its
// clients. False where libdecor cannot start; the window then has none.
bool decorate()
{
    // The handlers have to be in place before libdecor_new and libdecor_decorate receive the
    // tables.
    decor_interface.error = onDecorError;
    decor_frame_interface.configure = onDecorConfigure;
    decor_frame_interface.close = onDecorClose;
    decor_frame_interface.commit = onDecorCommit;
    decor_frame_interface.dismiss_popup = onDecorDismissPopup;
    decor = libdecor_new(display, &decor_interface);
    if (!decor)
        return false;
    decor_frame = libdecor_decorate(decor, surface, &decor_frame_interface, nullptr);
    if (!decor_frame) {
        // Leaves no half-made state: the caller goes on with a plain xdg window on the same
        // surface.
        libdecor_unref(decor);
        decor = nullptr;
        return false;
    }
    libdecor_frame_set_title(decor_frame, title.c_str());
    libdecor_frame_set_app_id(decor_frame, app_id.c_str());
    // Asks for the window to be shown, which brings the first configure that WlCreateScene waits
    // for.
    libdecor_frame_map(decor_frame);
    return true;
}
#endif

// ---- Outputs ----------------------------------------------------------------

Output *outputFor(wl_output *o)
{
    for (int i = 0; i < noutputs; i++)
        if (outputs[i].output == o)
            return &outputs[i];
    // Reached for an output that is not in the table; the callers then ignore the event.
    return nullptr;
}
void onGeometry(void *, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *, const char *, int32_t)
{
}
// An output may list several modes, so those without the current flag are skipped. The size is
// what "desktop" is taken from.
void onMode(void *, wl_output *o, uint32_t flags, int32_t w, int32_t h, int32_t)
{
    Output *out = outputFor(o);
    if (out && (flags & WL_OUTPUT_MODE_CURRENT)) {
        out->mode_w = w;
        out->mode_h = h;
    }
}
void onOutputDone(void *, wl_output *) {}
void onScale(void *, wl_output *o, int32_t factor)
{
    if (Output *out = outputFor(o))
        out->scale = factor;
    // An output's scale can be changed while the window is on it, so the buffer follows at once.
    if (configured)
        applySize();
}
// Bound at version 2: name and description never come.
const wl_output_listener output_listener = {onGeometry, onMode, onOutputDone, onScale, nullptr, nullptr};

// ---- Keyboard and pointer ---------------------------------------------------

void onKeymap(void *, wl_keyboard *, uint32_t format, int32_t fd, uint32_t size)
{
    // The descriptor belongs to the client, so it is closed here even though the keymap is not
    // used.
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !xkb) {
        close(fd);
        return;
    }
    void *text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid without the descriptor.
    close(fd);
    if (text == MAP_FAILED)
        return;
    // The length is bounded by the mapping's size, so a text without a closing zero is not read
    // past its end.
    xkb_keymap *map = xkb_keymap_new_from_buffer(xkb, (const char *)text, strnlen((const char *)text, size),
                                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    // A keymap that does not compile leaves the previous one in use.
    if (!map)
        return;
    // Both old objects go only after the new keymap has compiled. The new state starts with no
    // modifiers until onModifiers reports them.
    if (key_state)
        xkb_state_unref(key_state);
    if (keymap)
        xkb_keymap_unref(keymap);
    keymap = map;
    key_state = xkb_state_new(keymap);
}
void onKeyboardEnter(void *, wl_keyboard *, uint32_t, wl_surface *, wl_array *) {}
void onKeyboardLeave(void *, wl_keyboard *, uint32_t, wl_surface *) {}
// `key` is an evdev code. Either way of finding Escape below clears the running flag and leaves
// the rest to the frame loop.
void onKey(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t key, uint32_t state)
{
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED)
        return;
    if (!keymap) {
        // No keymap to read (a compositor that sends none): evdev's Escape.
        if (key == 1)
            vl_wl_isrunning = 0;
        return;
    }
    // The key's symbol without modifiers, as X11's index 0: Shift+Escape
    // ends the demo too, whatever the modifiers make of it.
    const xkb_keycode_t code = key + 8;
    const xkb_keysym_t *syms;
    // Layout 0, level 0: the unshifted symbol of the first layout. XKB's codes lie 8 above
    // evdev's, so evdev's 1 is looked up as 9. A key can carry several symbols or none, hence the
    // loop.
    int n = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
    for (int i = 0; i < n; i++)
        if (syms[i] == XKB_KEY_Escape)
            vl_wl_isrunning = 0;
    // The symbol under the modifiers and layout now active. It finds an Escape that the lookup
    // above misses, such as one placed on another layout or level.
    if (key_state && xkb_state_key_get_one_sym(key_state, code) == XKB_KEY_Escape)
        vl_wl_isrunning = 0;
}
// Keeps key_state in step with the compositor, which tracks the modifiers for its clients. `group`
// is the active layout and goes in as the locked one.
void onModifiers(void *, wl_keyboard *, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)
{
    if (key_state)
        xkb_state_update_mask(key_state, depressed, latched, locked, 0, 0, group);
}
void onRepeatInfo(void *, wl_keyboard *, int32_t, int32_t) {}
const wl_keyboard_listener keyboard_listener = {onKeymap, onKeyboardEnter, onKeyboardLeave,
                                                onKey,    onModifiers,     onRepeatInfo};

// The arrow of the user's cursor theme (XCURSOR_THEME, XCURSOR_SIZE), else
// wayland-cursor's own, at the window's integer scale; false without one.
bool arrowCursor(wl_pointer *p, uint32_t serial)
{
    // Rounded up, since a buffer scale is an integer and this surface has no viewport: at 1.25 the
    // arrow is loaded at 2 and the compositor shrinks it.
    const int scale = std::max(1, (int)std::ceil(vl_wl_scale));
    if (!shm || !compositor)
        return false;
    // The images belong to the theme and were made for one scale, so a change of scale needs the
    // theme loaded again.
    if (cursor_theme && cursor_scale != scale) {
        wl_cursor_theme_destroy(cursor_theme);
        cursor_theme = nullptr;
    }
    if (!cursor_theme) {
        const char *size = getenv("XCURSOR_SIZE");
        // A size that is missing, not a number or not positive becomes 24. At scale 2 the theme is
        // then loaded at 48 pixels.
        const int px = size && atoi(size) > 0 ? atoi(size) : 24;
        cursor_theme = wl_cursor_theme_load(getenv("XCURSOR_THEME"), px * scale, shm);
        cursor_scale = scale;
    }
    // "left_ptr" is the traditional X11 name of the arrow, "default" the one newer themes use.
    wl_cursor *arrow = cursor_theme ? wl_cursor_theme_get_cursor(cursor_theme, "left_ptr") : nullptr;
    if (!arrow && cursor_theme)
        arrow = wl_cursor_theme_get_cursor(cursor_theme, "default");
    if (!arrow || arrow->image_count < 1)
        return false;
    // The first image alone is used, so an animated cursor stands still.
    wl_cursor_image *image = arrow->images[0];
    // The buffer is owned by the theme and must not be destroyed here.
    wl_buffer *buffer = wl_cursor_image_get_buffer(image);
    if (!buffer)
        return false;
    // Made once and used again at each later enter; WlRestoreScene destroys it.
    if (!cursor_surface)
        cursor_surface = wl_compositor_create_surface(compositor);
    wl_surface_set_buffer_scale(cursor_surface, scale);
    wl_surface_attach(cursor_surface, buffer, 0, 0);
    wl_surface_damage(cursor_surface, 0, 0, (int)image->width, (int)image->height);
    wl_surface_commit(cursor_surface);
    // The hotspot is wanted in logical units while the image counts pixels: 8 at scale 2 becomes
    // 4.
    wl_pointer_set_cursor(p, serial, cursor_surface, (int)image->hotspot_x / scale, (int)image->hotspot_y / scale);
    return true;
}

// Runs each time the pointer comes onto one of the client's surfaces. The cursor has to be set
// with this event's serial, or the compositor ignores the request.
void onPointerEnter(void *, wl_pointer *p, uint32_t serial, wl_surface *entered, wl_fixed_t, wl_fixed_t)
{
    // The frame's parts (libdecor's) set their own cursors.
    if (entered != surface)
        return;
    // No cursor over the fullscreen picture; over a window, the arrow: a
    // Wayland client that sets none shows whatever the pointer last was.
    if (vl_wl_fullscreen)
        wl_pointer_set_cursor(p, serial, nullptr, 0, 0);
    else
        arrowCursor(p, serial);
}
void onPointerLeave(void *, wl_pointer *, uint32_t, wl_surface *) {}
void onPointerMotion(void *, wl_pointer *, uint32_t, wl_fixed_t, wl_fixed_t) {}
void onPointerButton(void *, wl_pointer *, uint32_t, uint32_t, uint32_t, uint32_t) {}
void onPointerAxis(void *, wl_pointer *, uint32_t, uint32_t, wl_fixed_t) {}
void onPointerFrame(void *, wl_pointer *) {}
void onPointerAxisSource(void *, wl_pointer *, uint32_t) {}
void onPointerAxisStop(void *, wl_pointer *, uint32_t, uint32_t) {}
void onPointerAxisDiscrete(void *, wl_pointer *, uint32_t, int32_t) {}
// Bound at version 5: the later events (axis_value120 ...) never come.
const wl_pointer_listener pointer_listener = {
    .enter = onPointerEnter,
    .leave = onPointerLeave,
    .motion = onPointerMotion,
    .button = onPointerButton,
    .axis = onPointerAxis,
    .frame = onPointerFrame,
    .axis_source = onPointerAxisSource,
    .axis_stop = onPointerAxisStop,
    .axis_discrete = onPointerAxisDiscrete,
    .axis_value120 = nullptr,
};

// Each event carries the full set of capabilities, so it is compared with the devices held: a new
// one is fetched, one that has gone is released. This also covers a keyboard plugged in while the
// demo runs.
void onCapabilities(void *, wl_seat *s, uint32_t caps)
{
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard) {
        keyboard = wl_seat_get_keyboard(s);
        wl_keyboard_add_listener(keyboard, &keyboard_listener, nullptr);
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && keyboard) {
        wl_keyboard_destroy(keyboard);
        keyboard = nullptr;
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !pointer) {
        pointer = wl_seat_get_pointer(s);
        wl_pointer_add_listener(pointer, &pointer_listener, nullptr);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && pointer) {
        wl_pointer_destroy(pointer);
        pointer = nullptr;
    }
}
void onSeatName(void *, wl_seat *, const char *) {}
const wl_seat_listener seat_listener = {onCapabilities, onSeatName};

// ---- Registry ---------------------------------------------------------------

void *bind(uint32_t name, const wl_interface *iface, uint32_t offered, uint32_t wanted)
{
    // Binding above the offered version is a protocol error, and `wanted` caps it at what the
    // listeners handle. An offer of 9 with 5 wanted binds 5; an offer of 3 binds 3.
    return wl_registry_bind(registry, name, iface, offered < wanted ? offered : wanted);
}

// Called once per global, in whatever order the compositor lists them. The optional ones stay null
// where they are not offered, and later code tests for that; WlCreateScene insists on the
// compositor and xdg_wm_base.
void onGlobal(void *, wl_registry *, uint32_t name, const char *iface, uint32_t version)
{
    // wl_surface's buffer scale, which applySize relies on, came with version 3.
    if (!strcmp(iface, wl_compositor_interface.name) && version >= 3) {
        compositor = (wl_compositor *)bind(name, &wl_compositor_interface, version, 4);
    } else if (!strcmp(iface, xdg_wm_base_interface.name)) {
        wm_base = (xdg_wm_base *)bind(name, &xdg_wm_base_interface, version, 1);
        xdg_wm_base_add_listener(wm_base, &wm_base_listener, nullptr);
    } else if (!strcmp(iface, wl_seat_interface.name) && !seat) {
        seat = (wl_seat *)bind(name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(seat, &seat_listener, nullptr);
    } else if (!strcmp(iface, wl_shm_interface.name) && !shm) {
        shm = (wl_shm *)bind(name, &wl_shm_interface, version, 1);
    } else if (!strcmp(iface, wl_output_interface.name) && version >= 2 && noutputs < kMaxOutputs) {
        // Version 2 is demanded above because the output's scale event came with it.
        Output &o = outputs[noutputs++];
        o = Output{};
        o.name = name;
        o.output = (wl_output *)bind(name, &wl_output_interface, version, 2);
        wl_output_add_listener(o.output, &output_listener, nullptr);
    } else if (!strcmp(iface, wp_viewporter_interface.name)) {
        viewporter = (wp_viewporter *)bind(name, &wp_viewporter_interface, version, 1);
    } else if (!strcmp(iface, wp_fractional_scale_manager_v1_interface.name)) {
        fractional_manager =
            (wp_fractional_scale_manager_v1 *)bind(name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (!strcmp(iface, zxdg_decoration_manager_v1_interface.name)) {
        decoration_manager =
            (zxdg_decoration_manager_v1 *)bind(name, &zxdg_decoration_manager_v1_interface, version, 1);
    } else if (!strcmp(iface, zwp_idle_inhibit_manager_v1_interface.name)) {
        idle_manager = (zwp_idle_inhibit_manager_v1 *)bind(name, &zwp_idle_inhibit_manager_v1_interface, version, 1);
    }
}
// Acts on outputs alone; the removal of any other global matches no entry.
void onGlobalRemove(void *, wl_registry *, uint32_t name)
{
    for (int i = 0; i < noutputs; i++) {
        if (outputs[i].name == name) {
            wl_output_destroy(outputs[i].output);
            // Fills the gap with the last entry: A, B, C without A becomes C, B. When the removed
            // one is itself the last, it is copied onto itself and then cleared below.
            outputs[i] = outputs[--noutputs];
            outputs[noutputs] = Output{};
            if (configured)
                applySize();
            return;
        }
    }
}
const wl_registry_listener registry_listener = {onGlobal, onGlobalRemove};

// ---- The screen saver over the session bus -----------------------------------

// One Inhibit call; true with the cookie when the service answered.
bool callInhibit(const char *service, const char *path, const char *iface, bool gnome)
{
    DBusMessage *msg = dbus_message_new_method_call(service, path, iface, "Inhibit");
    if (!msg)
        return false;
    const char *app = app_id.c_str(), *reason = "Playing a demo";
    dbus_uint32_t xid = 0, flags = 8;  // GNOME's "idle" inhibit flag
    bool ok;
    // The two services take different arguments: GNOME wants the application, a window id (0 for
    // none), the reason and the flags; the freedesktop one just the application and the reason.
    if (gnome)
        ok = dbus_message_append_args(msg, DBUS_TYPE_STRING, &app, DBUS_TYPE_UINT32, &xid, DBUS_TYPE_STRING, &reason,
                                      DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID);
    else
        ok = dbus_message_append_args(msg, DBUS_TYPE_STRING, &app, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID);
    DBusError err;
    dbus_error_init(&err);
    // Waits at most a second for the reply, so a silent service delays the start but does not stop
    // it.
    DBusMessage *reply = ok ? dbus_connection_send_with_reply_and_block(bus, msg, 1000, &err) : nullptr;
    dbus_message_unref(msg);
    dbus_uint32_t cookie = 0;
    // Without a reply the arguments are not looked at, and the call counts as refused.
    ok = reply && dbus_message_get_args(reply, &err, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
    if (reply)
        dbus_message_unref(reply);
    dbus_error_free(&err);
    if (ok)
        bus_cookie = cookie;
    return ok;
}

void releaseBus()
{
    if (!bus)
        return;
    // The inhibitor's name tells which service to call. With "none" the bus was reached but no
    // service agreed, and the connection is just closed.
    const bool gnome = !strcmp(vl_wl_inhibitor, "org.gnome.SessionManager");
    if (gnome || !strcmp(vl_wl_inhibitor, "org.freedesktop.ScreenSaver")) {
        // The method's spelling differs between the two: "Uninhibit" for GNOME, "UnInhibit" for
        // freedesktop.
        DBusMessage *msg =
            gnome ? dbus_message_new_method_call("org.gnome.SessionManager", "/org/gnome/SessionManager",
                                                 "org.gnome.SessionManager", "Uninhibit")
                  : dbus_message_new_method_call("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                 "org.freedesktop.ScreenSaver", "UnInhibit");
        if (msg) {
            dbus_uint32_t cookie = bus_cookie;
            dbus_message_append_args(msg, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
            DBusError err;
            dbus_error_init(&err);
            // Waiting for the reply makes sure the message has left before the connection is
            // closed.
            DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus, msg, 1000, &err);
            if (reply)
                dbus_message_unref(reply);
            dbus_error_free(&err);
            dbus_message_unref(msg);
        }
    }
    // The services also drop an inhibition whose caller leaves the bus.
    dbus_connection_close(bus);
    // Closing does not free a private connection; dropping the last reference does.
    dbus_connection_unref(bus);
    bus = nullptr;
}

// Held off for as long as the window exists: the compositor's idle inhibitor
// (which it honours only while the window shows), else the session bus.
void holdScreenSaver()
{
    // With the compositor's inhibitor `bus` stays null, and releaseBus has nothing to do later.
    if (idle_manager) {
        idle_inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(idle_manager, surface);
        vl_wl_inhibitor = "idle-inhibit";
        return;
    }
    DBusError err;
    dbus_error_init(&err);
    if (getenv("DBUS_SESSION_BUS_ADDRESS")) {
        // Already registered with the bus when it is returned, unlike the connection opened by
        // path below.
        bus = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
    } else if (const char *run = getenv("XDG_RUNTIME_DIR")) {
        // A systemd session's bus, named by no variable. Never libdbus's own
        // fallback: with DISPLAY set it would launch a bus of its own.
        std::string socket = std::string(run) + "/bus";
        if (access(socket.c_str(), F_OK) == 0) {
            bus = dbus_connection_open_private(("unix:path=" + socket).c_str(), &err);
            // A connection opened by address has to introduce itself to the bus before it can call
            // any service.
            if (bus && !dbus_bus_register(bus, &err)) {
                dbus_connection_close(bus);
                dbus_connection_unref(bus);
                bus = nullptr;
            }
        }
    }
    // The error's text is dropped: without a bus the demo still plays, and vl_wl_inhibitor stays
    // "none".
    dbus_error_free(&err);
    if (!bus)
        return;
    // libdbus otherwise ends the whole process when a session bus connection is lost.
    dbus_connection_set_exit_on_disconnect(bus, false);
    if (callInhibit("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                    false))
        vl_wl_inhibitor = "org.freedesktop.ScreenSaver";
    else if (callInhibit("org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", true))
        vl_wl_inhibitor = "org.gnome.SessionManager";
}

// ---- Events -----------------------------------------------------------------

// The compositor has gone: nothing of the window can be used any more. The
// X11 host ends the same way.
[[noreturn]] void lostConnection()
{
    fprintf(stderr, "%s: lost the connection to the Wayland compositor\n", program_invocation_short_name);
    // _exit runs no exit handlers and flushes no streams, so buffered output has to be written by
    // hand.
    fflush(stdout);
    _exit(1);
}

// Reads what the socket holds (waiting at most timeout_ms) and dispatches it.
void readEvents(int timeout_ms)
{
    // Reading can be announced only while the queue is empty, so waiting events are dispatched
    // first. Once this succeeds, every path must end in wl_display_read_events or
    // wl_display_cancel_read; the branches below each do one.
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0)
            lostConnection();
    // Sends our own requests before waiting, since the compositor may be waiting for them. EAGAIN
    // means the socket is full for now; the rest goes out with a later flush.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        lostConnection();
    }
    pollfd p = {wl_display_get_fd(display), POLLIN, 0};
    // 0 is a timeout, negative mostly a signal. Both give up the read and return, so the caller's
    // loop can look at its quit flag.
    int r = poll(&p, 1, timeout_ms);
    if (r > 0) {
        // Moves the events into the queue without calling a listener; the dispatch at the end does
        // that.
        if (wl_display_read_events(display) < 0)
            lostConnection();
    } else {
        wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0)
        lostConnection();
}

// Without a pending callback nothing can be overdue. The callers read events first, so an answer
// that has just arrived counts before the time is compared.
void updateHidden()
{
    if (frame_callback && nowMs() - frame_asked_at > kWlHiddenAfterMs)
        vl_wl_hidden = 1;
}

}  // namespace

// Has to come before WlCreateScene, which hands both strings to the window and the screen saver
// service. They are copied, so the caller's may go.
void WlNameScene(const char *t, const char *id)
{
    title = t ? t : "";
    app_id = id ? id : "";
}

// Returns 0, or -1 with everything taken down again. The stages depend on each other: globals,
// surface, its window role, the first configure that gives the size, then EGL on a buffer of that
// size.
int WlCreateScene(int width, int height, int fullscreen)
{
    vl_wl_scene_error = nullptr;
    vl_wl_isrunning = 1;
    vl_wl_hidden = 0;
    vl_wl_fullscreen = 0;
    configured = false;
    conf_w = conf_h = 0;
    fractional_scale = 0;
    // Zero differs from any real size, so the first applySize stores one.
    vl_wl_window_width = vl_wl_window_height = 0;
    display = wl_display_connect(nullptr);
    if (!display)
        return fail("cannot connect to the Wayland compositor (WAYLAND_DISPLAY)");
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, nullptr);
    // The globals, then what the outputs and the seat say of themselves.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0)
        return fail("the Wayland compositor does not answer");
    if (!compositor || !wm_base)
        return fail("the Wayland compositor offers no xdg-shell (xdg_wm_base)");
    // A failure here is not fatal: onKeymap then drops the keymap, and onKey goes by the key code.
    xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);

    // "desktop": the first output's mode, in device pixels.
    const Output *first = noutputs ? &outputs[0] : nullptr;
    if (width <= 0 || height <= 0) {
        if (!first || first->mode_w <= 0 || first->mode_h <= 0)
            return fail("the Wayland compositor names no output size for \"desktop\"");
        width = first->mode_w;
        height = first->mode_h;
    }
    // Both start equal. The picture keeps this size, while want_w and want_h serve applySize
    // whenever the compositor leaves the size open.
    vl_wl_width = want_w = width;
    vl_wl_height = want_h = height;

    surface = wl_compositor_create_surface(compositor);
    wl_surface_add_listener(surface, &surface_listener, nullptr);
    if (viewporter)
        viewport = wp_viewporter_get_viewport(viewporter, surface);
    // A fractional scale is asked for only where a viewport exists to apply it.
    if (viewport && fractional_manager) {
        fractional = wp_fractional_scale_manager_v1_get_fractional_scale(fractional_manager, surface);
        wp_fractional_scale_v1_add_listener(fractional, &fractional_listener, nullptr);
    }
    bool decorated = false;
#ifdef VL_HAVE_LIBDECOR
    // A window where the compositor draws no frame of its own.
    if (!fullscreen && !decoration_manager)
        decorated = decorate();
#endif
    // libdecor gives the surface its window role itself, and a surface can have just one;
    // shell_surface and toplevel then stay null.
    if (!decorated) {
        shell_surface = xdg_wm_base_get_xdg_surface(wm_base, surface);
        xdg_surface_add_listener(shell_surface, &shell_surface_listener, nullptr);
        toplevel = xdg_surface_get_toplevel(shell_surface);
        xdg_toplevel_add_listener(toplevel, &toplevel_listener, nullptr);
        xdg_toplevel_set_title(toplevel, title.c_str());
        xdg_toplevel_set_app_id(toplevel, app_id.c_str());
        if (decoration_manager) {
            decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(decoration_manager, toplevel);
            zxdg_toplevel_decoration_v1_add_listener(decoration, &decoration_listener, nullptr);
            // A request, not an order: the compositor answers with the mode it picked.
            zxdg_toplevel_decoration_v1_set_mode(decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        }
        // The same output whose mode "desktop" was read from. A null output leaves the choice to
        // the compositor.
        if (fullscreen)
            xdg_toplevel_set_fullscreen(toplevel, first ? first->output : nullptr);
        // A commit without a buffer, as xdg-shell demands: it asks for the first configure, and no
        // buffer may be attached before that has been acknowledged.
        wl_surface_commit(surface);
    }
    // Each dispatch blocks until events come. The configure handlers set the flag and, through
    // applySize, the size the EGL window is made with.
    while (!configured)
        if (wl_display_dispatch(display) < 0)
            return fail("the Wayland compositor went away before showing the window");

    egl_display = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display, nullptr);
    if (egl_display == EGL_NO_DISPLAY || !eglInitialize(egl_display, nullptr, nullptr))
        return fail("no EGL for the Wayland display");
    // EGL starts out with OpenGL ES as its current API, so this has to precede the context's
    // creation.
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail("EGL offers no desktop OpenGL");
    // The channel and depth sizes are minimums, which is why deeper configurations turn up in the
    // list as well.
    static const EGLint config_attribs[] = {EGL_SURFACE_TYPE,
                                            EGL_WINDOW_BIT,
                                            EGL_RENDERABLE_TYPE,
                                            EGL_OPENGL_BIT,
                                            EGL_RED_SIZE,
                                            8,
                                            EGL_GREEN_SIZE,
                                            8,
                                            EGL_BLUE_SIZE,
                                            8,
                                            EGL_DEPTH_SIZE,
                                            24,
                                            EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(egl_display, config_attribs, configs, 64, &count) || count < 1)
        return fail("no matching EGL configuration");
    // 8 bits a channel and no alpha: EGL lists the deeper ones first, and a
    // 10-bit buffer (XRGB2101010) is one that some compositors show black;
    // alpha would show the desktop through the picture.
    EGLConfig config = nullptr;
    // Below the lowest rank, so that the first configuration is taken even when it scores 0.
    int best = -1;
    for (int i = 0; i < count; i++) {
        EGLint r = 0, g = 0, b = 0, a = 0;
        eglGetConfigAttrib(egl_display, configs[i], EGL_RED_SIZE, &r);
        eglGetConfigAttrib(egl_display, configs[i], EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(egl_display, configs[i], EGL_BLUE_SIZE, &b);
        eglGetConfigAttrib(egl_display, configs[i], EGL_ALPHA_SIZE, &a);
        // 8 bits without alpha scores 3, 8 bits with alpha 2, 10 bits without alpha 1, 10 bits
        // with alpha 0. On a tie the earlier one in EGL's order stays.
        const int rank = (r == 8 && g == 8 && b == 8) * 2 + (a == 0);
        if (rank > best) {
            best = rank;
            config = configs[i];
        }
    }
    static const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                             3,
                                             EGL_CONTEXT_MINOR_VERSION,
                                             2,
                                             EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                             EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                             EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE,
                                             EGL_TRUE,
                                             EGL_NONE};
    egl_context = eglCreateContext(egl_display, config, EGL_NO_CONTEXT, context_attribs);
    if (egl_context == EGL_NO_CONTEXT)
        return fail("no OpenGL 3.2 forward-compatible context through EGL");
    egl_window = wl_egl_window_create(surface, vl_wl_window_width, vl_wl_window_height);
    if (!egl_window)
        return fail("cannot make the window's EGL buffer");
    egl_surface = eglCreatePlatformWindowSurface(egl_display, config, egl_window, nullptr);
    if (egl_surface == EGL_NO_SURFACE)
        return fail("cannot make the window's EGL surface");
    if (!eglMakeCurrent(egl_display, egl_surface, egl_surface, egl_context))
        return fail("cannot make the OpenGL context current");
    // The loop waits for the frame callbacks itself: a swap that waited for
    // them would never return while the window is hidden, and the music
    // would starve.
    eglSwapInterval(egl_display, 0);

    holdScreenSaver();
    // The first configure has set the flag, but the caller reads the starting size directly;
    // without this the first WlPumpEvents would report a resize that has not happened.
    resized = 0;
    return 0;
}

// Works from any stage of WlCreateScene and can be called twice, since each handle is tested and
// then nulled. What depends on an object goes before the object itself.
void WlRestoreScene()
{
    // Needs vl_wl_inhibitor as it was, so it comes before the reset.
    releaseBus();
    vl_wl_inhibitor = "none";
    if (egl_display != EGL_NO_DISPLAY) {
        // A context that is still current would not be freed until it is released.
        eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (egl_surface != EGL_NO_SURFACE)
            eglDestroySurface(egl_display, egl_surface);
        if (egl_context != EGL_NO_CONTEXT)
            eglDestroyContext(egl_display, egl_context);
        eglTerminate(egl_display);
    }
    egl_display = EGL_NO_DISPLAY;
    egl_surface = EGL_NO_SURFACE;
    egl_context = EGL_NO_CONTEXT;
    // After the EGL surface that draws into it, and before the wl_surface it wraps.
    if (egl_window)
        wl_egl_window_destroy(egl_window);
    egl_window = nullptr;
    if (frame_callback)
        wl_callback_destroy(frame_callback);
    frame_callback = nullptr;
    if (idle_inhibitor)
        zwp_idle_inhibitor_v1_destroy(idle_inhibitor);
    idle_inhibitor = nullptr;
    // The protocol wants the decoration gone before its toplevel, and the toplevel before its
    // xdg_surface.
    if (decoration)
        zxdg_toplevel_decoration_v1_destroy(decoration);
    decoration = nullptr;
#ifdef VL_HAVE_LIBDECOR
    if (decor_frame)
        libdecor_frame_unref(decor_frame);
    decor_frame = nullptr;
#endif
    if (toplevel)
        xdg_toplevel_destroy(toplevel);
    toplevel = nullptr;
    if (shell_surface)
        xdg_surface_destroy(shell_surface);
    shell_surface = nullptr;
    if (fractional)
        wp_fractional_scale_v1_destroy(fractional);
    fractional = nullptr;
    if (viewport)
        wp_viewport_destroy(viewport);
    viewport = nullptr;
    if (surface)
        wl_surface_destroy(surface);
    surface = nullptr;
    if (keyboard)
        wl_keyboard_destroy(keyboard);
    keyboard = nullptr;
    if (pointer)
        wl_pointer_destroy(pointer);
    pointer = nullptr;
    if (cursor_surface)
        wl_surface_destroy(cursor_surface);
    cursor_surface = nullptr;
    if (cursor_theme)
        wl_cursor_theme_destroy(cursor_theme);
    cursor_theme = nullptr;
    if (shm)
        wl_shm_destroy(shm);
    shm = nullptr;
    if (key_state)
        xkb_state_unref(key_state);
    key_state = nullptr;
    if (keymap)
        xkb_keymap_unref(keymap);
    keymap = nullptr;
    if (xkb)
        xkb_context_unref(xkb);
    xkb = nullptr;
    for (int i = 0; i < noutputs; i++)
        wl_output_destroy(outputs[i].output);
    noutputs = 0;
    if (seat)
        wl_seat_destroy(seat);
    seat = nullptr;
    if (idle_manager)
        zwp_idle_inhibit_manager_v1_destroy(idle_manager);
    idle_manager = nullptr;
    if (decoration_manager)
        zxdg_decoration_manager_v1_destroy(decoration_manager);
    decoration_manager = nullptr;
    if (fractional_manager)
        wp_fractional_scale_manager_v1_destroy(fractional_manager);
    fractional_manager = nullptr;
    if (viewporter)
        wp_viewporter_destroy(viewporter);
    viewporter = nullptr;
    if (wm_base)
        xdg_wm_base_destroy(wm_base);
    wm_base = nullptr;
    if (compositor)
        wl_compositor_destroy(compositor);
    compositor = nullptr;
#ifdef VL_HAVE_LIBDECOR
    // After the frame made from it, and while the display it works on is still connected.
    if (decor)
        libdecor_unref(decor);
    decor = nullptr;
#endif
    if (registry)
        wl_registry_destroy(registry);
    registry = nullptr;
    if (display) {
        // Sends the queued destroy requests; disconnecting alone would drop them.
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
    display = nullptr;
    configured = false;
}

// Never waits for events. Returns VL_WL_RESIZED or 0 and clears it, so each change is reported to
// one caller; a resize that arrives during WlWaitForEvents is kept for the next call.
int WlPumpEvents()
{
    readEvents(0);
    updateHidden();
    int r = resized;
    resized = 0;
    return r;
}

bool WlFrameDue()
{
    // Also true before the first frame, when nothing has been asked for yet.
    return frame_callback == nullptr;
}

// Returns as soon as events arrive, so it may come back well before timeout_ms.
void WlWaitForEvents(int timeout_ms)
{
    readEvents(timeout_ms);
    updateHidden();
}

// To be called after WlFrameDue said true, since the pending callback's pointer is overwritten.
void WlSwap()
{
    // The request belongs to the next commit, and eglSwapBuffers makes that commit; asked for
    // after the swap, it would wait for a frame not yet drawn.
    frame_callback = wl_surface_frame(surface);
    wl_callback_add_listener(frame_callback, &frame_listener, nullptr);
    frame_asked_at = nowMs();
    // A failed swap alone is passed over; it ends the program when the display reports an error
    // too.
    if (!eglSwapBuffers(egl_display, egl_surface) && wl_display_get_error(display))
        lostConnection();
}
