// Music streaming: Ogg Vorbis decoded with libvorbisfile, fed to ALSA once per
// frame from the main loop. No thread, no callback: the device's own buffer
// carries the sound between two frames.
#include "vl_music.h"

#include <cstdlib>
#include <cstring>

snd_pcm_t *vl_audio;
snd_pcm_uframes_t vl_frames = 128;
OggVorbis_File vl_music;
FILE *vl_music_file;
char *vl_audio_buffer;
int vl_audio_buffer_size;

// True once the decoder has reported the end: from then on only silence is written.
static bool vl_music_ended;
// Whether vl_music holds an open decoder that ov_clear may release.
static bool vl_music_open;

// Closes the device, the decoder (or a file it never took) and the buffer. A
// failed set-up ends here too, so nothing later touches what is not there.
static void close_music()
{
    if (vl_audio) {
        snd_pcm_close(vl_audio);
        vl_audio = nullptr;
    }
    if (vl_music_open) {
        ov_clear(&vl_music);
        vl_music_open = false;
    } else if (vl_music_file) {
        fclose(vl_music_file);
    }
    vl_music_file = nullptr;
    free(vl_audio_buffer);
    vl_audio_buffer = nullptr;
}

void InitMusic(char *musicfilename)
{
    vl_music_ended = false;
    int err = snd_pcm_open(&vl_audio, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (err < 0) {
        printf("snd_pcm_open error %s\n", snd_strerror(err));
        vl_audio = nullptr;
        close_music();
        return;
    }

    snd_pcm_hw_params_t *hw;
    snd_pcm_hw_params_malloc(&hw);
    snd_pcm_hw_params_any(vl_audio, hw);
    snd_pcm_hw_params_set_access(vl_audio, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    snd_pcm_hw_params_set_format(vl_audio, hw, SND_PCM_FORMAT_S16_LE);

    vl_music_file = fopen(musicfilename, "r");
    if (!vl_music_file) {
        fprintf(stderr, "%s: cannot open the music file, playing without sound\n", musicfilename);
        snd_pcm_hw_params_free(hw);
        close_music();
        return;
    }
    if (ov_open(vl_music_file, &vl_music, nullptr, 0) < 0) {
        // A failed ov_open leaves the file to us.
        fprintf(stderr, "%s: not an Ogg Vorbis file, playing without sound\n", musicfilename);
        snd_pcm_hw_params_free(hw);
        close_music();
        return;
    }
    vl_music_open = true;

    vorbis_info *info = ov_info(&vl_music, -1);
    unsigned int rate = info->rate;
    snd_pcm_hw_params_set_rate_near(vl_audio, hw, &rate, nullptr);
    snd_pcm_hw_params_set_channels(vl_audio, hw, info->channels);
    snd_pcm_hw_params_get_period_size(hw, &vl_frames, nullptr);
    // Left to itself the Pulse-backed "default" device picks its largest
    // buffer, about 24 s at 44100 Hz: the first SyncPlay then decodes and
    // queues all of that in one frame (seconds of stall, and the music starts
    // that much behind the pictures). Half a second still carries the sound
    // across several slow frames.
    unsigned int buffer_time = 500000;
    snd_pcm_hw_params_set_buffer_time_near(vl_audio, hw, &buffer_time, nullptr);

    vl_audio_buffer_size = info->channels * vl_frames * 2;
    vl_audio_buffer = (char *)malloc(vl_audio_buffer_size);

    snd_pcm_hw_params(vl_audio, hw);
    snd_pcm_hw_params_free(hw);

    // The first SyncPlay queues whole chunks only while a whole chunk of room
    // is free, so it can queue at most buffer / chunk whole chunks. Start
    // exactly there: never out of reach (the device would never start), and
    // with the whole first fill queued, so a slow first frame cannot run the
    // device dry right after its start.
    snd_pcm_uframes_t buffer_frames = 0, period_frames = 0;
    snd_pcm_get_params(vl_audio, &buffer_frames, &period_frames);
    snd_pcm_uframes_t threshold = vl_audio_buffer_size;
    if (vl_frames > 0 && buffer_frames >= vl_frames)
        threshold = buffer_frames / vl_frames * vl_frames;

    snd_pcm_sw_params_t *sw;
    snd_pcm_sw_params_malloc(&sw);
    snd_pcm_sw_params_current(vl_audio, sw);
    snd_pcm_sw_params_set_start_threshold(vl_audio, sw, threshold);
    snd_pcm_sw_params_set_avail_min(vl_audio, sw, vl_frames);
    err = snd_pcm_sw_params(vl_audio, sw);
    if (err < 0)
        printf("software setting error:%s\n", snd_strerror(err));
    snd_pcm_sw_params_free(sw);

    snd_pcm_prepare(vl_audio);
}

int PlayingMusic(snd_pcm_t *handle)
{
    int bytes_needed = vl_audio_buffer_size;
    int pcm_index = 0;
    // A stream that keeps failing to decode is treated as ended rather than
    // spinning here for the rest of the frame.
    int failures = 0;
    while (bytes_needed > 0 && !vl_music_ended) {
        int bitstream;
        long n = ov_read(&vl_music, vl_audio_buffer + pcm_index, bytes_needed, 0, 2, 1, &bitstream);
        if (n == 0) {
            vl_music_ended = true;
        } else if (n < 0) {
            // A hole or a broken link: skip it, the next read goes on after it.
            if (++failures > 64)
                vl_music_ended = true;
        } else {
            failures = 0;
            pcm_index += n;
            bytes_needed -= n;
        }
    }
    // After the end of the track, the part not decoded is silence, never an
    // older chunk again.
    if (bytes_needed > 0)
        memset(vl_audio_buffer + pcm_index, 0, bytes_needed);

    snd_pcm_sframes_t ret = snd_pcm_writei(handle, vl_audio_buffer, vl_frames);
    if (ret < 0) {
        puts("Recover");
        ret = snd_pcm_recover(handle, ret, 0);
        if (ret < 0)
            ret = snd_pcm_prepare(handle);
        if (ret < 0)
            printf("Underrun %s\n", snd_strerror(ret));
        return -1;
    }
    return 0;
}

void SyncPlay()
{
    if (!vl_audio)
        return;
    snd_pcm_sframes_t avail = snd_pcm_avail_update(vl_audio);
    if (avail < 0) {
        printf("update error: %s\n", snd_strerror(avail));
        // After an underrun (a frame longer than the buffer) the device stays
        // stopped and reports the error every frame: nothing would ever be
        // written again. Prepare it, so the next frame refills and restarts it.
        snd_pcm_recover(vl_audio, avail, 1);
    }
    while (avail >= (snd_pcm_sframes_t)vl_frames) {
        // A failed write ends this frame's feeding; the next frame tries again.
        // A device that keeps failing while it reports room would otherwise
        // hold the demo here for ever.
        if (PlayingMusic(vl_audio) < 0)
            break;
        avail = snd_pcm_avail_update(vl_audio);
    }
}

void FreeMusic()
{
    close_music();
}
