// With no usable sound device the demo says so once and runs silent. ALSA is
// pointed at a configuration whose "default" is a card that does not exist;
// that has to happen before ALSA reads its configuration, hence its own program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "vl_alsa.h"
#include "vl_music.h"

TEST(MusicWithoutDevice, PrintsTheOpenErrorAndRunsSilent)
{
    std::string conf = "/tmp/vl-nodevice-" + std::to_string(getpid()) + ".conf";
    FILE *f = fopen(conf.c_str(), "w");
    fputs("pcm.!default { type hw card 31 device 0 }\n", f);
    fclose(f);
    setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);

    // The error the open gives, asked independently.
    snd_pcm_t *probe = nullptr;
    int err = snd_pcm_open(&probe, "default", SND_PCM_STREAM_PLAYBACK, 0);
    ASSERT_LT(err, 0);

    char file[] = "/usr/share/sounds/freedesktop/stereo/bell.oga";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    InitMusic(file);
    for (int i = 0; i < 5; i++)
        SyncPlay();
    FreeMusic();
    std::string out = testing::internal::GetCapturedStdout();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, std::string("snd_pcm_open error ") + snd_strerror(err) + "\n");
    // One line says why and what follows; the library's own lines are kept off the terminal.
    EXPECT_EQ(errors, std::string("vesperlume: no sound (cannot open the sound device \"default\": ") +
                          snd_strerror(err) + "); running silent\n");
    EXPECT_EQ(vl_audio, nullptr);
    EXPECT_EQ(vl_audio_buffer, nullptr);
    remove(conf.c_str());
}
