// Launcher dialog: the desktop size and four resolutions, a fullscreen
// switch, "Demo" or "Die".
//
// GTK+ 2 is loaded when the launcher is wanted, not linked: a system without
// it still plays the demo (with the launcher's default choice), and the
// build needs no GTK headers. The few declarations below are GTK+ 2's own,
// a stable interface since 2.18.
#include "vl_dialog.h"

#include <X11/keysym.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

struct GtkWidget;
struct GdkWindow;
struct GdkScreen;
struct GdkDisplay;
using gboolean = int;
using gpointer = void *;
using GCallback = void (*)();
// The leading fields of GdkEventKey, up to the one read here.
struct GdkEventKey {
    int type;
    GdkWindow *window;
    signed char send_event;
    unsigned int time;
    unsigned int state;
    unsigned int keyval;
};
struct GdkRectangle {
    int x, y, width, height;
};
enum { GTK_WINDOW_TOPLEVEL = 0, GTK_WIN_POS_CENTER_ALWAYS = 3 };

// Every GTK+ 2 function the launcher calls, NAME(RESULT, ARGUMENTS...).
#define VL_GTK_FUNCTIONS(F)                                                                             \
    F(void, gtk_init, int *, char ***)                                                                  \
    F(GtkWidget *, gtk_window_new, int)                                                                 \
    F(GtkWidget *, gtk_button_new_with_label, const char *)                                             \
    F(GtkWidget *, gtk_check_button_new_with_label, const char *)                                       \
    F(GtkWidget *, gtk_hbox_new, gboolean, int)                                                         \
    F(GtkWidget *, gtk_vbox_new, gboolean, int)                                                         \
    F(GtkWidget *, gtk_combo_box_new_text)                                                              \
    F(unsigned long, g_signal_connect_data, gpointer, const char *, GCallback, gpointer, gpointer, int) \
    F(void, gtk_widget_destroyed, GtkWidget *, GtkWidget **)                                            \
    F(void, gtk_window_set_title, GtkWidget *, const char *)                                            \
    F(void, gtk_window_set_position, GtkWidget *, int)                                                  \
    F(void, gtk_window_set_default_size, GtkWidget *, int, int)                                         \
    F(GdkScreen *, gdk_screen_get_default)                                                              \
    F(GdkDisplay *, gdk_screen_get_display, GdkScreen *)                                                \
    F(void, gdk_display_get_pointer, GdkDisplay *, GdkScreen **, int *, int *, int *)                   \
    F(int, gdk_screen_get_monitor_at_point, GdkScreen *, int, int)                                      \
    F(void, gdk_screen_get_monitor_geometry, GdkScreen *, int, GdkRectangle *)                          \
    F(void, gtk_combo_box_append_text, GtkWidget *, const char *)                                       \
    F(void, gtk_combo_box_set_active, GtkWidget *, int)                                                 \
    F(char *, gtk_combo_box_get_active_text, GtkWidget *)                                               \
    F(void, g_free, gpointer)                                                                           \
    F(void, gtk_toggle_button_set_active, GtkWidget *, gboolean)                                        \
    F(gboolean, gtk_toggle_button_get_active, GtkWidget *)                                              \
    F(void, gtk_container_add, GtkWidget *, GtkWidget *)                                                \
    F(void, gtk_box_pack_start, GtkWidget *, GtkWidget *, gboolean, gboolean, unsigned int)             \
    F(void, gtk_widget_show, GtkWidget *)                                                               \
    F(void, gtk_widget_hide, GtkWidget *)                                                               \
    F(void, gtk_widget_set_can_default, GtkWidget *, gboolean)                                          \
    F(void, gtk_widget_grab_default, GtkWidget *)                                                       \
    F(void, gtk_widget_grab_focus, GtkWidget *)                                                         \
    F(GdkWindow *, gtk_widget_get_window, GtkWidget *)                                                  \
    F(void, gtk_widget_get_allocation, GtkWidget *, GdkRectangle *)                                     \
    F(int, gdk_window_get_origin, GdkWindow *, int *, int *)                                            \
    F(void, gtk_main)                                                                                   \
    F(void, gtk_main_quit)                                                                              \
    F(gboolean, gtk_events_pending)                                                                     \
    F(gboolean, gtk_main_iteration_do, gboolean)                                                        \
    F(GdkDisplay *, gdk_display_get_default)                                                            \
    F(void, gdk_display_sync, GdkDisplay *)

