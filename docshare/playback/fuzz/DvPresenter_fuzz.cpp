// The presenter's side of the remote view, live and recording, fed steps of
// any bytes {u8 kind, u16 length, bytes}: roster changes whose user records
// are the bytes (each read within its stated length), viewing PDUs asking
// for the viewport (action 9) cut anywhere, the rotation behind them
// included, from another user, and document notifications whose records
// are built from the bytes or null. After every step the view's output is
// unlocked.
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDNotices.h"
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/model/DvSessionCtrlContext.h"
#include "docshare/viewer/DvWbView.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The entry gives the view this session handle, and Roster uses it for about half its rosters and
// 8 for the rest, so roster changes come both for the view's own session and for a foreign one.
constexpr uint32_t kSession = 3;

class Controller : public CArmIdleNodeController {
public:
    // Handles count up from 101 and none repeats while this controller lives. Overriding one
    // overload hides the base's others, which the using line below brings back.
    int32_t AllocHandle(ArmHandle* pHandle) override
    {
        *pHandle = ++m_nLast;
        return 0;
    }
    using CArmIdleNodeController::AllocHandle;
    ArmHandle m_nLast = 100;
};

// Hands the view its node controller as soon as the application attaches it. The pointer is not
// owned: the controller has to outlive this sink.
class Sink : public IRVNPlaySink {
public:
    explicit Sink(IArmNodeController* pArm) : m_pArm(pArm) {}
    uint8_t AttachDocView(IRVNDocView& view) override
    {
        view.RVN_OnInitArm(m_pArm);
        return 1;
    }
    IArmNodeController* m_pArm;
};

// Reads the step's bytes as little-endian numbers. Running out is no error, missing bytes count as
// zero: with 34 12 (hex) left, u(2) gives 0x1234 and u(4) gives 0x00001234. Callers therefore need
// no length check before a number, and an empty step still makes a full set of values.
struct Reader {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    uint32_t u(int nBytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < nBytes; ++i)
            v |= uint32_t(at < n ? p[at++] : 0) << (8 * i);
        return v;
    }
    size_t Left() const { return n - at; }
};

// Builds up to two added and two removed rosters of up to three records each, and passes them as
// one array with the two counts. The rosters point into records and the records into infos, so
// these vectors must stay alive and unmoved until ApeRosterChanged returns.
void Roster(CDvRemoteViewImpl& view, const uint8_t* p, size_t n)
{
    Reader r{p, n};
    const int nAdded = int(r.u(1) % 3), nRemoved = int(r.u(1) % 3);
    std::vector<std::vector<uint8_t>> infos;
    // Sized once for all rosters: growing it later could move the record lists that rosters
    // already points to.
    std::vector<std::vector<ARMApeRecord>> records(size_t(nAdded + nRemoved));
    std::vector<ARMApeRoster> rosters;
    // At most 4 rosters of 3 records make 12 entries, so this never reallocates.
    infos.reserve(64);
    for (auto& recs : records) {
        const uint32_t hSession = r.u(1) & 1 ? kSession : 8;
        const int nRecords = int(r.u(1) % 4);
        for (int i = 0; i < nRecords; ++i) {
            ARMApeRecord rec = {};
            // One byte gives 0 to 255, a range that holds the view's own id 10 and the server id 4
            // set by the entry, so a record can name either of them.
            rec.user_id = r.u(1);
            const size_t nInfo = std::min<size_t>(r.u(1), r.Left());
            infos.emplace_back(p + r.at, p + r.at + nInfo);
            r.at += nInfo;
            // Exactly the record's bytes: a read past them is caught.
            rec.ape_info = infos.back().empty() ? nullptr : infos.back().data();
            rec.ape_info_length = uint32_t(infos.back().size());
            recs.push_back(rec);
        }
        rosters.push_back({6, hSession, nullptr, uint16_t(recs.size()), 0, recs.empty() ? nullptr : recs.data()});
    }
    view.ApeRosterChanged(0, 0, int16_t(nAdded), int16_t(nRemoved), 0, rosters.empty() ? nullptr : rosters.data());
}

