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

void InitMusic(char *musicfilename);
void SyncPlay();
void PlayingMusic(snd_pcm_t *handle);
void FreeMusic();
