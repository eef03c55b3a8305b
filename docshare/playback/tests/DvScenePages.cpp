// Writes the pages of a meeting scene as the document format's page records
// (the blocks a shared page arrives in), built through the document model:
// preset autoshapes filled in their colours (outlined when the scene says),
// text boxes of one run per line in the "Sans" face, and a JPEG picture as
// the office import files one (a bitmap transfer of the JPEG's bytes
// unchanged); a page's transition effect and speed go into its header.
// The text's font travels as a shared document does it: a PFR font with
// its description in a shared object table, which the pages with text
// name in their headers. The scene's texts are UTF-8; a text that is not
// is refused, naming its page and line.
// usage: dvscenepages SCENE.json OUTDIR
//   writes OUTDIR/page<n>.rec for every page of the scene's document and,
//   when a page has text, OUTDIR/table<id>.rec, the shared table of the
//   document's "font", and OUTDIR/font.pfr, the font it holds: the file
//   itself when it is a PFR, else a PFR of the scene's characters made
//   from the outlines of that font (a TrueType font, say) through FreeType
//   by the PFR writer. Paths are relative to OUTDIR.
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/format/fonts/tests/PfrOutlineFont.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDrawOp.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/tests/PDPageBuilder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "common/HelperCommandLine.h"

namespace {

using nlohmann::json;

constexpr uint8_t kJpegCompression = 8;
// The shared table of the font, and the ids of its objects (global objects
// of the table: the table's id from bit 18 on).
constexpr uint16_t kFontTable = 1;
constexpr DWORD kGlobalObject = 0x80000000u;
constexpr DWORD kFontDescID = kGlobalObject | (DWORD(kFontTable) << 18) | 1;
constexpr DWORD kFontID = kGlobalObject | (DWORD(kFontTable) << 18) | 2;

PDColor Colour(const json& c)
{
    return {uint8_t(c.at(0).get<int>()), uint8_t(c.at(1).get<int>()), uint8_t(c.at(2).get<int>())};
}

PDPoint Point(const json& p)
{
    return {p.at(0).get<int32_t>(), p.at(1).get<int32_t>()};
}

PDSize Size(const json& s)
{
    return {s.at(0).get<int32_t>(), s.at(1).get<int32_t>()};
}

// The characters of a UTF-8 text; malformed bytes (a cut or overlong
// sequence, a surrogate, a stray continuation byte) are refused.
std::wstring Decoded(const std::string& s, const std::string& where)
{
    if (s.empty())
        return std::wstring();
    std::unique_ptr<wchar_t, void (*)(void*)> p(Utf8ToWchar(s.c_str()), PDFreeMem);
    if (!p || std::char_traits<char>::length(s.c_str()) != s.size())
        throw std::runtime_error(where + " is not UTF-8 text");
    return std::wstring(p.get());
}

// Where a text line stands in the scene, for errors.
std::string LineName(int nPage, size_t nLine)
{
    return "page " + std::to_string(nPage) + ", text line " + std::to_string(nLine);
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && !out.empty();
}

// The picture's width and height from its start-of-frame marker.
bool JpegSize(const std::vector<uint8_t>& b, int& w, int& h)
{
    for (size_t i = 2; i + 9 < b.size();) {
        if (b[i] != 0xFF)
            return false;
        const uint8_t m = b[i + 1];
        const size_t len = size_t(b[i + 2]) << 8 | b[i + 3];
        if (m >= 0xC0 && m <= 0xC3) {
            h = b[i + 5] << 8 | b[i + 6];
            w = b[i + 7] << 8 | b[i + 8];
            return w > 0 && h > 0;
        }
        i += 2 + len;
    }
    return false;
}

class ScenePage : public PDPageBuilder {
public:
    explicit ScenePage(CPDWbPage* page) { m_page = page; }

    // A preset autoshape of the scene, filled, outlined when it says.
    void Shape(const json& s, uint16_t z)
    {
        AutoShape(uint8_t(s.at("type").get<int>()), s.value("adjust", std::vector<double>()), Point(s.at("at")),
                  Size(s.at("size")), z, FillFormat(Colour(s.at("fill"))),
                  s.contains("line") ? LineFormat(Colour(s["line"]), s.value("line_width", 15u)) : PD_NO_OBJECT);
    }

