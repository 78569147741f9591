// The sound device the music (vl_music.cpp) is written to: one per process,
// signed 16-bit little-endian frames, interleaved by channel. Each platform
// implements it: the desktop over ALSA's "default" device (posix/vl_alsa.cpp), a
// browser over Web Audio. The music module decides what to write and when;
// the device only plays, queues, reports and recovers.
//
// Errors are negative numbers: the platform's own, or a negated errno value
// (the music module reports a broken device as -EIO). SoundDeviceError gives
// their words.
#pragma once

// What an attempt to open the device came to.
struct SoundDeviceAttempt {
    bool opened = false;        // false: the open itself failed (err says why)
    bool ready = false;         // set up, prepared and now the device in use
    int err = 0;                // what made it unusable when not ready
    unsigned int rate = 0;      // frames a second it plays (the nearest it has)
    unsigned long chunk = 128;  // frames per write it asks for
};

// Starts an attempt to open and prepare the device for a track of `rate` and
// `channels`. Never waits: a sound server may answer late or never.
void OpenSoundDevice(int rate, int channels);
// True while an attempt has been started and its outcome not yet taken.
bool SoundDeviceOpening();
// Waits at most `wait` seconds for the attempt; true once it has finished,
// with the outcome in *result (the attempt is then over). A ready device is
// the one the functions below work on.
bool SoundDeviceOpened(double wait, SoundDeviceAttempt *result);
// Stops waiting for the attempt: a device it opens later is closed again.
void AbandonSoundDevice();
// Closes the device in use, if any.
void CloseSoundDevice();

// Frames of free room, or an error.
long SoundDeviceRoom();
// Writes `count` frames; the number taken, or an error. Blocks only when
// written beyond the free room.
long WriteSoundDevice(const void *frames, unsigned long count);
// Frames written and not yet heard, or -1 when the device cannot tell.
long long SoundDeviceQueued();
// Frames the device's buffer holds.
unsigned long SoundDeviceBuffer();
// Throws away what is queued; the device stops until PrepareSoundDevice.
void DropSoundDevice();
// Makes the device ready for writes again; it starts once its queue is full.
int PrepareSoundDevice();
// After SoundDeviceRoom reported `err`: prepares the device where the error
// leaves that possible (a run dry, a suspend) and returns the result; any
// other error comes back as it was. Negative: the device is gone.
int RestartSoundDevice(long err);
// After a failed write: the platform's recovery, then a prepare when that
// failed. Negative when the device stays unusable.
int RecoverSoundDevice(long err);

// The words for an error of these functions.
const char *SoundDeviceError(long err);
// What the platform's sound library last said on this thread since
// ForgetSoundDeviceTrouble, as one line; "" when nothing.
const char *SoundDeviceTrouble();
void ForgetSoundDeviceTrouble();
