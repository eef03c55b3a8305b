// A view for tests that notes the page-added notices (10014) its documents
// send: the page index of each record, read while the notice lasts.
#pragma once

#include "docshare/object/PDView.h"

#include <vector>

class DvPageAddedView : public CPDView {
public:
    int OnDocNotify(WPARAM code, LPARAM data) override
    {
        if (code == 10014)
            pages.push_back(long(reinterpret_cast<const DWORD*>(data)[1]));
        return 1;
    }
    std::vector<long> pages;
};
