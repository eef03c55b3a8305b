// The shared screen's G.722 audio as 16 kHz 16-bit mono PCM files: packets
// put back in sequence order, decrypted, decoded, and kept in step with the
// recording clock by silence and dropped packets.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "audio/convert/EncryptInfo.h"
#include "crypto/NewMultMediaEncrypt.h"
#include "tools/converter/FilePtr.h"
#include "tools/converter/video/RtpLine.h"
#include "toolkit/CmDef.h"

class CG722Codec;

// One packet of the reorder window: a copy of its bytes, its RTP sequence
// number and its time in milliseconds.
struct rtp_window_s
{
    std::vector<BYTE> packet;
    WORD wSeq = 0;
    DWORD dwTime = 0;
};

class SVSAudioConverter
{
public:
    SVSAudioConverter();
    virtual ~SVSAudioConverter();

    SVSAudioConverter(const SVSAudioConverter&) = delete;
    SVSAudioConverter& operator=(const SVSAudioConverter&) = delete;

    // 0, or 1 when the cipher refuses the key description.
    int init(const tagEncrypt_key_info* keyInfo);
    // 0, or -1 when the file cannot be created.
    int inputData(DWORD time, const BYTE* rtp, DWORD length);
    // Decodes what is left in the window and closes the file.
    void flush();
    // The prefix of the next file.
    void new_outputs(const char* prefix);
    // The data file the packets come from, which the summed losses name.
    void setSource(const std::string& file) { m_strSource = file; }
    // The pause time left out before the packet fed next, which the summed
    // losses add back: they name recording times.
    void setPausedBefore(DWORD ms) { m_dwPausedBefore = ms; }
    // 1 when taken or dropped as a duplicate; 0 for a null or empty packet
    // or one that finds no memory for its copy.
    // The window is kept in sequence order across the wrap from 65535 to 0.
    int add_pack(DWORD time, const BYTE* rtp, DWORD length);
    // 1 with the oldest packet (taken out of the window), or 0 when empty.
    int pop_pack(rtp_window_s& out);
    // The decoder's result; 0 for an invalid or undecryptable packet.
    int decodePack(rtp_window_s& element);
    // 0, or -1 when no adjustment applies.
    int adjust(DWORD time);

    int getPackCount() const { return m_nPackCount; }
    // Whether a PCM file could not be created or written.
    bool outputFailed() const { return m_bOutputFailed || rvntool::OutputsFailed(); }

private:
    // add_pack's work on a packet that is there, which may throw std::bad_alloc.
    int insertPack(DWORD time, const BYTE* rtp, DWORD length);
    void writePcm(const void* data, DWORD size);
    // A packet left out for why, at its recording time.
    void noteLoss(DWORD time, const char* why) const;
    // The recording time of a packet fed at time.
    DWORD recorded(DWORD time) const;

    int m_nPackCount;
    // Oldest packet first.
    std::list<rtp_window_s> m_window;
    std::string m_szPrefix;
    std::unique_ptr<CNewMultMediaEncrypt> m_pCipher;
    std::unique_ptr<CG722Codec> m_pCodec;
    DWORD m_dwFileStart;
    DWORD m_dwWritten;
    DWORD m_dwLastAdjust;
    rvntool::CFilePtr m_fpPcm;
    std::string m_strPcmName;
    bool m_bFill;
    bool m_bDropNext;
    bool m_bOutputFailed = false;
    std::string m_strSource;
    DWORD m_dwPausedBefore = 0;
    // Packets the stream lacks, as they come in.
    CRtpGaps m_gaps;
    // The last payload that ciphered back whole: its length and its
    // deciphered length.
    DWORD m_dwLastCipher = 0;
    DWORD m_dwLastPlain = 0;
};
