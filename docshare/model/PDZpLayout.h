// The recorded layout of a quick-start page: per shape group its position
// (and size, for page backgrounds), per shape its position and size, and
// per text box its margin and the positions of its paragraphs, bullets and
// texts, from which the page is laid out again inside larger rectangles.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <memory>
#include <vector>

struct tagCentZpPDParagraph {
    int nCountText = 0;
    PDPoint Boundpos = {};
    std::vector<PDPoint> pCentQsTextPositions;
    // Null without a bullet text.
    std::unique_ptr<PDPoint> pCentQsBulletTextPostion;
};

struct tagCentZpPDTextBox {
    int nCountParagraphs = 0;
    PDRect16 Margin = {};
    std::vector<tagCentZpPDParagraph> pCentQsPDParagraphs;
};

struct tagCentZpPDShape {
    PDPoint thisQsPDShapePosition = {};
    PDSize thisQsPDShapeSize = {};  // recorded for background groups
    std::unique_ptr<tagCentZpPDTextBox> pCentQsPDTextBox;
    // The page points of a line or freeform autoshape (the freeform's
    // extended list apart), placed like the shape's own position.
    std::vector<PDPoint16> aQsPoints;
    std::vector<PDPoint16> aQsPointsEx;
};

struct tagCentZpPDShapeGroup {
    PDPoint thisQsGroupPosition = {};
    PDSize thisQsGroupSize = {};
    int bkgdType = 0;  // 1 for a page background
    int nCountShapes = 0;
    std::vector<tagCentZpPDShape> pCentQsPDShapes;
};
