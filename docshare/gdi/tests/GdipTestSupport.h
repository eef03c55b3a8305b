// Helpers of the drawing-library tests: a private temporary folder, pictures
// written as PPM, outside tools run with Debian's Python, and the picture
// comparison script of this folder.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class GdipTestDir {
public:
    GdipTestDir()
    {
        char tmpl[] = "/tmp/gdiptestXXXXXX";
        if (mkdtemp(tmpl))
            m_dir = tmpl;
    }
    ~GdipTestDir()
    {
        if (!m_dir.empty() && !getenv("GDIP_TEST_KEEP"))
            std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    GdipTestDir(const GdipTestDir&) = delete;
    GdipTestDir& operator=(const GdipTestDir&) = delete;
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

private:
    std::string m_dir;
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

// Runs a shell command with Debian's tools first on the path; its exit
// status, output in *pOut.
inline int RunTool(const std::string& command, std::string* pOut)
{
    const std::string cmd = "PATH=/usr/bin:/bin:$PATH " + command + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        pOut->append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// PSNR over the reference's area and the share of pixels off by more than
// the threshold.
inline bool CompareImages(const std::string& ours, const std::string& ref, int threshold, double* pPsnr,
                          double* pDiffer)
{
    std::string out;
    if (RunTool("python3 " + std::string(DOCSHARE_GDI_TEST_DIR) + "/image_compare.py " + ours + " " + ref + " " +
                    std::to_string(threshold),
                &out) != 0)
        return false;
    return sscanf(out.c_str(), "%lf %lf", pPsnr, pDiffer) == 2;
}