#define VL_GTK_POINTER(result, name, ...) result (*name)(__VA_ARGS__);
struct Gtk {
    VL_GTK_FUNCTIONS(VL_GTK_POINTER)
} gtk;

// The library once, and every function from it; false (with the reason in
// `why`) when any is missing, and then none is used.
bool loadGtk(char *why, size_t size)
{
    static int loaded = -1;
    static char reason[256];
    if (loaded < 0) {
        loaded = 0;
        void *lib = dlopen("libgtk-x11-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            snprintf(reason, sizeof reason, "%s", dlerror());
        } else {
            const char *missing = nullptr;
#define VL_GTK_LOAD(result, name, ...)                                            \
    if (!missing && !(*reinterpret_cast<void **>(&gtk.name) = dlsym(lib, #name))) \
        missing = #name;
            VL_GTK_FUNCTIONS(VL_GTK_LOAD)
#undef VL_GTK_LOAD
            if (missing)
                snprintf(reason, sizeof reason, "libgtk-x11-2.0.so.0 has no %s", missing);
            loaded = !missing;
        }
    }
    snprintf(why, size, "%s", reason);
    return loaded == 1;
}

void connect(gpointer instance, const char *signal, GCallback handler, gpointer data)
{
    gtk.g_signal_connect_data(instance, signal, handler, data, nullptr, 0);
}

}  // namespace

int vl_launcher_x = -1, vl_launcher_y = -1;

// The dialog while it exists (GTK clears it when the window is destroyed).
static GtkWidget *dialog;
static int width = 0;
static int height = 0;
static int fullscreen = 1;
static int quit = 0;

static gboolean delete_event()
{
    quit = 1;
    // FALSE: GTK goes on to destroy the window, which emits "destroy".
    return 0;
}

static void destroy_event()
{
    quit = 1;
    gtk.gtk_main_quit();
}

static void start_event(GtkWidget *, gpointer data)
{
    quit = 0;
    char *text = gtk.gtk_combo_box_get_active_text(static_cast<GtkWidget *>(data));
    if (text) {
        char *w = strtok(text, "x");
        char *h = strtok(nullptr, "");
        width = w ? atoi(w) : 0;
        height = h ? atoi(h) : 0;
        gtk.g_free(text);
    }
    gtk.gtk_main_quit();
}

static void toggle_event(GtkWidget *widget)
{
    fullscreen = gtk.gtk_toggle_button_get_active(widget) ? 1 : 0;
}

// Seen before the focused widget gets the key: Return starts the demo
// wherever the focus is (a focused list would open instead), Escape quits.
static gboolean key_event(GtkWidget *, GdkEventKey *event, gpointer combo)
{
    // GDK's key values are X's keysyms.
    switch (event->keyval) {
    case XK_Return:
    case XK_KP_Enter:
    case XK_ISO_Enter:
        start_event(nullptr, combo);
        return 1;
    case XK_Escape:
        destroy_event();
        return 1;
    default:
        return 0;
    }
}

// "WxH (desktop)": the size of the monitor under the pointer, where GTK
// centres the dialog. Starting the demo at it switches no mode.
static void desktopEntry(char *text, size_t size)
{
    GdkScreen *screen = gtk.gdk_screen_get_default();
    int px = 0, py = 0;
    gtk.gdk_display_get_pointer(gtk.gdk_screen_get_display(screen), nullptr, &px, &py, nullptr);
    GdkRectangle r;
    gtk.gdk_screen_get_monitor_geometry(screen, gtk.gdk_screen_get_monitor_at_point(screen, px, py), &r);
    snprintf(text, size, "%dx%d (desktop)", r.width, r.height);
}

void createWindow()
{
    gtk.gtk_init(nullptr, nullptr);

    GtkWidget *window = gtk.gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget *start = gtk.gtk_button_new_with_label("Demo");
    GtkWidget *stop = gtk.gtk_button_new_with_label("Die");
    GtkWidget *check = gtk.gtk_check_button_new_with_label("Fullscreen");
    GtkWidget *hbox = gtk.gtk_hbox_new(1, 0);
    GtkWidget *vbox = gtk.gtk_vbox_new(1, 0);
    GtkWidget *combo = gtk.gtk_combo_box_new_text();

    connect(window, "delete-event", GCallback(delete_event), nullptr);
    connect(window, "destroy", GCallback(destroy_event), nullptr);
    connect(window, "destroy", GCallback(gtk.gtk_widget_destroyed), &dialog);
    connect(window, "key-press-event", GCallback(key_event), combo);
    connect(stop, "clicked", GCallback(destroy_event), nullptr);
    connect(start, "clicked", GCallback(start_event), combo);
    connect(check, "toggled", GCallback(toggle_event), nullptr);

    gtk.gtk_window_set_title(window, "Vesperlume");
    gtk.gtk_window_set_position(window, GTK_WIN_POS_CENTER_ALWAYS);
    gtk.gtk_window_set_default_size(window, 330, 100);

    char desktop[64];
    desktopEntry(desktop, sizeof desktop);
    gtk.gtk_combo_box_append_text(combo, desktop);
    gtk.gtk_combo_box_append_text(combo, "640x480");
    gtk.gtk_combo_box_append_text(combo, "800x600");
    gtk.gtk_combo_box_append_text(combo, "1024x768");
    gtk.gtk_combo_box_append_text(combo, "1280x1024");
    gtk.gtk_combo_box_set_active(combo, 3);

    // The handler is connected already, so this also sets fullscreen to 1.
    gtk.gtk_toggle_button_set_active(check, 1);

    gtk.gtk_container_add(hbox, start);
    gtk.gtk_container_add(hbox, stop);
    gtk.gtk_box_pack_start(vbox, combo, 0, 0, 0);
    gtk.gtk_box_pack_start(vbox, check, 0, 0, 0);
    gtk.gtk_box_pack_start(vbox, hbox, 0, 0, 0);
    gtk.gtk_container_add(window, vbox);

    gtk.gtk_widget_show(start);
    gtk.gtk_widget_show(stop);
    gtk.gtk_widget_show(check);
    gtk.gtk_widget_show(combo);
    gtk.gtk_widget_show(hbox);
    gtk.gtk_widget_show(vbox);
    gtk.gtk_widget_show(window);

    // "Demo" is the default button and holds the focus.
    gtk.gtk_widget_set_can_default(start, 1);
    gtk.gtk_widget_grab_default(start);
    gtk.gtk_widget_grab_focus(start);
    dialog = window;
}

int vlDialog(int *w, int *h, int *f)
{
    char why[256];
    if (!loadGtk(why, sizeof why)) {
        fprintf(stderr,
                "vesperlume: no launcher without GTK+ 2 (%s): playing 1024x768 fullscreen; --help lists the options\n",
                why);
        *w = 1024;
        *h = 768;
        *f = 1;
        return 0;
    }
    createWindow();
    gtk.gtk_main();
    if (dialog) {
        int x = 0, y = 0;
        if (GdkWindow *shown = gtk.gtk_widget_get_window(dialog))
            gtk.gdk_window_get_origin(shown, &x, &y);
        GdkRectangle size;
        gtk.gtk_widget_get_allocation(dialog, &size);
        vl_launcher_x = x + size.width / 2;
        vl_launcher_y = y + size.height / 2;
        // Off the screen, and everything it still had queued handled, before
        // the demo's window comes: no half-painted dialog left behind it.
        gtk.gtk_widget_hide(dialog);
    }
    while (gtk.gtk_events_pending())
        gtk.gtk_main_iteration_do(0);
    gtk.gdk_display_sync(gtk.gdk_display_get_default());
    if (quit == 1)
        return 1;
    *w = width;
    *h = height;
    *f = fullscreen;
    return 0;
}
