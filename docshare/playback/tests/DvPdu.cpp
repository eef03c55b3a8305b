// dvpdu: document-share PDU files to JSON and back, through the module's own
// PDU classes.
//
//   dvpdu decode FILE [--key HEX [--iv HEX]]   JSON array of the PDUs on stdout
//   dvpdu encode JSON OUT [--key HEX [--iv HEX]]
//   dvpdu count FILE                            the number of PDUs read whole
//
// With a key the crypto module "librivirova_jni.so" (beside dvpdu) deciphers
// and enciphers whole bodies; an IV selects its call with a vector.
// Exit status: 0 every PDU read (written) whole, 1 a PDU could not be read
// or enciphered (what could be read is still printed), 2 usage, file or JSON
// errors.
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/playback/PDPduFrames.h"
#include "docshare/playback/PDPdus.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>
#include "common/HelperCommandLine.h"

using json = nlohmann::ordered_json;

namespace {

// Each byte becomes two lowercase digits, high half first, so the bytes 0x0A 0xF3 give "0af3".
// Zero bytes give an empty string.
std::string Hex(const uint8_t* p, size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s.push_back(kDigits[p[i] >> 4]);
        s.push_back(kDigits[p[i] & 15]);
    }
    return s;
}

// Reads the text Hex writes, and capital digits too. An odd length throws here and a pair that
// does not begin as a number throws from stoul; both end in main's catch. Empty text gives an
// empty vector.
std::vector<uint8_t> Unhex(const std::string& s)
{
    if (s.size() % 2)
        throw std::runtime_error("odd number of hex digits");
    std::vector<uint8_t> v;
    for (size_t i = 0; i < s.size(); i += 2)
        v.push_back(uint8_t(std::stoul(s.substr(i, 2), nullptr, 16)));
    return v;
}

