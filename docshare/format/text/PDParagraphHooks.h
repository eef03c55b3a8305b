// What a paragraph asks of the document model it sits in: the bullet it
// draws (its bullet run, or a picture of the page joined to its group) and
// the picture bullet of an imported document, placed and turned with the
// shape. The model installs these when it makes a document or a page;
// without them a paragraph has no bullet object and draws picture bullets
// as the page's own pictures.
#pragma once

#include "docshare/format/text/PDBulletFace.h"

#include <cstdint>
#include <memory>

struct tagPDParagraphHooks {
    std::unique_ptr<IPDBullet> (*pfnCreateBullet)(CPDParagraphRecord& oParagraph, int32_t nType, CPDWbPage* pPage);
    // True when the document is an imported one, whose picture bullets the
    // model draws (or leaves out); false leaves the drawing to the paragraph.
    bool (*pfnDrawImportedPictureBullet)(CPDParagraphRecord& oParagraph, void* pGC, CPDWbPage* pPage);
};
void PDInstallParagraphHooks(const tagPDParagraphHooks* pHooks);
const tagPDParagraphHooks* PDParagraphHooks();
