// Test support of the main window tests: a UI manager whose framework side
// records every UI command, and the init-data blobs of a small meeting.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/LittleEndian.h"
#include "platform/trvbase/TRVStream.h"
#include "player/framework/component.h"
#include "player/framework/gtkstreamstate.h"
#include "player/framework/mainframe.h"
#include "player/framework/rvn_addition_params.h"
#include "player/framework/rvn_conf_info.h"
#include "player/framework/rvn_option.h"
#include "player/framework/rvn_pfw_command.h"
#include "player/framework/rvn_sess_act.h"
#include "player/framework/rvn_toc_info.h"
#include "player/framework/rvn_unix_res.h"
#include "player/framework/tests/GtkTestSupport.h"
#include "player/framework/tocwindow.h"

namespace pfwframe {

// The framework side of the UI manager: keeps every UI command.
struct Recorder : IRVNCommand {
    // Accepts any version number, so the UI manager can bring the frame up against this recorder.
    RVNBOOL Init(uint32_t) override { return 1; }
    uint32_t OnHandleCommand(uint32_t type, uintptr_t id, uintptr_t param, uint32_t size, uint8_t*,
                             RVNBOOL& handled) override
    {
        // Every command is reported as handled, whatever its type.
        handled = 1;
        char line[96];
        // The three numbers in decimal, one space apart: play at 10 s is kept as "201 1 10000".
        // The content bytes and their size are not recorded. The longest line, 10 + 20 + 20
        // digits, fits the 96 bytes.
        snprintf(line, sizeof(line), "%u %lu %lu", type, static_cast<unsigned long>(id),
                 static_cast<unsigned long>(param));
        (void)size;
        cmds.push_back(line);
        return 0;
    }
    // Compares whole lines: "201 1 1" does not match a recorded "201 1 10000".
    bool Has(const std::string& c) const
    {
        for (const std::string& s : cmds)
            if (s == c)
                return true;
        return false;
    }
    // The play commands alone, in the order sent. The space in the prefix keeps a type that merely
    // begins with 201 out.
    std::vector<std::string> Play() const
    {
        std::vector<std::string> out;
        for (const std::string& s : cmds)
            if (s.rfind("201 ", 0) == 0)
                out.push_back(s);
        return out;
    }
    // Grows from construction on; a test clears it before the step it checks.
    std::vector<std::string> cmds;
};

inline std::vector<uint8_t> Bytes(TRVMemoryOutputStream& out)
{
    TRVStreamBuffer* buf = out.GetOutputStreamBuffer();
    // A copy, because the buffer belongs to the stream, which is a local of the callers.
    return std::vector<uint8_t>(buf->GetBufferStart(), buf->GetBufferStart() + buf->GetBufferSize());
}

struct SaItem {
    uint32_t type;
    // Milliseconds on the meeting's clock, as start and end pairs: {1000, 2000, 5000, 6000} is two
    // spans.
    std::vector<uint32_t> times;
};

inline std::vector<uint8_t> SessActBlob(uint32_t base, uint32_t start, uint32_t end, const std::vector<SaItem>& items)
{
    CRVNSessAct sa;
    sa.InitHeader();
    sa.SetMeetTime(base, start, end);
    for (const SaItem& it : items) {
        tagRVNSessActItem head = {RVN_SA_ITEM_HEAD_SIZE, it.type, 0};
        // The length is in bytes: four times give 16.
        sa.AddSessActItem(&head, uint32_t(it.times.size() * 4), reinterpret_cast<const uint8_t*>(it.times.data()));
    }
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    sa.SerializeTo(ds);
    return Bytes(out);
}

struct TocRow {
    // The time is on the meeting's clock, not from its start: 70000 in a meeting starting at 10000
    // is shown as 00:01:00.
    uint32_t time, session, event;
    std::string text;
};

inline std::vector<uint8_t> TocBlob(const std::vector<TocRow>& rows)
{
    std::vector<uint8_t> b;
    // The total leads the blob, so it is summed before anything is written: a single row "Chat"
    // gives 24 + 24 + 4 = 52.
    uint32_t size = 24;
    for (const TocRow& r : rows)
        size += 24 + uint32_t(r.text.size());
    for (uint32_t v : {size, 16u, 0u, 0u, uint32_t(rows.size()), 24u})
        LeAppend32(b, v);
    for (const TocRow& r : rows) {
        for (uint32_t v : {uint32_t(24 + r.text.size()), r.time, r.session, r.event, 0u, 0u})
            LeAppend32(b, v);
        // The text has neither terminator nor padding; only the row's first word tells where it
        // ends.
        b.insert(b.end(), r.text.begin(), r.text.end());
    }
    return b;
}

inline std::vector<uint8_t> ConfBlob(const char* name, const char* key, const char* host)
{
    CConfInfo conf(77, name, key, "", 0, 1, 2, host);
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    conf.SerializeTo(ds);
    return Bytes(out);
}

// A frame loaded by a UI manager whose framework side records commands.
struct Player {
    // A frame passed in must come from new, like the default one; Player itself never deletes it.
    explicit Player(CRVNMainFrame* own = nullptr)
    {
        frame = own ? own : new CRVNMainFrame();
        mgr.reset(new CRVNUIMgr(frame));
        // Set before Init, so that the recorder is in place for whatever Init sends.
        mgr->SetUICtl(&rec);
        mgr->Init(0);
    }
    void Cmd(uint32_t type, uintptr_t id, uintptr_t param, std::vector<uint8_t> content = {})
    {
        RVNBOOL handled = 0;
        // Empty content goes out as a null pointer with size 0.
        frame->OnHandleCommand(type, id, param, uint32_t(content.size()), content.empty() ? nullptr : content.data(),
                               handled);
    }
    void Open(const char* path = "/rec/meeting.qmv")
    {
        tagRVNPSESessionInfo info = {44, const_cast<char*>(path), 0, 0, 0, nullptr, 0, nullptr, 0, 0, 0, nullptr};
        RVNBOOL handled = 0;
        frame->OnHandleCommand(RVN_PLAY_UI_CMDTYPE_SET_NAME, 0, 1, sizeof(info), reinterpret_cast<uint8_t*>(&info), handled);
    }
    // A 3725 s meeting from 10 s, with a telephone and a sharing session.
    void LoadMeeting()
    {
        // Comes before the data, since opening a different file unloads the current recording.
        Open();
        Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 3, 0, ConfBlob("Quarterly review", "123456789", "Ada"));
        Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 1, 0,
            SessActBlob(1700000000, 10000, 10000 + 3725000,
                        {{5, {20000, 30000}}, {4, {1000000, 2000000, 5000000, 6000000}}}));
        // The last row lies 0.1 s before the end, so it reads 01:02:04 against a duration of
        // 01:02:05, and a click on it stops playing.
        Cmd(RVN_PLAY_UI_CMDTYPE_INIT_DATA, 2, 0,
            TocBlob({{10000, 100, 256, "Meeting started"},
                     {20000, 5, 0, "Telephone joined"},
                     {70000, 6, 16, "Whiteboard opened"},
                     {10000 + 3724900, 100, 259, "Meeting ended"}}));
    }
    CTocWindow* Toc() const { return frame->GetTocWindow(); }
    // Declared before mgr, so it is destroyed after the manager that holds its address.
    Recorder rec;
    CRVNMainFrame* frame;
    std::unique_ptr<CRVNUIMgr> mgr;
};

inline std::vector<std::string> MenuLabels(GtkWidget* shell)
{
    std::vector<std::string> labels;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* l = children; l; l = l->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
        // Separators have no child and items with an icon hold a box, so both are left out.
        if (child && GTK_IS_LABEL(child))
            labels.push_back(gtk_label_get_text(GTK_LABEL(child)));
    }
    // Frees the list only; the widgets stay with the menu.
    g_list_free(children);
    return labels;
}

} // namespace pfwframe
