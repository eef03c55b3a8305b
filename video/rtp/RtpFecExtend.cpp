// The older nine-byte FEC extension record and its self-check.
#include "video/rtp/RtpFecExtend.h"

#include <cstdio>
#include <cstring>

#include "video/platform/MvxUtil.h"
#include "video/rtp/MvxRtpTrace.h"
#include "video/rtp/RtpPrioritySlots.h"
#include "video/rtp/RtpExtend.h"

void CRtpFecExtend::SetPriority(unsigned char* pBuffer, int iMode, unsigned short uiPrior)
{
    if (!mvx_set_priority_slot(pBuffer, iMode, uiPrior))
        MVX_ASSERTE(0);
}

void CRtpFecExtend::SetPriority(unsigned char* pBuffer, unsigned short uiPrior)
{
    uint16_t word = uiPrior;
    mvx_engine_swap(&word, 2);
    memcpy(pBuffer, &word, 2);
}

unsigned short CRtpFecExtend::GetPriority(const unsigned char* pBuffer, int iMode)
{
    if (iMode < 0 || iMode > 3)
        MVX_ASSERTE(0);
    return mvx_get_priority_slot(pBuffer, iMode);
}

void CRtpFecExtend::SetTimestamp(unsigned char* pBuffer, uint32_t uiTime)
{
    uint32_t word = uiTime;
    mvx_engine_swap(&word, 4);
    memcpy(pBuffer + 2, &word, 4);
}

uint32_t CRtpFecExtend::GetTimestamp(const unsigned char* pBuffer)
{
    uint32_t word;
    memcpy(&word, pBuffer + 2, 4);
    mvx_engine_swap(&word, 4);
    return word;
}

void CRtpFecExtend::SetSequence(unsigned char* pBuffer, unsigned short uiSeq)
{
    uint16_t word = uiSeq;
    mvx_engine_swap(&word, 2);
    memcpy(pBuffer + 6, &word, 2);
}

unsigned short CRtpFecExtend::GetSequence(const unsigned char* pBuffer)
{
    uint16_t word;
    memcpy(&word, pBuffer + 6, 2);
    mvx_engine_swap(&word, 2);
    return word;
}

void CRtpFecExtend::SetFecLevel(unsigned char* pBuffer, unsigned char btLevel)
{
    pBuffer[8] = btLevel;
}

unsigned char CRtpFecExtend::GetFeclevel(const unsigned char* pBuffer)
{
    return pBuffer[8];
}

void CRtpFecExtend::Test()
{
    unsigned char record[SIZE] = {};
    unsigned short seq = 0;
    uint32_t time = 0;
    unsigned char level = 0;
    int p[4] = {0, 1, 2, 3};
    for (int round = 0; round < 10000; ++round) {
        SetSequence(record, seq);
        SetPriority(record, static_cast<unsigned short>((p[0] << 12) | (p[1] << 8) | (p[2] << 4) | p[3]));
        SetTimestamp(record, time);
        SetFecLevel(record, level);

        unsigned short readSeq = GetSequence(record);
        uint32_t readTime = GetTimestamp(record);
        int readP[4];
        for (int i = 0; i < 4; ++i)
            readP[i] = GetPriority(record, i);
        unsigned char readLevel = GetFeclevel(record);
        printf("%6d|%8d|%3d%3d%3d%3d|%3d\n", readSeq, static_cast<int>(readTime), readP[0], readP[1], readP[2],
               readP[3], readLevel);
        if (readTime != time)
            printf("uiTime=%d, stamp=%d\n", static_cast<int>(time), static_cast<int>(readTime));
        if (readSeq != seq)
            printf("uiSeq=%d, seq=%d\n", seq, readSeq);
        if (readP[0] != p[0] || readP[1] != p[1] || readP[2] != p[2] || readP[3] != p[3])
            printf("p=%3d%3d%3d%3d", readP[0], readP[1], readP[2], readP[3]);
        if (readLevel != level)
            printf("fec_level=%d, nFecLevel=%d\n", level, readLevel);

        level = level == 8 ? 0 : static_cast<unsigned char>(level + 1);
        time += 33;
        ++seq;
        for (int i = 0; i < 4; ++i)
            p[i] = p[i] == 15 ? 0 : p[i] + 1;
    }
}
