// A recorded-audio converter that takes everything and does nothing, for
// the audio fuzz targets to override what they watch. Data handed to it
// must be some bytes: a handler that hands on nothing is caught.
#pragma once

#include <cstdlib>
#include <vector>

#include "audio/convert/AudioConvert.h"

class CNullAudioConvert : public IRVNAudioConvert
{
public:
    void OnInitWAVCount(int) override {}
    bool OnInitIndexVoIP(char*, int, DWORD, tagEncrypt_key_info&) override { return false; }
    void OnInitIndexWAV(char*, int, DWORD) override {}
    void OnInitWAVDuration(WAVSessionInfo*, int) override {}
    void OnInitFinished() override {}
    bool NotifyRequestData(DWORD, DWORD, DWORD, DWORD&, DWORD&, tagReqAudioFileInfo*, int&) override { return false; }
    void OnDataIndication(DWORD, DWORD, char* data, int length) override
    {
        if (!data || length <= 0)
            std::abort();
        delivered += static_cast<size_t>(length);
    }
    void OnDataFinished(DWORD, DWORD, std::vector<_time_span_t>&, bool) override {}
    bool GetRawDataBuffer(char*&, int&) override { return false; }
    void OnDataEnd(DWORD, std::vector<_time_span_t>&, bool) override {}
    int GetLostSenders(tagLostSender*, int) override { return 0; }

    // The bytes handed over since it was made.
    size_t delivered = 0;
};
