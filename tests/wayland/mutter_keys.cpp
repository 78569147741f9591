// Types keys into GNOME's compositor (mutter) as a user would, through its
// remote-desktop interface on the session bus: the keys reach the focused
// window through wl_seat like a keyboard's.
//
//   mutter_keys COMBO...   each COMBO is evdev key codes joined by '+',
//                          pressed in order and released in reverse
//                          (1: Escape; 42+1: Shift+Escape; 56+62: Alt+F4);
//                          "move" moves the pointer by 20, 20 instead,
//                          "move:DX,DY" by DX, DY.
//   mutter_keys            the same, one COMBO a line from standard input, the
//                          session kept open until it ends: a script can wait
//                          for the window to have the keyboard before typing.
// A lone Shift goes first (see below).
// Exits 0 once every key was sent, 1 (with the bus's words) otherwise.
#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

DBusConnection *bus;
const char *kService = "org.gnome.Mutter.RemoteDesktop";

// Calls method on path with the given arguments; the reply, or null with the error printed.
DBusMessage *call(const char *path, const char *iface, const char *method, int first_type, ...)
{
    DBusMessage *msg = dbus_message_new_method_call(kService, path, iface, method);
    va_list ap;
    va_start(ap, first_type);
    dbus_message_append_args_valist(msg, first_type, ap);
    va_end(ap);
    DBusError err;
    dbus_error_init(&err);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus, msg, 5000, &err);
    dbus_message_unref(msg);
    if (!reply) {
        fprintf(stderr, "mutter_keys: %s: %s\n", method, err.message);
        dbus_error_free(&err);
    }
    return reply;
}

bool key(const char *session, unsigned code, bool pressed)
{
    dbus_uint32_t c = code;
    dbus_bool_t p = pressed;
    DBusMessage *r = call(session, "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeycode", DBUS_TYPE_UINT32,
                          &c, DBUS_TYPE_BOOLEAN, &p, DBUS_TYPE_INVALID);
    if (r)
        dbus_message_unref(r);
    usleep(50 * 1000);
    return r != nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    DBusError err;
    dbus_error_init(&err);
    bus = dbus_bus_get(DBUS_BUS_SESSION, &err);
    if (!bus) {
        fprintf(stderr, "mutter_keys: no session bus: %s\n", err.message);
        return 1;
    }
    DBusMessage *r =
        call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession", DBUS_TYPE_INVALID);
    const char *path = nullptr;
    if (!r || !dbus_message_get_args(r, &err, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID))
        return 1;
    std::string session = path;
    dbus_message_unref(r);
    r = call(session.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", "Start", DBUS_TYPE_INVALID);
    if (!r)
        return 1;
    dbus_message_unref(r);
    // mutter adds the session's keyboard to the seat at its first key, and
    // tells the focused window only after that key: a lone Shift first, then
    // a moment for the window to take the keyboard (between two frames of a
    // software renderer).
    if (!key(session.c_str(), 42, true) || !key(session.c_str(), 42, false))
        return 1;
    usleep(1000 * 1000);
    auto type = [&](const char *combo) {
        if (!strncmp(combo, "move", 4)) {
            double dx = 20, dy = 20;
            if (combo[4] == ':' && sscanf(combo + 5, "%lf,%lf", &dx, &dy) != 2)
                return false;
            DBusMessage *m =
                call(session.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", "NotifyPointerMotionRelative",
                     DBUS_TYPE_DOUBLE, &dx, DBUS_TYPE_DOUBLE, &dy, DBUS_TYPE_INVALID);
            if (!m)
                return false;
            dbus_message_unref(m);
            // The first motion brings the session's pointer to the seat; a
            // window sees it enter only at a motion after it has bound it.
            usleep(300 * 1000);
            return true;
        }
        std::vector<unsigned> codes;
        for (const char *s = combo; *s;) {
            char *end;
            codes.push_back((unsigned)strtoul(s, &end, 10));
            s = *end == '+' ? end + 1 : end + strlen(end);
        }
        for (unsigned c : codes)
            if (!key(session.c_str(), c, true))
                return false;
        for (size_t k = codes.size(); k-- > 0;)
            if (!key(session.c_str(), codes[k], false))
                return false;
        return true;
    };
    if (argc > 1) {
        for (int i = 1; i < argc; i++)
            if (!type(argv[i]))
                return 1;
    } else {
        char line[256];
        while (fgets(line, sizeof line, stdin)) {
            line[strcspn(line, "\r\n")] = 0;
            if (*line && !type(line))
                return 1;
        }
    }
    r = call(session.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", "Stop", DBUS_TYPE_INVALID);
    if (r)
        dbus_message_unref(r);
    return 0;
}
