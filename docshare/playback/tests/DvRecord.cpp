// dvrecord: recorded document-share records as the player reads them.
//   dvrecord index FILE [OUT]  one JSON line per interpreter made (its class
//                              and fields); OUT gets every record that reads,
//                              written again
//   dvrecord cache FILE        one JSON line per cache index entry
// Exit status 0, 2 for usage or file errors.
#include "docshare/playback/PDPduIntp.h"
#include "docshare/playback/PDRvnApp.h"
#include "docshare/playback/RVNRecords.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>
#include "common/HelperCommandLine.h"

namespace {

// Reads a recording whole into memory and lets a parser walk it, printing one JSON line for each
// object the parser hands to Printer. The command picks both the parser's element type and the
// Printer callback that the operation object binds. With an OUT argument the same bytes are gone
// through again by Rewrite, which uses an archive of its own because parsing has moved the first
// one along.
std::string ClassName(const CPDPduIntp& p)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free and not delete. If it fails the
    // mangled name is printed instead, and freeing the null pointer does nothing.
    char* name = abi::__cxa_demangle(typeid(p).name(), nullptr, nullptr, &status);
    std::string s = status == 0 && name ? name : typeid(p).name();
    std::free(name);
    return s;
}

struct Printer : CPDRvnApp {
    uint32_t nIndex = 0;
    uint32_t OnIntp(CPDPduIntp* p, int32_t)
    {
        p->SetIndex(nIndex++);
        std::printf("{\"class\":\"%s\",\"index\":%u,\"time\":%u,\"type\":%u,\"event\":%u,\"flag\":%u,\"doc\":%u,"
                    "\"page\":%u,\"object\":%u,\"params\":[%u,%u,%u],\"size\":%u}\n",
                    ClassName(*p).c_str(), p->GetIndex(), p->GetTime(), p->GetType(), p->GetEventType(), p->GetFlag(),
                    p->GetDocID(), p->GetPageID(), p->GetObjectID(), p->GetExParam0(), p->GetExParam1(),
                    p->GetExParam2(), p->GetPduSize());
        // The callback owns the interpreter it is given, unlike the cache record below, which
        // comes by reference.
        delete p;
        return 0;
    }
    uint32_t OnCache(CRVNCacheIndexRecord& r, int32_t)
    {
        std::printf("{\"offset\":%u,\"handle\":%u,\"group\":%u}\n", r.m_nFileOffset, r.m_nCacheHandle, r.m_nGroupID);
        return 0;
    }
};

// Every record that reads, written again.
bool Rewrite(std::vector<uint8_t>& bytes, const char* pszOut)
{
    CPDMemArchive in(bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()), 0);
    CPDMemArchive out;
    CRVNIndexRecord rec;
    while (uint32_t(in.Tell()) < bytes.size()) {
        const int32_t nAt = in.Tell();
        if (rec.SerializeFrom(in)) {
            CRvnMemPtr& data = rec.m_oPayLoad.m_oData;
            data.Attach(data.GetMem(), data.GetSize(), 1);
            if (!rec.SerializeTo(out))
                return false;
        }
        // A step that does not move the archive forward ends the loop; otherwise the same position
        // would be tried without end. A record that fails to read but moves it on is just left
        // out.
        if (in.Tell() <= nAt)
            break;
    }
    std::ofstream f(pszOut, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.GetBuffer()), out.GetArchiveSize());
    return bool(f);
}

}  // namespace

static const char kUsage[] =
    "usage: dvrecord index FILE [OUT] | dvrecord cache FILE\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    // The argument count is checked first, so argv[1] is not touched when it is absent. With the
    // program name counted, index takes 3 or 4 arguments and cache exactly 3.
    if (argc < 3 || (std::strcmp(argv[1], "index") != 0 && std::strcmp(argv[1], "cache") != 0) ||
        (argc > 3 && std::strcmp(argv[1], "index") != 0) || argc > 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream f(argv[2], std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "dvrecord: cannot read %s\n", argv[2]);
        return 2;
    }
    // The extra parentheses keep this from being taken as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    CPDMemArchive ar(bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()), 0);
    Printer printer;
    if (std::strcmp(argv[1], "index") == 0) {
        auto op = PDMakeRvnOp<CPDPduIntp*, Printer, &Printer::OnIntp>(printer, 0);
        CPDRvnParser<CPDPduIntp*>().Parse(ar, op);
        if (argc == 4 && !Rewrite(bytes, argv[3])) {
            std::fprintf(stderr, "dvrecord: cannot write %s\n", argv[3]);
            return 2;
        }
    } else {
        auto op = PDMakeRvnOp<CRVNCacheIndexRecord&, Printer, &Printer::OnCache>(printer, 0);
        CPDRvnParser<CRVNCacheIndexRecord&>().Parse(ar, op);
    }
    return 0;
}
