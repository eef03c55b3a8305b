// Mode m: mixes 16 kHz 16-bit mono PCM files, each placed on a common time
// line by the offset in its name, into one PCM file with silence in the gaps.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tools/converter/DataHandler.h"
#include "tools/converter/FilePtr.h"
#include "toolkit/CmDef.h"

constexpr int RVN_MIXER_MAX_TRACKS = 100;
constexpr int RVN_MIXER_MAX_POINTS = 1000;
// Bytes of PCM per millisecond.
constexpr DWORD RVN_PCM_BYTES_PER_MS = 32;

// The offset in a PCM file name: the decimal text after the name's first
// "_" up to the next "_" or "."; false when the name has none, or when that
// text has more than 9 characters (pastLimit then true).
bool ParsePcmNameOffset(const char* path, DWORD& offset, bool* pastLimit = nullptr);

class RVNAudioMixer : public IDataHandler
{
public:
    explicit RVNAudioMixer(const char* prefix);
    ~RVNAudioMixer() override;

    RVNAudioMixer(const RVNAudioMixer&) = delete;
    RVNAudioMixer& operator=(const RVNAudioMixer&) = delete;

    int init() override;
    int start() override;

    // 0 when the file became a track, -1 when it was refused.
    int addTracker(const char* path);
    // The mix's name: "<prefix>_<earliest start>.pcm".
    std::string outputName() const;
    // Mixes [from, to) into out, (to - from) * 32 bytes; size is that count.
    bool mixBetween(DWORD from, DWORD to, BYTE* out, size_t& size);

    int trackCount() const { return m_nTracks; }
    int pointCount() const { return m_nPoints; }
    DWORD point(int i) const { return m_points[i]; }

private:
    struct Track
    {
        DWORD start;
        DWORD end;
        DWORD cursor;
        rvntool::CFilePtr file;
    };

    // Leaves the file at path out of the mix for why, with a warning that
    // the run's end line names too when no file is left: -1.
    int refuse(const std::string& path, const std::string& why);
    // The points a track from start to end needs, in ascending order.
    static int splitPointsOf(DWORD start, DWORD end, DWORD* points);
    void add_split_point(DWORD start, DWORD end);
    void add_split_point(DWORD point);
    bool hasPoint(DWORD point) const;
    // The tracks that play through the whole of [from, to), in table order,
    // into playing; returns their count.
    int playingTracks(DWORD from, DWORD to, int* playing) const;
    // Reads the next n bytes of a track; false (reported) when it has fewer.
    bool readTrack(int index, BYTE* into, size_t n);
    // Mixes the next n bytes of every playing track into out (zeros when
    // none plays), with a and b as the sources' buffers of n bytes each.
    bool mixBlock(const int* playing, int count, size_t n, BYTE* out, BYTE* a, BYTE* b);

    std::unique_ptr<Track> m_tracks[RVN_MIXER_MAX_TRACKS];
    int m_nTracks;
    DWORD m_points[RVN_MIXER_MAX_POINTS];
    int m_nPoints;
    DWORD m_dwEarliest;
    DWORD m_dwLatest;
    std::string m_strPrefix;
    rvntool::CFilePtr m_fpOut;
    std::vector<std::string> m_refusals;  // "<file> (<why>)"
};
