// Music streaming: Ogg Vorbis decoded with libvorbisfile, fed to ALSA once per frame.
#pragma once
#include <alsa/asoundlib.h>
#include <vorbis/vorbisfile.h>
#include <cstdio>

extern snd_pcm_t *vl_audio;
extern snd_pcm_uframes_t vl_frames;
extern OggVorbis_File vl_music;
extern FILE *vl_music_file;
extern char *vl_audio_buffer;
extern int vl_audio_buffer_size;

// Without a device or a playable file, says so and leaves the module silent:
// SyncPlay and FreeMusic then do nothing.
void InitMusic(char *musicfilename);
void SyncPlay();
// Decodes one chunk (silence once the track has ended) and writes it;
// 0 when written, -1 when the write failed.
int PlayingMusic(snd_pcm_t *handle);
void FreeMusic();
