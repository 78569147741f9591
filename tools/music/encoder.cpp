/*
 * Encodes two float channels to a file by feeding libvorbis small chunks, passing the finished
 * packets to an Ogg stream and writing the pages that come out. Headers go first, then audio until
 * the page marked as end of stream has been written. A failed write stops the loops through one
 * flag, and the library state is still released before the error text is returned.
 */
#include "encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace music {

namespace {
struct FileCloser {
    // Lets unique_ptr close the file on every return path.
    void operator()(FILE *f) const { std::fclose(f); }
};

bool writePage(FILE *f, const ogg_page &page)
{
    return std::fwrite(page.header, 1, page.header_len, f) == static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, page.body_len, f) == static_cast<size_t>(page.body_len);
}
}  // namespace

std::string encodeVorbis(const std::string &path, const std::vector<float> &left, const std::vector<float> &right,
                         int sampleRate, float quality)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return "cannot open " + path + " for writing";

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, sampleRate, quality) != 0) {
        // Only the info struct exists at this point, so it alone is cleared.
        vorbis_info_clear(&vi);
        return "the encoder refused the settings";
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "Vesperlume");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, kOggSerial);

    bool ok = true;
    ogg_page og;
    ogg_packet op;
    {
        ogg_packet header, headerComment, headerCode;
        vorbis_analysis_headerout(&vd, &vc, &header, &headerComment, &headerCode);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &headerComment);
        ogg_stream_packetin(&os, &headerCode);
        // The headers end on a page of their own, so audio starts on a fresh page.
        while (ok && ogg_stream_flush(&os, &og) != 0)
            ok = writePage(file.get(), og);
    }

    const size_t total = std::min(left.size(), right.size());
    const size_t chunk = 1024;
    size_t pos = 0;
    bool eos = false;
    while (ok && !eos) {
        if (pos < total) {
            size_t n = std::min(chunk, total - pos);
            // The library lends this buffer, one array per channel. Here n is at least 1, which
            // matters because reporting 0 samples means end of stream.
            float **buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            std::copy(left.begin() + pos, left.begin() + pos + n, buf[0]);
            std::copy(right.begin() + pos, right.begin() + pos + n, buf[1]);
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            pos += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);  // end of stream
        }
        // A chunk may complete no block or several, so drain what is ready before adding more.
        while (ok && vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (ok && vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ok && ogg_stream_pageout(&os, &og) != 0) {
                    ok = writePage(file.get(), og);
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
    }

    // Released in reverse order of set-up, because the block depends on the DSP state and that on
    // the info.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    if (!ok)
        return "write error on " + path;
    // Buffered bytes may fail only now, and the deleter ignores what fclose returns.
    if (std::fflush(file.get()) != 0)
        return "write error on " + path;
    return "";
}

}  // namespace music
