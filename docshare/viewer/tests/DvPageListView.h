// A view that hands a document's page notices (10014) to the application's
// page list, as the page view does through the application's page command,
// and counts the documents closed under it.
#pragma once

#include "docshare/viewer/DvApp.h"

class PageListView : public CPDView {
public:
    explicit PageListView(CDvApp& app) : m_app(app) {}
    int OnDocNotify(WPARAM wParam, LPARAM lParam) override
    {
        if (wParam == 10014)
            m_app.OnComboxAddPage(lParam);
        if (wParam == DV_NOTIFY_CLOSE_DOC)
            ++closes;
        return 0;
    }
    CDvApp& m_app;
    int closes = 0;
};
