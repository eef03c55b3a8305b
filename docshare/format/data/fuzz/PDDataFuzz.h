// Shared check of the drawing-data fuzz targets.
#pragma once

#include "docshare/object/PDArchive.h"
#include "docshare/object/PDDoc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

class CPDDoc;

// Writes obj, reads the bytes into copy and writes that again: both writes
// must give the same bytes, and copy must equal obj. Whatever a reader
// accepts, the writer stores without loss.
template <typename T, typename W, typename R>
void PDFuzzRewriteSame(T& obj, T& copy, W&& write, R&& read)
{
    CPDMemArchive first;
    write(obj, static_cast<CPDArchive&>(first));
    CPDMemArchive in(first.GetBuffer(), first.GetArchiveSize(), 0);
    read(copy, static_cast<CPDArchive&>(in));
    CPDMemArchive second;
    write(copy, static_cast<CPDArchive&>(second));
    if (first.GetArchiveSize() != second.GetArchiveSize() ||
        std::memcmp(first.GetBuffer(), second.GetBuffer(), first.GetArchiveSize()) != 0 ||
        static_cast<DWORD>(in.Tell()) != first.GetArchiveSize() || !copy.Compare(&obj))
        abort();
}

// The same over the value forms' own SerializeToArchive/SerializeFromArchive,
// reading into copy as the caller prepared it.
template <typename T>
void PDFuzzRewriteValue(T& obj, T& copy, CPDDoc& doc)
{
    PDFuzzRewriteSame(obj, copy, [&](T& o, CPDArchive& ar) { o.SerializeToArchive(ar, doc); },
                      [&](T& o, CPDArchive& ar) { o.SerializeFromArchive(ar, doc); });
}

template <typename T>
void PDFuzzRewriteValue(T& obj, CPDDoc& doc)
{
    T copy;
    PDFuzzRewriteValue(obj, copy, doc);
}

// The bytes of an object's record body: the writer puts the object's header
// first (without a document, its fields alone), whose first byte is its size.
template <typename T>
std::vector<uint8_t> PDFuzzBodyOf(T& obj, CPDDoc& doc)
{
    CPDMemArchive out;
    obj.Do_Write(out, doc);
    const DWORD nSize = out.GetArchiveSize();
    const DWORD nHeader = nSize ? out.GetBuffer()[0] : 0;
    if (nHeader > nSize)
        abort();
    return std::vector<uint8_t>(out.GetBuffer() + nHeader, out.GetBuffer() + nSize);
}

// A body read from ar writes, reads back whole and writes the same bytes
// again; the copy equals the object where the object equals itself (a text
// vector never does, a drawing record has no comparison).
template <typename T>
void PDFuzzCheckObject(CPDArchive& ar, DWORD nBody, CPDDoc& doc)
{
    T obj;
    obj.Do_Read(ar, doc, nBody, nullptr);
    std::vector<uint8_t> body = PDFuzzBodyOf(obj, doc);
    CPDMemArchive in(body.data(), static_cast<DWORD>(body.size()), 0);
    T copy;
    copy.Do_Read(in, doc, static_cast<DWORD>(body.size()), nullptr);
    if (static_cast<size_t>(in.Tell()) != body.size() || (obj.Compare(&obj) && !copy.Compare(&obj)) ||
        PDFuzzBodyOf(copy, doc) != body || copy.GetSerializeSize() != obj.GetSerializeSize())
        abort();
}

// One fuzz input: its first byte picks one of Objects (modulo their count),
// the rest is the body read and checked by PDFuzzCheckObject; nothing may
// read past the body.
template <typename... Objects>
int PDFuzzOneOf(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static CPDDoc doc;
    std::vector<uint8_t> bytes(data + 1, data + size);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    const DWORD nBody = static_cast<DWORD>(bytes.size());
    const size_t nPick = data[0] % sizeof...(Objects);
    size_t i = 0;
    ((i++ == nPick ? PDFuzzCheckObject<Objects>(ar, nBody, doc) : void()), ...);
    if (static_cast<size_t>(ar.Tell()) > bytes.size())
        abort();
    return 0;
}