void NeedSync(CDvRemoteViewImpl& view, const uint8_t* p, size_t n)
{
    // A viewing PDU asking for the viewport of the shown document, its
    // body and what follows it from the bytes, cut where the bytes end.
    std::vector<uint8_t> pdu = {7, 16, 0, PD_PDU_TYPE_VIEW, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The stated length is 16 of header, 13 of body and up to 64 behind it. The bytes really
    // present are 25 fixed ones and up to 68 of the step's, the first four of which complete the
    // body. With n = 10 the header says 39 and 35 are there; from n = 68 on both are 93. The view
    // thus meets truncated PDUs as well as a whole one.
    const uint32_t nTotal = uint32_t(16 + 13 + std::min<size_t>(n, 64));
    pdu.push_back(9);
    const uint32_t dwDoc = 0x20000;
    // One byte repeated four times: the field is 0, 0x01010101 or 0x02020202.
    for (int i = 0; i < 4; ++i)
        pdu.push_back(uint8_t(n ? p[0] % 3 : 0));
    // The id the entry gives its document, low byte first: 00 00 02 00.
    for (int i = 0; i < 4; ++i)
        pdu.push_back(uint8_t(dwDoc >> (8 * i)));
    pdu.insert(pdu.end(), p, p + std::min<size_t>(n, 68));
    for (int i = 0; i < 4; ++i)
        pdu[4 + i] = uint8_t(nTotal >> (8 * i));
    // Sender 33 is neither the view's user (10) nor the server id (4).
    view.DataIndication(0, pdu.data(), uint32_t(pdu.size()), 33);
}

// Draws the code, the null choice, four numbers and a zoom in a fixed order, builds every record
// from them whatever the code is, then passes the one that fits. Changing the order of the reads
// changes what existing inputs mean. The records are locals, so the pointer in l holds only during
// the OnDocNotify call.
void Notify(CDvRemoteViewImpl& view, CPDDocument& doc, const uint8_t* p, size_t n)
{
    static const unsigned kCodes[] = {PD_NOTIFY_CHANGE_PAGE, PD_NOTIFY_CHANGE_ZOOM, PD_NOTIFY_FULL_SCREEN,
                                      PD_NOTIFY_CLEAR_DRAWING, PD_NOTIFY_CLEAR_ALL_DRAWING, PD_NOTIFY_OBJECT_CREATE,
                                      PD_NOTIFY_OBJECT_DELETE, PD_NOTIFY_NEW_DOCUMENT, PD_NOTIFY_NEW_PAGE,
                                      PD_NOTIFY_SYNC_VIEWPORT, PD_NOTIFY_EXIT_FULL_SCREEN, PD_NOTIFY_SESSION_CTRL,
                                      PD_NOTIFY_BEGIN_IMPORT, PD_NOTIFY_END_IMPORT, PD_NOTIFY_CHANGE_PAGE_BACK,
                                      PD_NOTIFY_UPDATE_SESSION_DATA, PD_NOTIFY_CLEAR_POINTERS,
                                      PD_NOTIFY_ANIMATION_ACTION, PD_NOTIFY_ANIM_EVENT, PD_NOTIFY_DOCUMENT_SETTINGS,
                                      PD_NOTIFY_SWITCH_DOCUMENT, PD_NOTIFY_CLOSE_DOCUMENT, PD_NOTIFY_RENAME_DOCUMENT,
                                      PD_NOTIFY_REORDER_DOCUMENT, PD_NOTIFY_ADVANCE_PAGE, PD_NOTIFY_SET_PRESENTER,
                                      PD_NOTIFY_NEED_SYNC_VIEWPORT, PD_NOTIFY_SLIDES_STATUS, 12345};
    Reader r{p, n};
    // The choice is modulo the table's size, so adding a code shifts what existing inputs select.
    const unsigned nCode = kCodes[r.u(1) % (sizeof(kCodes) / sizeof(kCodes[0]))];
    const bool bNull = (r.u(1) & 3) == 0;
    const uint32_t a = r.u(4), b = r.u(4), c = r.u(4), d = r.u(4);
    double zoom = 0;
    // Copies only the bytes that are there; the others keep the zero of the initial value. Any bit
    // pattern can result, NaN and infinities included.
    std::memcpy(&zoom, p + std::min<size_t>(r.at, n), std::min<size_t>(8, n - std::min<size_t>(r.at, n)));
    r.at += 8;
    CPDAnnotLine line;
    line.SetObjectID(a);
    line.SetNodeID(b);
    line.SetPDDocument(&doc);
    const tagNS_OBJCREATE created = {int32_t(a % 8), int32_t(b % 4), bNull ? nullptr : &line, c};
    const tagNS_OBJDELETE deleted = {int32_t(a % 8), bNull ? nullptr : &line, c};
    const tagNS_SYNCVIEWPORT viewport = {int32_t(a % 8), int32_t(b % 4), int32_t(c), int32_t(d), zoom};
    // An odd a names the real document, an even one is passed as the id itself. Page numbers run
    // from 0 to 7 while the entry makes at most two pages, so absent pages are asked for too.
    const DWORD page[2] = {(a & 1) ? 0x20000u : a, b % 8};
    const DvAdvancePageNotice advance = {uint8_t(a), uint16_t(b), c, (d & 1) ? 0x20000u : d};
    std::vector<uint16_t> units(std::min<size_t>(r.Left() / 2, 32));
    for (uint16_t& u : units)
        u = uint16_t(r.u(2));
    const tagDVSlideStatusPdu slides = {c, uint16_t(a), uint8_t(b), uint16_t(units.size()),
                                        units.empty() ? nullptr : units.data()};
    const wchar_t* kName = L"deck.odp";
    const DvBeginImportNotice begin = {(a & 1) ? nullptr : kName, b, c};
    const DvEndImportNotice end = {a, (b & 1) ? 0x20000u : b};
    CPDDocumentSettingsPDU settings;
    settings.SetDocumentID(a);
    const tagPDAnimationEventPDU action = {uint8_t(a), b % 8, 0x20000, c, d, a >> 8};
    CPDAnimEventPDU event;
    event.SetPDAnimEventPDUStru({uint8_t(a), b % 8, 0x20000, c, d});
    // Codes without a record get the plain number; the switch replaces it for the others.
    LPARAM l = LPARAM(a);
    switch (nCode) {
    case PD_NOTIFY_OBJECT_CREATE: l = LPARAM(&created); break;
    case PD_NOTIFY_OBJECT_DELETE: l = LPARAM(&deleted); break;
    case PD_NOTIFY_NEW_PAGE: l = LPARAM(page); break;
    case PD_NOTIFY_SYNC_VIEWPORT:
    case PD_NOTIFY_NEED_SYNC_VIEWPORT: l = LPARAM(&viewport); break;
    case PD_NOTIFY_BEGIN_IMPORT: l = LPARAM(&begin); break;
    case PD_NOTIFY_END_IMPORT: l = LPARAM(&end); break;
    case PD_NOTIFY_CHANGE_PAGE_BACK: l = LPARAM(page); break;
    case PD_NOTIFY_ANIMATION_ACTION: l = LPARAM(&action); break;
    // An LPARAM carries no type, so the event is converted to its CPDObject base first: the
    // address must be that of the type it is read back as.
    case PD_NOTIFY_ANIM_EVENT: l = LPARAM(static_cast<CPDObject*>(&event)); break;
    case PD_NOTIFY_DOCUMENT_SETTINGS: l = LPARAM(&settings); break;
    case PD_NOTIFY_ADVANCE_PAGE: l = LPARAM(&advance); break;
    case PD_NOTIFY_SLIDES_STATUS: l = LPARAM(&slides); break;
    case PD_NOTIFY_CHANGE_ZOOM: l = 0; break;
    default: break;
    }
    // A record that may be missing is missing for some inputs.
    const bool bPointer = nCode == PD_NOTIFY_OBJECT_CREATE || nCode == PD_NOTIFY_OBJECT_DELETE ||
                          nCode == PD_NOTIFY_NEW_PAGE || nCode == PD_NOTIFY_SYNC_VIEWPORT ||
                          nCode == PD_NOTIFY_NEED_SYNC_VIEWPORT || nCode == PD_NOTIFY_BEGIN_IMPORT ||
                          nCode == PD_NOTIFY_END_IMPORT || nCode == PD_NOTIFY_CHANGE_PAGE_BACK ||
                          nCode == PD_NOTIFY_ANIMATION_ACTION || nCode == PD_NOTIFY_ANIM_EVENT ||
                          nCode == PD_NOTIFY_DOCUMENT_SETTINGS || nCode == PD_NOTIFY_ADVANCE_PAGE ||
                          nCode == PD_NOTIFY_SLIDES_STATUS;
    // Only codes listed in bPointer can lose their record. A new pointer case in the switch has to
    // be added there as well, or its null form is never tried.
    if (bNull && bPointer)
        l = 0;
    view.OnDocNotify(nCode, l);
}

} // namespace

