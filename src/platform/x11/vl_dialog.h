// Launcher dialog: resolution and fullscreen, "Demo" or "Die".
#pragma once

// 0 after "Demo" (w, h, f written), 1 after a quit (nothing written). The
// first entry is the monitor's own size, "WxH (desktop)"; Return starts the
// demo, Escape quits. Before it returns the dialog is hidden and its
// pending events are handled, so nothing of it is left on the screen.
int vlDialog(int *w, int *h, int *f);
void createWindow();

// Centre of the dialog on the root window when it was last closed; -1 before.
extern int vl_launcher_x, vl_launcher_y;
