/* Writes spandsp's G.711 code conversions to standard output: for every code
 * 0 to 255, its A-law-to-µ-law and its µ-law-to-A-law conversion. */
#include <stdint.h>
#include <stdio.h>

#include <spandsp.h>
#include "common/HelperCommandLine.h"

static const char kUsage[] =
    "usage: audio_codecs_spandsp_g711 > OUT\n"
    "Writes spandsp's A-law-to-u-law and u-law-to-A-law conversion of every code.\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, NULL);
    if (command >= 0)
        return command;
    for (int code = 0; code < 256; code++) {
        putchar(alaw_to_ulaw((uint8_t)code));
        putchar(ulaw_to_alaw((uint8_t)code));
    }
    return ferror(stdout) ? 1 : 0;
}