// Sets up a presenter with one document, then runs the steps against that same view, so state
// built by one step is met by the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Controller and sink are declared before the application, so they are destroyed after it and
    // stay valid through its destructor.
    Controller arm;
    Sink sink(&arm);
    CDvApp app{0};
    app.RVN2_Initialize(&sink);
    auto& view = static_cast<CDvRemoteViewImpl&>(*app.GetRemoteLink());
    view.SetRvnPlayingMode(0);
    view.GetArmContext().SetChannelId(9);
    view.GetArmContext().SetSessionHandle(kSession);
    view.SetUserId(10);
    view.SetServerID(4);
    // The presenter flag is kept in two places, the application and its context, and both are set.
    app.m_bPresenter = 1;
    app.m_AppContext.m_bPresenter = 1;
    CPDDocument* pDoc = app.CreateDocument(0, 1);
    if (!pDoc)
        return 0;
    // NeedSync and Notify name the document by this value; the three must agree or their steps no
    // longer reach it.
    pDoc->SetDocID(0x20000);
    pDoc->SetPresenter(1);
    for (int i = 0; i < 2; ++i)
        if (pDoc->NewPage())
            pDoc->SaveImportingPage();
    pDoc->LoadPage(0, 0);
    view.SetMasterDoc(pDoc);
    app.RvnDoCommand(0, 0, 0);

    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t kind = data[at];
        // A length beyond the input is cut to what is left: in a 10-byte input a first step
        // stating 500 gets 7. Each round moves on by at least 3, so the loop ends.
        const size_t n = std::min<size_t>(size_t(data[at + 1]) | size_t(data[at + 2]) << 8, size - at - 3);
        const uint8_t* p = data + at + 3;
        at += 3 + n;
        switch (kind % 3) {
        case 0: Roster(view, p, n); break;
        case 1: NeedSync(view, p, n); break;
        default: Notify(view, *pDoc, p, n); break;
        }
        // Whatever the step held, each output lock must have been released by now; a count left
        // over stops the run on the input that caused it.
        if (view.GetOutputLockCount() != 0)
            abort();
    }
    app.RvnDoCommand(1, 0, 0);
    // These settings are static and outlive the application. The fuzzer runs many inputs in one
    // process, so they are set again here to keep one input's changes from reaching the next.
    CDvSessionCtrlContext::SetPresenter(0);
    CDvSessionCtrlContext::SetCanDo(0, 0xFFFFFFFF, 0);
    CDvSessionCtrlContext::SetCanDo(1, 0xFFFFFFFF, 1);
    return 0;
}
