// Music streaming: Ogg Vorbis decoded with libvorbisfile, fed once per frame
// to the platform's sound device (vl_sound_device.h; on Linux ALSA, vl_alsa.h).
#pragma once
#include <vorbis/vorbisfile.h>
#include <cstdio>

// Frames per chunk written to the device: the device's choice, 128 before it has one.
extern unsigned long vl_frames;
extern OggVorbis_File vl_music;
extern FILE *vl_music_file;
extern char *vl_audio_buffer;
extern int vl_audio_buffer_size;

// Without a playable file, says so on standard error and leaves the module
// silent for good. Without a device, says so too and runs silent, trying the
// device again at most once a second from SyncPlay.
void InitMusic(char *musicfilename);
// Feeds the device. Never waits for it: a device that is lost is closed and
// tried again later; after a stall, an underrun or a reopen the music is put
// back where the pictures' clock (getTimeInterval) says it should be, by
// skipping or padding in the decoder. Each state change prints one line.
void SyncPlay();
// Decodes one chunk (silence once the track has ended) and writes it;
// 0 when written, -1 when the write failed.
int PlayingMusic();
void FreeMusic();

// For a player whose clock jumps: the queue is dropped, the track moved to
// clock time t (the track's start at clock 0) and the device refilled, and
// from then on the music is kept in step with the clock at that offset.
void SeekMusic(double t);
// Drops what the device still holds, so nothing more is heard until the next
// SeekMusic; SyncPlay must not be called in between.
void HushMusic();

// Where the music stands against the pictures, for reports and tests: the
// track position now being heard minus the pictures' clock since the music
// started, in seconds (negative: the music is behind). 0 without a device.
double MusicDrift();
