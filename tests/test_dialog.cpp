// The launcher driven from inside the process: a timeout set before vlDialog
// runs inside its GTK main loop and works the widgets the way a user would.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <string>
#include <vector>

#include "vl_dialog.h"

namespace {

// Runs the dialog repeatedly in one process, each time with a scripted user, and compares its
// return values with a table. run stores the script in a shared pointer, queues act and blocks in
// vlDialog; act then finds the widgets through GTK's toplevel list, records what they show, makes
// the script's changes and ends the dialog. Observations come back through the same Script, return
// values through Result. As there is one script pointer, runs must follow one another.
struct Widgets {
    GtkWidget *window = nullptr, *combo = nullptr, *check = nullptr, *demo = nullptr, *die = nullptr;
};

void collect(GtkWidget *w, gpointer data)
{
    auto *ws = static_cast<Widgets *>(data);
    // The check box test has to come before the plain button test: a GtkCheckButton is also a
    // GtkButton and would otherwise be handled there.
    if (GTK_IS_COMBO_BOX(w))
        ws->combo = w;
    else if (GTK_IS_CHECK_BUTTON(w))
        ws->check = w;
    else if (GTK_IS_BUTTON(w)) {
        const char *label = gtk_button_get_label(GTK_BUTTON(w));
        if (label && strcmp(label, "Demo") == 0)
            ws->demo = w;
        if (label && strcmp(label, "Die") == 0)
            ws->die = w;
    }
    // Buttons and combo boxes are containers too; stopping at them keeps the walk out of their own
    // parts.
    if (GTK_IS_CONTAINER(w) && !GTK_IS_BUTTON(w) && !GTK_IS_COMBO_BOX(w))
        gtk_container_foreach(GTK_CONTAINER(w), collect, data);
}

// Hidden windows don't count, so the test can also use this to check that the dialog has gone.
// Members stay null for widgets that weren't found.
Widgets findDialog()
{
    Widgets ws;
    GList *tops = gtk_window_list_toplevels();
    for (GList *l = tops; l; l = l->next) {
        GtkWidget *w = GTK_WIDGET(l->data);
        const char *title = gtk_window_get_title(GTK_WINDOW(w));
        if (title && strcmp(title, "Vesperlume") == 0 && GTK_WIDGET_VISIBLE(w))
            ws.window = w;
    }
    // Only the list belongs to the caller; the windows in it don't.
    g_list_free(tops);
    if (ws.window)
        gtk_container_foreach(GTK_CONTAINER(ws.window), collect, &ws);
    return ws;
}

// What the user does, and what the dialog showed before they did it.
struct Script {
    int choose = -1;           // combo index to pick, -1 = leave it
    // Applied in order; empty leaves the box as the dialog set it.
    std::vector<bool> checks;  // successive states of the check box
    enum { Demo, Die, Close, Return, Escape } end = Demo;
    // Observed on entry.
    std::string shown_text;
    std::string first_entry;
    bool shown_checked = false;
    bool found = false;
};
// Borrowed from run's caller and set before the timeout is queued, since act gets no user data.
Script *script;

// The window manager's close: WM_DELETE_WINDOW, the message GTK turns into "delete-event".
void closeLikeAWindowManager(GtkWidget *window)
{
    Display *d = GDK_WINDOW_XDISPLAY(window->window);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = GDK_WINDOW_XID(window->window);
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = XInternAtom(d, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, which is this process.
    XSendEvent(d, ev.xclient.window, False, NoEventMask, &ev);
    XFlush(d);
}

// A key as the X server delivers it to the focused dialog.
void pressKey(GtkWidget *window, KeySym sym)
{
    Display *d = GDK_WINDOW_XDISPLAY(window->window);
    XEvent ev{};
    ev.xkey.type = KeyPress;
    ev.xkey.display = d;
    ev.xkey.window = GDK_WINDOW_XID(window->window);
    ev.xkey.root = DefaultRootWindow(d);
    // Keycodes depend on the server's keyboard map, so the code is looked up from the symbol.
    ev.xkey.keycode = XKeysymToKeycode(d, sym);
    ev.xkey.same_screen = True;
    XSendEvent(d, ev.xkey.window, False, KeyPressMask, &ev);
    XFlush(d);
}

gboolean act(gpointer)
{
    Widgets ws = findDialog();
    if (!ws.window || !ws.combo || !ws.check || !ws.demo || !ws.die) {
        gtk_main_quit();  // leave with whatever the dialog holds; the test fails on `found`
        return FALSE;
    }
    script->found = true;
    // The returned string is newly allocated, or null when nothing is active, hence the fallback
    // and the g_free.
    gchar *text = gtk_combo_box_get_active_text(GTK_COMBO_BOX(ws.combo));
    script->shown_text = text ? text : "";
    g_free(text);
    GtkTreeModel *model = gtk_combo_box_get_model(GTK_COMBO_BOX(ws.combo));
    GtkTreeIter first;
    if (gtk_tree_model_get_iter_first(model, &first)) {
        gchar *entry = nullptr;
        gtk_tree_model_get(model, &first, 0, &entry, -1);
        script->first_entry = entry ? entry : "";
        g_free(entry);
    }
    script->shown_checked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(ws.check));
    // Changes start only here, after the initial state has been recorded.
    if (script->choose >= 0)
        gtk_combo_box_set_active(GTK_COMBO_BOX(ws.combo), script->choose);
    for (bool on : script->checks)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(ws.check), on);
    // gtk_button_clicked runs the handlers before it returns, while Close, Return and Escape only
    // send an X event, which the main loop handles after act has returned.
    switch (script->end) {
    case Script::Demo:
        gtk_button_clicked(GTK_BUTTON(ws.demo));
        break;
    case Script::Die:
        gtk_button_clicked(GTK_BUTTON(ws.die));
        break;
    case Script::Close:
        closeLikeAWindowManager(ws.window);
        break;
    case Script::Return:
        pressKey(ws.window, XK_Return);
        break;
    case Script::Escape:
        pressKey(ws.window, XK_Escape);
        break;
    }
    // FALSE removes the timeout, so act runs once per dialog.
    return FALSE;
}