    // A text box over the whole page with one paragraph per line.
    void Text(const json& t, PDSize page, uint16_t z, int nPage)
    {
        const DWORD dwFace = String(L"Sans");
        std::vector<std::wstring> lines;
        std::vector<PDPoint> at;
        for (const json& l : t.at("lines")) {
            lines.push_back(Decoded(l.at("text").get<std::string>(), LineName(nPage, lines.size())));
            at.push_back(Point(l.at("at")));
        }
        std::vector<DWORD> ids;
        const PDColor colour = Colour(t.at("colour"));
        const int16_t nHeight = int16_t(t.at("height").get<int>());
        for (size_t i = 0; i < lines.size(); ++i)
            ids.push_back(Paragraph(lines[i].c_str(), at[i], colour, dwFace, nHeight));
        auto* pBox = new CPDTextBox;
        tagPDTextBox b = {};
        b.ParagraphNum = uint16_t(ids.size());
        pBox->SetPDTextBoxStru(b);
        auto* pIds = static_cast<unsigned char*>(PDAllocMem(DWORD(4 * ids.size())));
        for (size_t k = 0; k < ids.size(); ++k)
            for (int i = 0; i < 4; ++i)
                pIds[4 * k + i] = uint8_t(ids[k] >> (8 * i));
        pBox->SetExtraData(pIds, DWORD(4 * ids.size()));
        CPDShapeGroup* group = Group({0, 0}, page, PD_NO_OBJECT, Add(pBox), z);
        // A rectangle, so that the page reads it back as a boxed shape.
        static_cast<CPDShapeAutoBoxedShape*>(group->GetShapeItemAt(0)->pShape)->SetPDShapeAutoBoxedShapeStru({1});
    }

    // The JPEG's bytes as the picture of a bitmap transfer into its box.
    bool Picture(const std::vector<uint8_t>& jpeg, PDPoint at, PDSize size, uint16_t z)
    {
        int w = 0, h = 0;
        if (!JpegSize(jpeg, w, h))
            return false;
        auto* pBitmap = new CPDBitmap;
        tagPDBitmap stru = {};
        stru.BitmapWidth = uint16_t(w);
        stru.BitmapHeight = uint16_t(h);
        stru.BitmapBitCount = 24;
        stru.BitmapCompression = kJpegCompression;
        stru.BitmapBitsSize = uint32_t(jpeg.size());
        pBitmap->SetPDBitmapStru(stru);
        auto* pBits = static_cast<unsigned char*>(PDAllocMem(DWORD(jpeg.size())));
        std::memcpy(pBits, jpeg.data(), jpeg.size());
        pBitmap->SetPDBitmapExtraData(nullptr, 0, pBits, DWORD(jpeg.size()));
        pBitmap->SetPDDocument(m_page->GetPDDocument());
        // Kept in the page's own tables, so that it arrives with the page.
        const DWORD dwBitmap = m_page->AddObject(pBitmap, PD_OBJSET_REUSED, 0);
        auto* pBlt = new CPDBitmapBlt;
        tagBitmapBlt blt = {};
        blt.Bitmap = dwBitmap;
        blt.OriginalSize = {int16_t(w), int16_t(h)};
        blt.Position = {0, 0};
        blt.Size = {int16_t(size.width), int16_t(size.height)};
        blt.BackgroundColor = {255, 255, 255};
        blt.ForegroundColor = {255, 255, 255};
        blt.Rop3 = 0xCC;
        blt.Brush = PD_NO_OBJECT;
        pBlt->SetPDBitmapBltStru(blt);
        General(at, size, z, {pBlt});
        return true;
    }
};

// Page n of the scene as its record; empty when the page cannot be built.
std::vector<uint8_t> PageRecord(CPDDocument& doc, const json& p, int n, const std::string& dir)
{
    std::unique_ptr<CPDWbPage> page(new CPDWbPage(&doc));
    page->SetPDPageHeader(new CPDWbPageHeader, 1);
    page->SetPageNo(uint16_t(n));
    const PDSize size = Size(p.at("size"));
    CPDWbPageHeader* header = page->GetPDPageHeader();
    header->SetPageFrame({0, 0, uint16_t(size.width), uint16_t(size.height)});
    header->SetPageSize(100);
    const std::wstring name = Decoded(p.value("name", std::string()), "the name of page " + std::to_string(n));
    std::vector<uint16_t> units;
    const std::vector<uint8_t> bytes = PDPageBuilder::Utf16Bytes(name.c_str());
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(uint16_t(bytes[i] | bytes[i + 1] << 8));
    units.push_back(0);
    if (!name.empty())
        header->SetPageName(units.data());
    if (p.contains("transition")) {
        tagPDTransition& t = header->GetPageTransition();
        t.EntryEffect = uint16_t(p["transition"].at("effect").get<int>());
        t.TransitionSpeed = uint8_t(p["transition"].value("speed", 3));
    }
    ScenePage build(page.get());
    uint16_t z = 1;
    for (const json& s : p.value("shapes", json::array()))
        build.Shape(s, z++);
    if (p.contains("picture")) {
        std::vector<uint8_t> jpeg;
        const json& pic = p["picture"];
        if (!ReadFile(dir + "/" + pic.at("jpeg").get<std::string>(), jpeg) ||
            !build.Picture(jpeg, Point(pic.at("at")), Size(pic.at("size")), z++))
            return {};
    }
    if (p.contains("text")) {
        build.Text(p["text"], size, z++, n);
        header->AddRefSharingObjectTableID(kFontTable);
    }
    CPDMemArchive ar;
    if (!page->SerializeToArchive(ar, PD_POLICY_DOCUMENT))
        return {};
    return std::vector<uint8_t>(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize());
}

// The characters of every text line of the scene, ascending, each once.
std::vector<uint32_t> TextCodes(const json& pages)
{
    std::vector<uint32_t> codes;
    for (size_t n = 0; n < pages.size(); ++n)
        if (pages[n].contains("text"))
            for (const json& l : pages[n]["text"].at("lines"))
                for (wchar_t c : Decoded(l.at("text").get<std::string>(), LineName(int(n), 0)))
                    codes.push_back(uint32_t(c));
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// The subset of the characters as a font description keeps it: their
// count, then the codes.
CPDWordArray Subset(const std::vector<uint32_t>& codes)
{
    CPDWordArray a;
    a.Add(uint16_t(codes.size()));
    for (uint32_t c : codes)
        a.Add(uint16_t(c));
    return a;
}

// The scene's font as a PFR: the file when it is one, else the scene's
// characters made a PFR from its outlines; empty (with the reason on
// standard error) when neither can be had.
std::vector<uint8_t> FontPfr(const std::string& path, const std::vector<uint32_t>& codes)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
        std::fprintf(stderr, "dvscenepages: %s cannot be read\n", path.c_str());
        return {};
    }
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "PFR", 3) == 0)
        return bytes;
    std::vector<uint8_t> pfr;
    std::vector<uint32_t> missing;
    std::string error;
    if (!PfrFontFromOutlines(path, codes, "Sans", pfr, error, &missing)) {
        std::fprintf(stderr, "dvscenepages: %s\n", error.c_str());
        return {};
    }
    for (uint32_t c : missing)
        std::fprintf(stderr, "dvscenepages: %s has no U+%04X: it shows as nothing\n", path.c_str(), c);
    return pfr;
}

