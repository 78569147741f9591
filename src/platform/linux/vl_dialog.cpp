// Launcher dialog: the desktop size and four resolutions, a fullscreen
// switch, "Demo" or "Die".
#include "vl_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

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
    return FALSE;
}

static void destroy_event()
{
    quit = 1;
    gtk_main_quit();
}

static void start_event(GtkWidget *, gpointer data)
{
    quit = 0;
    gchar *text = gtk_combo_box_get_active_text(GTK_COMBO_BOX(data));
    if (text) {
        char *w = strtok(text, "x");
        char *h = strtok(nullptr, "");
        width = w ? atoi(w) : 0;
        height = h ? atoi(h) : 0;
        g_free(text);
    }
    gtk_main_quit();
}

static void toggle_event(GtkWidget *widget)
{
    fullscreen = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) ? 1 : 0;
}

// Seen before the focused widget gets the key: Return starts the demo
// wherever the focus is (a focused list would open instead), Escape quits.
static gboolean key_event(GtkWidget *, GdkEventKey *event, gpointer combo)
{
    switch (event->keyval) {
    case GDK_Return:
    case GDK_KP_Enter:
    case GDK_ISO_Enter:
        start_event(nullptr, combo);
        return TRUE;
    case GDK_Escape:
        destroy_event();
        return TRUE;
    default:
        return FALSE;
    }
}

// "WxH (desktop)": the size of the monitor under the pointer, where GTK
// centres the dialog. Starting the demo at it switches no mode.
static void desktopEntry(char *text, size_t size)
{
    GdkScreen *screen = gdk_screen_get_default();
    int px = 0, py = 0;
    gdk_display_get_pointer(gdk_screen_get_display(screen), nullptr, &px, &py, nullptr);
    GdkRectangle r;
    gdk_screen_get_monitor_geometry(screen, gdk_screen_get_monitor_at_point(screen, px, py), &r);
    snprintf(text, size, "%dx%d (desktop)", r.width, r.height);
}

void createWindow()
{
    gtk_init(nullptr, nullptr);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget *start = gtk_button_new_with_label("Demo");
    GtkWidget *stop = gtk_button_new_with_label("Die");
    GtkWidget *check = gtk_check_button_new_with_label("Fullscreen");
    GtkWidget *hbox = gtk_hbox_new(TRUE, 0);
    GtkWidget *vbox = gtk_vbox_new(TRUE, 0);
    GtkWidget *combo = gtk_combo_box_new_text();

    g_signal_connect(window, "delete-event", G_CALLBACK(delete_event), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(destroy_event), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_widget_destroyed), &dialog);
    g_signal_connect(window, "key-press-event", G_CALLBACK(key_event), combo);
    g_signal_connect(stop, "clicked", G_CALLBACK(destroy_event), nullptr);
    g_signal_connect(start, "clicked", G_CALLBACK(start_event), combo);
    g_signal_connect(check, "toggled", G_CALLBACK(toggle_event), nullptr);

    gtk_window_set_title(GTK_WINDOW(window), "Vesperlume");
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ALWAYS);
    gtk_window_set_default_size(GTK_WINDOW(window), 330, 100);

    char desktop[64];
    desktopEntry(desktop, sizeof desktop);
    gtk_combo_box_append_text(GTK_COMBO_BOX(combo), desktop);
    gtk_combo_box_append_text(GTK_COMBO_BOX(combo), "640x480");
    gtk_combo_box_append_text(GTK_COMBO_BOX(combo), "800x600");
    gtk_combo_box_append_text(GTK_COMBO_BOX(combo), "1024x768");
    gtk_combo_box_append_text(GTK_COMBO_BOX(combo), "1280x1024");
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 3);

    // The handler is connected already, so this also sets fullscreen to 1.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), TRUE);

    gtk_container_add(GTK_CONTAINER(hbox), start);
    gtk_container_add(GTK_CONTAINER(hbox), stop);
    gtk_box_pack_start(GTK_BOX(vbox), combo, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), check, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), hbox, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), vbox);

    gtk_widget_show(start);
    gtk_widget_show(stop);
    gtk_widget_show(check);
    gtk_widget_show(combo);
    gtk_widget_show(hbox);
    gtk_widget_show(vbox);
    gtk_widget_show(window);

    // "Demo" is the default button and holds the focus.
    gtk_widget_set_can_default(start, TRUE);
    gtk_widget_grab_default(start);
    gtk_widget_grab_focus(start);
    dialog = window;
}

int vlDialog(int *w, int *h, int *f)
{
    createWindow();
    gtk_main();
    if (dialog) {
        int x = 0, y = 0;
        if (dialog->window)
            gdk_window_get_origin(dialog->window, &x, &y);
        vl_launcher_x = x + dialog->allocation.width / 2;
        vl_launcher_y = y + dialog->allocation.height / 2;
        // Off the screen, and everything it still had queued handled, before
        // the demo's window comes: no half-painted dialog left behind it.
        gtk_widget_hide(dialog);
    }
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    gdk_display_sync(gdk_display_get_default());
    if (quit == 1)
        return 1;
    *w = width;
    *h = height;
    *f = fullscreen;
    return 0;
}
