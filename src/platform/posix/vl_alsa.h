// The sound device on Linux: ALSA's "default" PCM (vl_sound_device.h).
#pragma once
#include <alsa/asoundlib.h>

#include "vl_sound_device.h"

// The device in use; null while there is none.
extern snd_pcm_t *vl_audio;
