// Helpers of the drawing-library tests: the X fixture with a loaded drawing
// library, a private temporary folder, pictures written as PPM and the
// picture comparison script of this folder.
#pragma once

#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/tests/GdiX11Fixture.h"
#include "testing/TestTempFolder.h"

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class GdipTestDir {
public:
    // Under TMPDIR (else /tmp), removed with what it holds when the object
    // goes unless GDIP_TEST_KEEP is set (to look at the pictures written).
    GdipTestDir() : m_folder("gdiptest") {}
    ~GdipTestDir()
    {
        if (getenv("GDIP_TEST_KEEP"))
            m_folder.Keep();
    }
    GdipTestDir(const GdipTestDir&) = delete;
    GdipTestDir& operator=(const GdipTestDir&) = delete;
    std::string Path(const std::string& name) const { return m_folder.Path() + "/" + name; }

private:
    CTestTempFolder m_folder;
};

// Pixels of a 24-bit TrueColor drawable (0x00RRGGBB) as a binary PPM.
inline bool WritePpm(const std::string& path, const std::vector<uint32_t>& px, int w, int h)
{
    if (px.size() != size_t(w) * size_t(h))
        return false;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (uint32_t p : px) {
        const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        fwrite(rgb, 1, 3, f);
    }
    return fclose(f) == 0;
}

// PSNR over the reference's area and the share of pixels off by more than
// the threshold.
inline bool CompareImages(const std::string& ours, const std::string& ref, int threshold, double* pPsnr,
                          double* pDiffer)
{
    std::string out;
    if (RunPython("image_compare.py", ours + " " + ref + " " + std::to_string(threshold), &out) != 0)
        return false;
    return sscanf(out.c_str(), "%lf %lf", pPsnr, pDiffer) == 2;
}

// An X fixture (the drawing tests' of depth 24, or one of a layer above
// built on it) with the shipped drawing library loaded.
template <class Base>
class GdipX11FixtureT : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        m_lib.reset(new PDGdipLib());
    }
    void TearDown() override
    {
        m_lib.reset();
        Base::TearDown();
    }
    std::unique_ptr<PDGdipLib> m_lib;
};
typedef GdipX11FixtureT<GdiX11Fixture24> GdipX11Fixture;
