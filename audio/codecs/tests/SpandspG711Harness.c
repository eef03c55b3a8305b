/* Writes spandsp's G.711 code conversions to standard output: for every code
 * 0 to 255, its A-law-to-µ-law and its µ-law-to-A-law conversion. */
#include <stdint.h>
#include <stdio.h>

#include <spandsp.h>

int main(void)
{
    for (int code = 0; code < 256; code++) {
        putchar(alaw_to_ulaw((uint8_t)code));
        putchar(ulaw_to_alaw((uint8_t)code));
    }
    return ferror(stdout) ? 1 : 0;
}
