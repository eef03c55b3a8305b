// Runs spandsp's G.722 at 64 kbit/s over a file, as the independent reference
// for the engine's codec: "enc in.s16 out.g722" or "dec in.g722 out.s16".
#include <spandsp.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include "common/HelperCommandLine.h"

static const char kUsage[] =
    "usage: video_codec_spandsp_g722 enc IN.s16 OUT.g722 | dec IN.g722 OUT.s16\n"
    "spandsp's G.722 at 64 kbit/s over a file.\n";

int main(int argc, char** argv)
{
    // A result of 0 or more means the helper has dealt with the command line, and it becomes the
    // exit code.
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    if (argc != 4) {
        fputs(kUsage, stderr);
        return 2;
    }
    FILE* in = fopen(argv[2], "rb");
    if (!in)
        return 2;
    std::vector<unsigned char> bytes;
    unsigned char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), in)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    fclose(in);

    std::vector<unsigned char> out;
    if (strcmp(argv[1], "enc") == 0) {
        // Two bytes make one sample, so an odd last byte is dropped.
        std::vector<int16_t> pcm(bytes.size() / 2);
        for (size_t i = 0; i < pcm.size(); i++)
            pcm[i] = (int16_t)(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        g722_encode_state_t* s = g722_encode_init(nullptr, 64000, 0);
        // G.722 at this rate packs two samples into a byte: 320 samples give 160. The extra byte
        // leaves room for an odd count.
        out.resize(pcm.size() / 2 + 1);
        int len = g722_encode(s, out.data(), pcm.data(), (int)pcm.size());
        out.resize(len);
        g722_encode_free(s);
    } else if (strcmp(argv[1], "dec") == 0) {
        // Decoding goes the other way, two samples for each byte.
        std::vector<int16_t> pcm(bytes.size() * 2 + 2);
        g722_decode_state_t* s = g722_decode_init(nullptr, 64000, 0);
        int len = g722_decode(s, pcm.data(), bytes.data(), (int)bytes.size());
        g722_decode_free(s);
        for (int i = 0; i < len; i++) {
            // Written low byte first, matching the encoder's input whatever the host's byte order.
            out.push_back((unsigned char)(pcm[i] & 0xFF));
            out.push_back((unsigned char)((uint16_t)pcm[i] >> 8));
        }
    } else {
        // Reached before the output file is opened, so an unknown command does not truncate it.
        return 2;
    }
    FILE* o = fopen(argv[3], "wb");
    if (!o)
        return 2;
    fwrite(out.data(), 1, out.size(), o);
    // Buffered data may be written only on closing, so a failure here counts as an error.
    return fclose(o) == 0 ? 0 : 2;
}
