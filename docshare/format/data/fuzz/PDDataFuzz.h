// Shared check of the drawing-data fuzz targets.
#pragma once

#include "docshare/model/PDArchive.h"

#include <cstdlib>
#include <cstring>

class CPDDoc;

// Writes obj, reads the bytes into a fresh T and writes that again: both
// writes must give the same bytes.
template <typename T, typename W, typename R>
void PDFuzzRewriteSame(T& obj, W&& write, R&& read)
{
    CPDMemArchive first;
    write(obj, static_cast<CPDArchive&>(first));
    CPDMemArchive in(first.GetBuffer(), first.GetArchiveSize(), 0);
    T copy;
    read(copy, static_cast<CPDArchive&>(in));
    CPDMemArchive second;
    write(copy, static_cast<CPDArchive&>(second));
    if (first.GetArchiveSize() != second.GetArchiveSize() ||
        std::memcmp(first.GetBuffer(), second.GetBuffer(), first.GetArchiveSize()) != 0)
        abort();
}

// The same over the value forms' own SerializeToArchive/SerializeFromArchive.
template <typename T>
void PDFuzzRewriteValue(T& obj, CPDDoc& doc)
{
    PDFuzzRewriteSame(obj, [&](T& o, CPDArchive& ar) { o.SerializeToArchive(ar, doc); },
                      [&](T& o, CPDArchive& ar) { o.SerializeFromArchive(ar, doc); });
}
