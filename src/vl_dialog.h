// Launcher dialog: resolution and fullscreen, "Demo" or "Die".
#pragma once

// 0 after "Demo" (w, h, f written), 1 after a quit (nothing written).
int vlDialog(int *w, int *h, int *f);
void createWindow();
