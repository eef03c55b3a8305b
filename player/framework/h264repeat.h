// A picture shown again without the encoder: the converter's view stands
// still between its changes, and encoding a 1920 x 1080 frame that nothing
// changed costs as much as one that changed. CH264Repeats follows the
// encoder's stream and writes such a frame as a picture of its own: a
// predicted picture of skipped macroblocks after a reference picture, the
// last picture's own slices again after a non-reference one (which leaves
// the references as they were, so decoding it twice gives it twice). Both
// are non-reference pictures, so the encoder's references and frame numbers
// stay what it thinks they are; the picture order counts of the encoder's
// pictures behind them move on by what was put in. A frame that changed in
// a few macroblocks only is written here as well: a reference picture of
// those macroblocks' samples as they are, the others skipped. The stream's
// references are no longer the encoder's then, whose next picture is a key
// picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/extractor/BsParse.h"

class CH264Repeats {
public:
    // A frame after an encoded picture bigger than this goes to the encoder:
    // such a picture is a big change coded within the rate, which the
    // encoder improves on in the frames after it. Smaller ones are repeated.
    static constexpr size_t kMaxRepeatBytes = 16384;

    // One buffer of the encoder's output (Annex B): its parameter sets are
    // kept, its slices' order counts moved on by the pictures put in since
    // the last key picture. The bytes to write in out; false (out empty) for
    // bytes that do not read as the encoder writes them: they are to be
    // written as they are, and nothing is repeated until the next key picture.
    bool Take(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
    // The last picture once more, in out; false when it cannot be written
    // (no picture since a key picture, a stream the pictures cannot be made
    // for, a last encoded picture bigger than kMaxRepeatBytes): the frame
    // goes to the encoder.
    bool Repeat(std::vector<uint8_t>& out);
    // A picture that differs from the one shown last only in the
    // macroblocks whose flags in changed are set (one a macroblock of the
    // stream's frame): a reference picture of those macroblocks as they are
    // in picture (I_PCM) and the others skipped, in out. False (out empty)
    // when it cannot be written: as for Repeat, when the picture shown is
    // not a reference one, or a picture of another size than the stream's.
    // Once one is written the encoder's references are not the stream's:
    // the encoder's next picture must be a key picture (Diverged).
    bool Change(const gormext::CPictureView& picture, const std::vector<bool>& changed, std::vector<uint8_t>& out);
    // A picture written by Change since the last key picture.
    bool Diverged() const { return m_bDiverged; }
    // Pictures written since the last key picture, that one included (0:
    // none yet).
    uint32_t SinceKey() const { return m_nSinceKey; }
    // A new stream: nothing is repeated until its first key picture.
    void Reset();

private:
    bool TakeUnit(const uint8_t* p, size_t n, bool& picture, bool& idr, std::vector<uint8_t>& out);
    bool m_bUsable = false;
    bool m_bHaveSps = false;
    bool m_bHavePps = false;
    gormext::CSpsInfo m_Sps{};
    gormext::CPpsInfo m_Pps{};
    // The last picture: whether it is a reference, its order count as
    // written, and, when it is not a reference, its units as written.
    bool m_bLastRef = false;
    uint32_t m_nLastPoc = 0;
    uint32_t m_nLastRefFrameNum = 0;
    std::vector<gormext::CNalSpan> m_LastSpans;
    std::vector<uint8_t> m_aLast;
    // What the encoder's order counts are moved by.
    uint32_t m_nPocShift = 0;
    uint32_t m_nSinceKey = 0;
    bool m_bDiverged = false;
};
