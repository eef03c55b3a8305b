// A view for the model's tests that keeps a copy of the record of every
// notice of one code the document sends (the records live for the notice
// only).
#pragma once

#include "docshare/object/PDView.h"

#include <vector>

template <class TRecord>
class PDNoticeRecorder : public CPDView {
public:
    explicit PDNoticeRecorder(unsigned nCode) : CPDView(nullptr), m_nCode(nCode) { m_nViewType = PD_VIEW_WB; }
    int OnDocNotify(WPARAM w, LPARAM l) override
    {
        if (w == m_nCode)
            records.push_back(*reinterpret_cast<const TRecord*>(l));
        return 0;
    }

    std::vector<TRecord> records;

private:
    unsigned m_nCode;
};
