// Visits the texts of a bound text box: per paragraph its bullet text, then
// its run texts; f(text, isBullet).
#pragma once

#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDText.h"

template <typename F>
void PDForEachTextBoxText(CPDTextBox* pBox, F&& f)
{
    if (!pBox)
        return;
    for (size_t i = 0; i < pBox->GetBoundParagraphCount(); ++i) {
        CPDParagraph* pParagraph = pBox->GetBoundParagraph(i);
        if (!pParagraph)
            continue;
        if (auto* pBullet = dynamic_cast<CPDText*>(pParagraph->GetBulletText()))
            f(*pBullet, true);
        for (IPDUnitText* p : pParagraph->GetStringText())
            if (auto* pText = dynamic_cast<CPDText*>(p))
                f(*pText, false);
    }
}