Script user(int choose, std::vector<bool> checks = {}, decltype(Script::end) end = Script::Demo)
{
    Script s;
    s.choose = choose;
    s.checks = std::move(checks);
    s.end = end;
    return s;
}

struct Result {
    int ret, w, h, f;
};

// Takes the script by reference because act writes its observations into it.
Result run(Script &s)
{
    script = &s;
    // Sentinels: a quit must leave them as they are.
    Result r{-1, -7, -8, -9};
    g_timeout_add(50, act, nullptr);
    r.ret = vlDialog(&r.w, &r.h, &r.f);
    return r;
}

}  // namespace

// The size of the harness screen, which the first entry offers.
int screenWidth()
{
    return DisplayWidth(GDK_DISPLAY(), 0);
}
int screenHeight()
{
    return DisplayHeight(GDK_DISPLAY(), 0);
}

TEST(Launcher, ChoicesComeBackAsWidthHeightAndFullscreen)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/harness.sh";
    // Must precede the table, whose second row already asks GDK's display for the screen size.
    gtk_init(nullptr, nullptr);
    struct Case {
        const char *what;
        Script s;
        Result want;
    };
    // For example, user(1, {false}) picks index 1, clears the box and clicks Demo, giving 0, 640,
    // 480, 0. The same choices ended by Die give 1 and the untouched sentinels.
    Case cases[] = {
        {"untouched", user(-1), {0, 1024, 768, 1}},
        {"the desktop's own size first", user(0), {0, screenWidth(), screenHeight(), 1}},
        {"640x480, unchecked", user(1, {false}), {0, 640, 480, 0}},
        {"800x600", user(2), {0, 800, 600, 1}},
        {"1280x1024: height is the rest after the first x", user(4), {0, 1280, 1024, 1}},
        {"toggled several times, last state counts", user(-1, {false, true, false}), {0, 1024, 768, 0}},
        {"toggled back on", user(-1, {false, true}), {0, 1024, 768, 1}},
        {"Return starts the demo", user(2, {}, Script::Return), {0, 800, 600, 1}},
        {"Die leaves the out-values alone", user(1, {false}, Script::Die), {1, -7, -8, -9}},
        {"Escape is Die", user(1, {false}, Script::Escape), {1, -7, -8, -9}},
        {"closed by the window manager", user(4, {}, Script::Close), {1, -7, -8, -9}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        Result r = run(c.s);
        ASSERT_TRUE(c.s.found) << "dialog widgets not found";
        // Checked on every run, so a choice left over from the previous case, such as 640x480
        // unchecked, would show up here.
        EXPECT_EQ(c.s.shown_text, "1024x768");
        EXPECT_EQ(c.s.first_entry, std::to_string(screenWidth()) + "x" + std::to_string(screenHeight()) + " (desktop)");
        EXPECT_TRUE(c.s.shown_checked);
        EXPECT_EQ(r.ret, c.want.ret);
        EXPECT_EQ(r.w, c.want.w);
        EXPECT_EQ(r.h, c.want.h);
        EXPECT_EQ(r.f, c.want.f);
        EXPECT_EQ(findDialog().window, nullptr) << "the dialog is still shown after vlDialog returned";
    }
}