// The shared table holding the PFR font of the "Sans" face and its
// description; empty when the font is missing.
std::vector<uint8_t> FontTable(CPDDocument& doc, const std::vector<uint8_t>& pfr, const std::vector<uint32_t>& codes)
{
    if (pfr.empty())
        return {};
    CPDObjectTable table;
    table.SetDocument(&doc);
    table.SetObjectSet(PD_OBJSET_SHARING);
    table.SetObjectTableID(kFontTable);
    auto* pDesc = new CPDFontDesc;
    pDesc->SetPDDocument(&doc);
    tagPDFontDesc d = pDesc->GetPDFontDescStru();
    d.lfWeight = 400;
    pDesc->SetPDFontDescStru(d);
    pDesc->SetFaceName(L"Sans");
    pDesc->AddSubset(Subset(codes));
    pDesc->SetObjectID(kFontDescID);
    table.AddObject(pDesc);
    auto* pFont = new CPDFont;
    pFont->SetPDDocument(&doc);
    pFont->SetPDFontStru({uint32_t(pfr.size()), kFontDescID});
    pFont->SetPDFontExtraData(pfr.data(), uint32_t(pfr.size()));
    pFont->SetObjectID(kFontID);
    table.AddObject(pFont);
    CPDMemArchive ar;
    if (!table.SerializeToArchive(ar, PD_POLICY_DOCUMENT))
        return {};
    return std::vector<uint8_t>(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize());
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = bytes.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return f && std::fclose(f) == 0 && ok;
}

}  // namespace

static const char kUsage[] =
    "usage: dvscenepages SCENE.json OUTDIR\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    json scene;
    try {
        std::ifstream in(argv[1]);
        scene = json::parse(in);
        const json& pages = scene.at("document").at("pages");
        CPDDocument doc;
        doc.GetPDDocumentHeader()->SetVersion(14);
        const std::string dir = argv[2];
        bool bText = false;
        for (size_t n = 0; n < pages.size(); ++n) {
            bText = bText || pages[n].contains("text");
            if (!WriteFile(dir + "/page" + std::to_string(n) + ".rec", PageRecord(doc, pages[n], int(n), dir))) {
                std::fprintf(stderr, "dvscenepages: page %zu not written\n", n);
                return 1;
            }
        }
        if (bText) {
            std::string font = scene.at("document").at("font").get<std::string>();
            if (font.empty() || font[0] != '/')
                font = dir + "/" + font;
            const std::vector<uint32_t> codes = TextCodes(pages);
            const std::vector<uint8_t> pfr = FontPfr(font, codes);
            if (pfr.empty() || !WriteFile(dir + "/font.pfr", pfr) ||
                !WriteFile(dir + "/table" + std::to_string(kFontTable) + ".rec", FontTable(doc, pfr, codes))) {
                std::fprintf(stderr, "dvscenepages: the font's table not written\n");
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dvscenepages: %s\n", e.what());
        return 1;
    }
    return 0;
}
