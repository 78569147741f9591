// Launcher dialog: four resolutions, a fullscreen switch, "Demo" or "Die".
#include "vl_dialog.h"

#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>

// Shows a GTK window, waits for the user's choice and hands it back through pointers. vlDialog has
// createWindow build the widgets, then blocks in gtk_main while the signal handlers store their
// results in these statics. A handler that calls gtk_main_quit lets vlDialog go on, and quit then
// decides whether the stored values are copied out.
static int width = 0;
static int height = 0;
static int fullscreen = 1;
static int quit = 0;

// Does not end the main loop itself: the "destroy" signal that follows reaches destroy_event,
// which does.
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
    // GTK returns a fresh copy of the text, so strtok may cut it in place: "1024x768" gives width
    // 1024 and height 768. Both pieces point into that copy, so it is freed only after atoi has
    // read them.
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
    g_signal_connect(stop, "clicked", G_CALLBACK(destroy_event), nullptr);
    // The combo box travels as the handler's data, so the selection is read at the click, not now.
    g_signal_connect(start, "clicked", G_CALLBACK(start_event), combo);
    g_signal_connect(check, "toggled", G_CALLBACK(toggle_event), nullptr);

    gtk_window_set_title(GTK_WINDOW(window), "Vesperlume");
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ALWAYS);
    gtk_window_set_default_size(GTK_WINDOW(window), 330, 100);

    gtk_combo_box_append_text(GTK_COMBO_BOX(combo), "640x480");
    gtk_combo_box_append_text(GTK_COMBO_BOX(combo), "800x600");
    gtk_combo_box_append_text(GTK_COMBO_BOX(combo), "1024x768");
    gtk_combo_box_append_text(GTK_COMBO_BOX(combo), "1280x1024");
    // Rows count from 0, so 2 preselects 1024x768.
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 2);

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
}

int vlDialog(int *w, int *h, int *f)
{
    createWindow();
    gtk_main();
    // The outputs stay untouched here, so the caller must check the result before using them.
    if (quit == 1)
        return 1;
    *w = width;
    *h = height;
    *f = fullscreen;
    return 0;
}