std::string Utf8(const std::u16string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A high surrogate followed by a low one is joined into one code point and the second unit
        // is consumed: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate
        // without its partner becomes U+FFFD, because dump throws on a string that is not valid
        // UTF-8.
        uint32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// JSON strings are valid UTF-8 (the parser checks).
std::u16string Utf16(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = uint8_t(s[i]);
        uint32_t c = b;
        int n = 0;
        // The lead byte tells how many continuation bytes follow and which of its own bits belong
        // to the code point. The tests run from the longest form down, since a lead byte of 0xF0
        // would also pass the checks for 0xE0 and 0xC0.
        if (b >= 0xF0) {
            c = b & 0x07;
            n = 3;
        } else if (b >= 0xE0) {
            c = b & 0x0F;
            n = 2;
        } else if (b >= 0xC0) {
            c = b & 0x1F;
            n = 1;
        }
        ++i;
        for (int k = 0; k < n && i < s.size(); ++k, ++i)
            c = (c << 6) | (uint8_t(s[i]) & 0x3F);
        // Code points past the 16-bit range are split into a surrogate pair, the reverse of Utf8:
        // 0x1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits
        // 0x200 give DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

// Assembles a little-endian value of nUnit bytes, starting from the last byte: 34 12 gives 0x1234.
// The result holds at most four bytes. CJsonIn::Units splits values in the same order.
uint32_t Unit(const uint8_t* p, uint8_t nUnit)
{
    uint32_t v = 0;
    for (int i = nUnit - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Shows the fields of a PDU.
class CJsonOut : public IPDFieldIO {
public:
    // The JSON type is ordered_json, so the fields appear in the order in which Exchange visits
    // them.
    json fields = json::object();

    bool IsLoading() const override { return false; }
    void U8(const char* n, uint8_t& v) override { fields[n] = v; }
    void U16(const char* n, uint16_t& v) override { fields[n] = v; }
    void I16(const char* n, int16_t& v) override { fields[n] = v; }
    void U32(const char* n, uint32_t& v) override { fields[n] = v; }
    void I32(const char* n, int32_t& v) override { fields[n] = v; }
    bool Group() override { return true; }
    void Units(const char* n, uint32_t nCount, uint8_t nUnit, CPDPduBuffer& buf) override
    {
        // The count is a field of its own and can claim more than the buffer holds, as in a PDU
        // cut short, so the smaller figure wins. With a count of 5 two-byte units and 7 bytes
        // held, nBytes is 7 and three units are shown; the odd last byte is not.
        const uint32_t nBytes = std::min<uint32_t>(nCount * nUnit, buf.Size());
        // The form depends on the unit width alone: bytes as one hex string, wider units as an
        // array of numbers. CJsonIn::Units decides by the same test, so the two must change
        // together.
        if (nUnit == 1) {
            fields[n] = Hex(buf.Data(), nBytes);
            return;
        }
        json a = json::array();
        for (uint32_t i = 0; i + nUnit <= nBytes; i += nUnit)
            a.push_back(Unit(buf.Data() + i, nUnit));
        fields[n] = a;
    }
    void WideText(const char* n, std::u16string& s) override { fields[n] = Utf8(s); }
    void AnimContext(const char* n, std::unique_ptr<CPDAnimContext>& p) override
    {
        // A missing context is written as null instead of being left out, because CJsonIn clears
        // the pointer on null but leaves it alone when the field is absent.
        if (!p) {
            fields[n] = nullptr;
            return;
        }
        json seq = json::array(), eff = json::array();
        for (uint32_t i = 0; i < p->GetSequenceStatusCount(); ++i) {
            const tagSequenceStatus& s = p->GetSequenceStatusAt(int(i))->GetPDSequenceStatusStru();
            // The entries are arrays without names. CJsonIn::AnimContext picks the values by
            // position, so the order here and for the effects below is part of the format.
            seq.push_back({s.nSequenceIndex, s.nTriggerEffectIndex, s.nPersistTime});
        }
        for (uint32_t i = 0; i < p->GetEffectStatusCount(); ++i) {
            const tagPDEffectStatus& s = p->GetEffectStatusAt(int(i))->GetPDEffectStatusStru();
            eff.push_back({s.nSequenceIndex, s.nEffectIndex, s.bAnimated, s.nPersistTime});
        }
        fields[n] = {{"PageNo", p->GetPageNo()}, {"Sequences", seq}, {"Effects", eff}};
    }
    void DataBlock(const char* n, CPDDataBlock& block) override
    {
        const DWORD nSize = block.GetSize();
        if (!nSize) {
            fields[n] = nullptr;
            return;
        }
        std::vector<uint8_t> v(nSize);
        block.Read(0, v.data(), nSize);
        fields[n] = Hex(v.data(), v.size());
    }
    int Result() const override { return PD_PDU_OK; }
};

// Takes the fields of a PDU from its description; a field left out keeps
// the object's value.
class CJsonIn : public IPDFieldIO {
public:
    // The description is read through a const object, where operator[] may not be used on an
    // absent key. That is why the methods ask contains first, or use at, which throws.
    explicit CJsonIn(const json& f) : m_f(f) {}

    bool IsLoading() const override { return true; }
    void U8(const char* n, uint8_t& v) override { Take(n, v); }
    void U16(const char* n, uint16_t& v) override { Take(n, v); }
    void I16(const char* n, int16_t& v) override { Take(n, v); }
    void U32(const char* n, uint32_t& v) override { Take(n, v); }
    void I32(const char* n, int32_t& v) override { Take(n, v); }
    bool Group() override { return true; }
    void Units(const char* n, uint32_t nCount, uint8_t nUnit, CPDPduBuffer& buf) override
    {
        // Absent units leave the buffer untouched, before the count is compared.
        if (!m_f.contains(n))
            return;
        std::vector<uint8_t> bytes;
        if (nUnit == 1) {
            bytes = Unhex(m_f[n].get<std::string>());
        } else {
            for (const json& v : m_f[n]) {
                const uint32_t u = v.get<uint32_t>();
                // Low byte first, as Unit reads it: 0x1234 in a two-byte unit is stored as 34 12.
                for (int i = 0; i < nUnit; ++i)
                    bytes.push_back(uint8_t(u >> (8 * i)));
            }
        }
        // The count comes from its own field of the description, so editing the entries means
        // editing the count as well: a count of 3 two-byte units needs 6 bytes, and two entries
        // give only 4 and throw. The product is taken in 64 bits so that a huge count cannot wrap
        // round to a matching size.
        if (bytes.size() != uint64_t(nCount) * nUnit)
            throw std::runtime_error(std::string("count does not match the entries of ") + n);
        if (!buf.Assign(bytes.data(), uint32_t(bytes.size())))
            throw std::runtime_error("out of memory");
    }
    void WideText(const char* n, std::u16string& s) override
    {
        if (m_f.contains(n))
            s = Utf16(m_f[n].get<std::string>());
    }
    void AnimContext(const char* n, std::unique_ptr<CPDAnimContext>& p) override
    {
        if (!m_f.contains(n))
            return;
        const json& c = m_f[n];
        // The old context goes before the null test, so an explicit null ends with no context at
        // all.
        p.reset();
        if (c.is_null())
            return;
        p.reset(new CPDAnimContext);
        // Once a context is given it must be complete: at throws when PageNo, Sequences or Effects
        // is missing, or when an entry is too short.
        p->SetPageNo(c.at("PageNo").get<int32_t>());
        for (const json& s : c.at("Sequences"))
            p->AddOneSequenceStatus(new CPDSequenceStatus(
                tagSequenceStatus{s.at(0).get<uint16_t>(), s.at(1).get<int32_t>(), s.at(2).get<uint32_t>()}));
        for (const json& s : c.at("Effects"))
            p->AddOneEffectStatus(new CPDEffectStatus(tagPDEffectStatus{
                s.at(0).get<uint16_t>(), s.at(1).get<uint16_t>(), s.at(2).get<uint8_t>(), s.at(3).get<uint32_t>()}));
    }
    void DataBlock(const char* n, CPDDataBlock& block) override
    {
        // The release comes before the field is looked up, so an absent field, a null and an empty
        // string all return without a new block. This differs from the other fields, which keep
        // their value when absent.
        block.Release();
        if (!m_f.contains(n) || m_f[n].is_null())
            return;
        const std::vector<uint8_t> v = Unhex(m_f[n].get<std::string>());
        if (v.empty())
            return;
        // Alloc reports success as 0, while Write reports the number of bytes it stored, so a
        // short write counts as a failure too.
        if (block.Alloc(DWORD(v.size())) != 0 || block.Write(0, v.data(), DWORD(v.size())) != v.size())
            throw std::runtime_error("shared-data memory refused the data block");
    }
    // Bad input leaves this class as an exception, so there is no failure to report here.
    int Result() const override { return PD_PDU_OK; }

private:
    template <typename T>
    void Take(const char* n, T& v)
    {
        if (m_f.contains(n))
            v = m_f[n].get<T>();
    }

    // Held by value because Encode passes a temporary, which is gone once the constructor returns.
    const json m_f;
};

const char* ResultName(int nResult)
{
    switch (nResult) {
    case PD_PDU_TRUNCATED: return "truncated";
    case PD_PDU_BAD_HEADER: return "bad_header";
    case PD_PDU_BAD_BODY: return "bad_body";
    case PD_PDU_NOT_DECIPHERED: return "not_deciphered";
    case PD_PDU_NO_MEMORY: return "no_memory";
    default: return "ok";
    }
}

// The name goes out under "class", and Encode reads it back to make the same class instead of
// asking PDCreatePdu by type. Null means the key is not written.
const char* ClassName(const CPDNetworkPDU& pdu)
{
    if (dynamic_cast<const CPDCourseMaterialPdu*>(&pdu))
        return "CPDCourseMaterialPdu";
    return nullptr;
}

// False only when the file cannot be opened; an empty file gives true and no bytes.
bool ReadFile(const char* lpszPath, std::vector<uint8_t>& bytes)
{
    std::ifstream in(lpszPath, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

json Describe(const tagPDPduFrame& frame)
{
    CPDNetworkPDU& pdu = *frame.pPdu;
    const tagPDNetworkPDU& h = pdu.m_struPDNetworkPDU;
    json j;
    j["type"] = h.PDUType;
    if (const char* lpszName = PDGetPduTypeName(h.PDUType))
        j["name"] = lpszName;
    j["version"] = h.ProtocolVersion;
    j["application"] = h.Application;
    j["size"] = h.PDUSize;
    // An early-form PDU is described without these three header values and, further down, without
    // the skipped byte count.
    if (!pdu.IsEarlyForm()) {
        j["header_size"] = h.HeaderSize;
        j["time"] = h.Time;
        j["encryption"] = h.EncryptionFlag;
    }
    // A PDU read whole carries no "result" key, so its presence marks trouble.
    if (frame.nResult != PD_PDU_OK)
        j["result"] = ResultName(frame.nResult);
    // Fields are also shown for a known PDU whose reading failed part way. One that was not
    // deciphered is excluded, since its fields were never read from plain bytes; Decode may add
    // its body as "raw".
    if (frame.bKnownType && frame.nResult != PD_PDU_NOT_DECIPHERED) {
        CJsonOut out;
        pdu.Exchange(out, pdu.IsEarlyForm());
        j["fields"] = out.fields;
        if (!pdu.IsEarlyForm())
            j["skipped"] = pdu.GetBodyBytesSkipped();
        if (const char* lpszClass = ClassName(pdu))
            j["class"] = lpszClass;
    }
    return j;
}

// The PDUs read whole; with pOut also their descriptions.
int Decode(const std::vector<uint8_t>& bytes, json* pOut, size_t& nWhole)
{
    // In count mode the descriptions have nowhere to go; the dummy gives the reference something
    // to bind to.
    json dummy;
    json& out = pOut ? *pOut : dummy;
    out = json::array();
    nWhole = 0;
    int nStatus = 0;
    CPDPduFrames frames(bytes.data(), uint32_t(bytes.size()));
    tagPDPduFrame frame;
    while (frames.Next(frame)) {
        // Without a PDU object there is nothing to describe, but the entry still shows where
        // reading failed, and the loop goes on until Next returns false.
        if (!frame.pPdu) {
            if (pOut)
                out.push_back({{"result", ResultName(frame.nResult)}});
            nStatus = 1;
            continue;
        }
        if (!pOut) {
            if (frame.nResult == PD_PDU_OK)
                ++nWhole;
            else
                nStatus = 1;
            continue;
        }
        json j = Describe(frame);
        const tagPDNetworkPDU& h = frame.pPdu->m_struPDNetworkPDU;
        // A body the module has no class for, or could not decipher, is
        // shown as it stands.
        if ((!frame.bKnownType || frame.nResult == PD_PDU_NOT_DECIPHERED) && !frame.pPdu->IsEarlyForm() &&
            frame.nEnd - frame.nStart == h.PDUSize) {
            // The body is the tail of the frame: with nEnd at 150 and a body of 30 bytes, the hex
            // covers offsets 120 to 149. This holds only for a frame of full PDUSize, hence the
            // size test above.
            const uint32_t nBody = frame.pPdu->GetBodyLength();
            j["raw"] = Hex(bytes.data() + frame.nEnd - nBody, nBody);
        }
        if (frame.nResult == PD_PDU_OK)
            ++nWhole;
        else
            nStatus = 1;
        out.push_back(j);
    }
    // The reader's own stop also makes the status 1, even if each frame it handed out was whole.
    if (frames.Stopped())
        nStatus = 1;
    return nStatus;
}

}  // namespace

namespace {

// One described PDU onto the archive; false when it could not be written
// (an enciphered body the cipher refused).
bool Encode(const json& j, CPDMemArchive& ar)
{
    // Only the type is required, and at throws without it; the other header values have defaults.
    const uint8_t nType = j.at("type").get<uint8_t>();
    const uint8_t nVersion = j.value("version", PD_PDU_VERSION);
    const uint8_t nApplication = j.value("application", uint8_t(0));
    const uint32_t nTime = j.value("time", 0u);
    const uint32_t nFlag = j.value("encryption", 0u);
    if (j.contains("raw")) {
        // A body written as it stands, behind a current-form header.
        const std::vector<uint8_t> body = Unhex(j["raw"].get<std::string>());
        // The operand types set the width of each header field, so the cast matters: the sum with
        // body.size() could otherwise be wider than 32 bits. The size counts header and body and
        // is worked out here, not taken from "size". The encryption flag is kept, so a body still
        // enciphered goes back with the flag it came with.
        ar << nVersion << PD_PDU_HEADER_SIZE << nApplication << nType << uint32_t(PD_PDU_HEADER_SIZE + body.size())
           << nTime << nFlag;
        if (!body.empty())
            ar.Write(body.data(), DWORD(body.size()));
        return true;
    }
    std::unique_ptr<CPDNetworkPDU> pPdu;
    // An explicit class wins over the type, which matters for PDUs that ClassName named on
    // decoding.
    if (j.value("class", std::string()) == "CPDCourseMaterialPdu")
        pPdu.reset(new CPDCourseMaterialPdu);
    else
        pPdu.reset(PDCreatePdu(nType));
    if (!pPdu)
        throw std::runtime_error("no class for type " + std::to_string(nType) + " (describe it with \"raw\")");
    // The header values are set before Exchange and IsEarlyForm are called, so both work on a PDU
    // that already has its version and type.
    pPdu->SetProtocolVersion(nVersion);
    pPdu->SetApplication(nApplication);
    pPdu->SetPDUType(nType);
    pPdu->SetTime(nTime);
    pPdu->SetEncryptionFlag(nFlag);
    pPdu->SetPDUSize(j.value("size", 0u));
    CJsonIn in(j.contains("fields") ? j["fields"] : json::object());
    pPdu->Exchange(in, pPdu->IsEarlyForm());
    // The PDU itself decides the form it is written in, so one decoded from the early form goes
    // back in that form.
    return pPdu->SerializeToArchive(ar, nullptr, pPdu->IsEarlyForm() ? PD_POLICY_EARLY : PD_POLICY_CURRENT);
}

bool SetKey(int argc, char** argv)
{
    std::vector<uint8_t> key, iv;
    // The bound stops one short of the end, so an option given last without a value is ignored.
    // When an option is repeated the last one counts.
    for (int i = 0; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--key"))
            key = Unhex(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--iv"))
            iv = Unhex(argv[i + 1]);
    }
    // No key means plain PDUs: the crypto module is not loaded, and an IV given alone has no
    // effect.
    if (key.empty())
        return true;
    if (!LoadCryptoEngine()) {
        std::cerr << "dvpdu: the crypto module librivirova_jni.so cannot be loaded\n";
        return false;
    }
    // The key material lives as long as the program.
    static CDvSessionKeys s_keys;
    s_keys.m_bNewCrypto = !iv.empty();
    CPDCrypto::UseSessionKeys(&s_keys);
    // Both setters must accept their input before the cipher is enabled below. On failure Run
    // returns at once, before any PDU is handled.
    if (!s_keys.SetSessionKey(key.data(), int32_t(key.size())) ||
        (!iv.empty() && !s_keys.SetIVec(iv.data(), int32_t(iv.size())))) {
        std::cerr << "dvpdu: a key of 1 to 32 bytes and an IV of 1 to 16 bytes are needed\n";
        return false;
    }
    CPDCrypto::SetEnabled(true);
    return true;
}

const char kUsage[] =
    "usage: dvpdu decode FILE [--key HEX [--iv HEX]]\n"
    "       dvpdu encode JSON OUT [--key HEX [--iv HEX]]\n"
    "       dvpdu count FILE\n";

int Usage()
{
    std::cerr << kUsage;
    return 2;
}

int Run(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string mode = argv[1];
    // This comes before the mode is looked at because even counting depends on the key: a PDU that
    // cannot be deciphered is not counted as whole.
    if (!SetKey(argc, argv))
        return 2;
    if (mode == "decode" || mode == "count") {
        std::vector<uint8_t> bytes;
        if (!ReadFile(argv[2], bytes)) {
            std::cerr << "dvpdu: cannot read " << argv[2] << "\n";
            return 2;
        }
        json out;
        size_t nWhole = 0;
        const int nStatus = Decode(bytes, mode == "count" ? nullptr : &out, nWhole);
        if (mode == "count")
            std::cout << nWhole << "\n";
        else
            std::cout << out.dump(1) << "\n";
        return nStatus;
    }
    if (mode == "encode" && argc >= 4) {
        std::ifstream in(argv[2]);
        if (!in) {
            std::cerr << "dvpdu: cannot read " << argv[2] << "\n";
            return 2;
        }
        const json all = json::parse(in);
        CPDMemArchive ar;
        int nStatus = 0;
        for (const json& j : all) {
            // A refused PDU lets the loop go on and the rest is still written. A malformed
            // description instead throws out of the loop and ends the run.
            if (!Encode(j, ar)) {
                std::cerr << "dvpdu: a PDU of type " << j.at("type") << " could not be enciphered; left out\n";
                nStatus = 1;
            }
        }
        // Opened only after the whole input has been encoded, so an exception on the way leaves an
        // existing OUT as it was.
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        // An empty archive, as from an empty array, skips the write and leaves an empty file.
        if (ar.GetArchiveSize())
            out.write(reinterpret_cast<const char*>(ar.GetBuffer()), std::streamsize(ar.GetArchiveSize()));
        // One test covers a failed open and a failed write, since either leaves the stream in a
        // failed state.
        if (!out) {
            std::cerr << "dvpdu: cannot write " << argv[3] << "\n";
            return 2;
        }
        return nStatus;
    }
    return Usage();
}

}  // namespace


static const char* const kOptions[] = {"--key", "--iv", nullptr};

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, kOptions);
    // Zero or more is a finished exit status; only a negative value lets the program go on.
    if (command >= 0)
        return command;
    // Errors from the JSON library and from the conversions above all arrive here, which keeps
    // status 1 for trouble with single PDUs.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "dvpdu: " << e.what() << "\n";
        return 2;
    }
}
