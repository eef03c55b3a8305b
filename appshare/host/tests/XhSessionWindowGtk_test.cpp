// The presenter's window on a private Xvfb over a recording double of the
// host session: the three layouts and their titles, the control menu's
// items and their sensitivity, remote-control and annotation requests and
// answers with their prompts, the user submenus, pause, file transfer,
// the application list, closing with and without the warning dialog, the
// message bar and its time-out, and the annotation bar.
#include <gtest/gtest.h>

#include "appshare/host/XASListView.h"
#include "appshare/host/XhSessionWindowGtk.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/XAsSession.h"
#include "appshare/common/tests/SessionDouble.h"
#include "platform/trvbase/TRVGtkLeaks.h"
#include "player/framework/tests/GtkTestSupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace appshare {
namespace {

using pfwgtk::Pump;
using Lines = std::vector<std::string>;

class HostSessionLog final : public IXhHostSessionUI {
public:
    HostSessionLog(int type, int meeting) : type(type), meeting(meeting) {}
    int GetSessionType() override { return type; }
    int GetMeetingType() override { return meeting; }
    int GetSupportAnnotation() override { return supportAnnotation; }
    CXhUserMgr* GetUserMgr() override { return &users; }
    CXhAppList* GetApplicationList() override { return &apps; }
    int GetSharingApplicationNumber() override { return shared; }
    int GetAnnoState() override { return annotating; }
    int IsExtensionLoaded() override { return extension; }
    int IsMobileClient(uint32_t id) override { return id == mobile; }
    uint32_t XR_CLIENT_ID(Window) override { return 0; }
    void ApproveControlWithUser(uint32_t id) override { Log("approve control", id); }
    void DeclineControlWithUser(uint32_t id) override { Log("decline control", id); }
    void ApproveAnnoControlWithUser(uint32_t id) override
    {
        Log("approve annotation", id);
        for (int i = 0; i < users.GetUserNumber(); ++i)
            users.GetUserAt(i)->SetAnnoRemoteCtrl(users.GetUserAt(i)->GetAnnoRemoteRequest());
    }
    void DeclineAnnoControlWithUser(uint32_t id) override { Log("decline annotation", id); }
    void ShareControlWithUser(uint32_t id) override
    {
        Log("share control", id);
        if (CXhUser* u = users.GetUser(id))
            u->SetRemoteCtrl(1);
    }
    void UnshareControlWithUser(uint32_t id) override
    {
        Log("unshare control", id);
        if (CXhUser* u = users.GetUser(id))
            u->SetRemoteCtrl(0);
    }
    void ShareAnnoControlWithUser(uint32_t id) override
    {
        Log("share annotation", id);
        if (CXhUser* u = users.GetUser(id))
            u->SetAnnoRemoteCtrl(1);
    }
    void UnshareAnnoControlWithUser(uint32_t id) override
    {
        Log("unshare annotation", id);
        if (CXhUser* u = users.GetUser(id))
            u->SetAnnoRemoteCtrl(0);
    }
    void ShareAnnoQkControlWithUser() override { log.push_back("support annotation"); }
    void EnableAutoRemoteControl(int on) override { Log("auto control", uint32_t(on)); }
    int OnAnnoMode(int on) override
    {
        Log("annotation mode", uint32_t(on));
        return 0;
    }
    void OnAnnoSetColor(int index) override { Log("colour", uint32_t(index)); }
    void GetColorIndexFromConf(int* index) override { *index = 2; }
    int OnPauseSharing(int paused) override
    {
        Log("pause", uint32_t(paused));
        return 0;
    }
    void OnShowFullView(int full) override { Log("full view", uint32_t(full)); }
    void ReturnToMeetingWin() override { log.push_back("return"); }
    void StartControlMsgDisppear() override { log.push_back("notice delay"); }
    void UnshareConnection(Window app) override { Log("unshare application", uint32_t(app)); }
    void HideAnnoTip() override { log.push_back("hide annotation tip"); }
    int DestroySession() override
    {
        log.push_back("destroy session");
        return 0;
    }

    void Log(const char* what, uint32_t v) { log.push_back(std::string(what) + " " + std::to_string(v)); }
    CXhUser* Add(uint32_t id, const char* name)
    {
        return users.CreateUser(id, name);
    }

    int type, meeting;
    int supportAnnotation = 1;
    int shared = 1;
    int annotating = 0;
    int extension = 1;
    uint32_t mobile = 0;
    CXhUserMgr users;
    CXhAppList apps;
    Lines log;
};

Lines Labels(GtkWidget* menu)
{
    Lines out;
    GList* list = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = list; l; l = l->next) {
        GtkWidget* item = static_cast<GtkWidget*>(l->data);
        if (!GTK_WIDGET_VISIBLE(item))
            continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
        out.push_back(child && GTK_IS_LABEL(child) ? gtk_label_get_text(GTK_LABEL(child)) : "-");
    }
    g_list_free(list);
    return out;
}

std::string Label(GtkWidget* item)
{
    GtkWidget* child = item ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
    return child && GTK_IS_LABEL(child) ? gtk_label_get_text(GTK_LABEL(child)) : "";
}

bool Sensitive(GtkWidget* w)
{
    return w && GTK_WIDGET_SENSITIVE(w);
}

bool Active(GtkWidget* w)
{
    return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w));
}

// The labels shown on a widget tree's labels, in order.
void CollectLabels(GtkWidget* w, Lines& out)
{
    if (GTK_IS_LABEL(w)) {
        out.push_back(gtk_label_get_text(GTK_LABEL(w)));
        return;
    }
    if (GTK_IS_CONTAINER(w)) {
        GList* list = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* l = list; l; l = l->next)
            CollectLabels(static_cast<GtkWidget*>(l->data), out);
        g_list_free(list);
    }
}

// The widget of that name inside w, or null.
GtkWidget* FindNamed(GtkWidget* w, const char* name)
{
    if (std::string(gtk_widget_get_name(w)) == name)
        return w;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(w)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* l = children; l && !found; l = l->next)
            found = FindNamed(static_cast<GtkWidget*>(l->data), name);
        g_list_free(children);
    }
    return found;
}

// A prompt's message with its runs of blanks made one.
std::string Message(CUIRequestAnnoAndRemoteControl* popup)
{
    std::string text = gtk_label_get_text(GTK_LABEL(popup->GetMessageLabel()));
    std::string out;
    for (char c : text)
        if (!(c == ' ' && !out.empty() && out.back() == ' '))
            out += c == '\n' ? ' ' : c;
    return out;
}

class HostWindowTest : public ::testing::Test {
protected:
    void Open(int type, int meeting, bool realised = true)
    {
        session = std::make_unique<HostSessionLog>(type, meeting);
        window = std::make_unique<CXhSessionWindow>(session.get());
        parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        if (realised)
            gtk_widget_realize(parent);
        ASSERT_EQ(0, window->Create(parent));
        ASSERT_EQ(0, window->Show());
        Pump();
    }
    void TearDown() override
    {
        window.reset();
        if (parent)
            gtk_widget_destroy(parent);
        parent = nullptr;
        Pump();
    }
    Lines Menu()
    {
        window->HandleMenuBtnControl();
        return Labels(window->GetMenuControl());
    }
    std::unique_ptr<HostSessionLog> session;
    std::unique_ptr<CXhSessionWindow> window;
    GtkWidget* parent = nullptr;
};

TEST_F(HostWindowTest, LayoutsTitlesAndMenusBySessionType)
{
    struct Case {
        int type, meeting;
        const char* title;
        const char* marker;  // a label of the layout
        bool realised;       // whether the parent has its window yet
    } const kCases[] = {
        {7, 1, "Share Application", "Select the application that you want to share:", true},
        {8, 1, "Share Desktop", "You are now sharing your desktop.", true},
        {10016, 1, "Share Application", "You are now sharing your desktop.", false},
        {6, 6, "Share Application", "", true},
        {13, 1, "Share Web Browser", "", false},
        {20009, 1, "Share Velmora", "", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        Open(c.type, c.meeting, c.realised);
        EXPECT_STREQ(c.title, gtk_window_get_title(GTK_WINDOW(window->GetShell())));
        Lines labels;
        CollectLabels(window->GetShell(), labels);
        EXPECT_NE(labels.end(), std::find(labels.begin(), labels.end(), std::string(c.marker)));
        EXPECT_EQ(c.type == 7, window->GetListView() != nullptr);
        EXPECT_EQ(c.type == 7, window->GetShareButton() != nullptr);
        EXPECT_EQ(c.type == 8 || c.type == 10016, window->GetDesktopStopButton() != nullptr);
        // The sharing frame alone has the message bar.
        EXPECT_EQ(c.type == 6 || c.type == 13 || c.type == 20009, window->GetMsgBar() != nullptr);
        TearDown();
    }
    Open(7, 1);
    session->Add(5, "Ann");
    EXPECT_EQ((Lines{"Allow to Control Remotely", "Accept Control Requests Automatically", "-", "Annotate",
                     "Allow to Annotate", "Annotation Color", "-", "Pause Sharing",
                     "Show Full-Screen View for Attendees", "Restore View for Attendees", "-",
                     "Return to Meeting Window", "Stop Application Sharing"}),
              Menu());
    TearDown();
    Open(8, 5);
    window->SetQkHostMode(1);
    EXPECT_EQ((Lines{"Annotate", "Annotation Color", "-", "File Transfer", "-", "Stop Desktop Sharing"}), Menu());
    // Support host mode: "Annotate" opens the support submenu.
    GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(window->GetAnnoModeItem()));
    ASSERT_EQ(window->GetSupportAnnoList(), sub);
    EXPECT_EQ((Lines{"Start Annotation for CSRs and Customers", "Start Annotation for CSRs only"}), Labels(sub));
    session->annotating = 1;
    Menu();
    EXPECT_EQ((Lines{"Allow customer to annotate", "Stop Annotating"}), Labels(sub));
    EXPECT_TRUE(Sensitive(window->GetAnnoColorsItem()));
    // Without annotation support the annotation items go.
    session->supportAnnotation = 0;
    EXPECT_EQ((Lines{"-", "File Transfer", "-", "Stop Desktop Sharing"}), Menu());
}

TEST_F(HostWindowTest, SensitivityFollowsSharingPauseAnnotationAndPrivilege)
{
    Open(7, 1);
    session->Add(5, "Ann");
    session->shared = 0;
    Menu();
    EXPECT_FALSE(Sensitive(window->GetUsersItem()));
    EXPECT_FALSE(Sensitive(window->GetAutoControlItem()));
    EXPECT_FALSE(Sensitive(window->GetAnnoModeItem()));
    session->shared = 1;
    Menu();
    EXPECT_TRUE(Sensitive(window->GetUsersItem()));
    EXPECT_TRUE(Sensitive(window->GetAnnoModeItem()));
    EXPECT_FALSE(Sensitive(window->GetAnnoUsersItem()));
    // Paused: control grants and annotation wait.
    gtk_menu_item_activate(GTK_MENU_ITEM(window->GetPauseItem()));
    EXPECT_EQ("Resume Sharing", Label(window->GetPauseItem()));
    EXPECT_EQ(Lines{"pause 1"}, session->log);
    Menu();
    EXPECT_FALSE(Sensitive(window->GetUsersItem()));
    EXPECT_FALSE(Sensitive(window->GetAnnoModeItem()));
    EXPECT_TRUE(Sensitive(window->GetAutoControlItem()));
    gtk_menu_item_activate(GTK_MENU_ITEM(window->GetPauseItem()));
    EXPECT_EQ("Pause Sharing", Label(window->GetPauseItem()));
    // Annotating: the annotation grants and colours, nothing else.
    session->annotating = 1;
    Menu();
    EXPECT_FALSE(Sensitive(window->GetUsersItem()));
    EXPECT_TRUE(Sensitive(window->GetAnnoUsersItem()));
    EXPECT_TRUE(Sensitive(window->GetAnnoColorsItem()));
    EXPECT_FALSE(Sensitive(window->GetPauseItem()));
    EXPECT_FALSE(Sensitive(window->GetReturnItem()));
    TearDown();
    // Meeting type 6: control only for the privileged.
    Open(7, 6);
    session->Add(5, "Ann");
    Menu();
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(window->GetUsersItem()));
    session->users.GetUser(5)->SetRemoteCtrlPrivilege(1);
    Menu();
    EXPECT_TRUE(GTK_WIDGET_VISIBLE(window->GetUsersItem()));
}

TEST_F(HostWindowTest, ControlRequestsAndGrantsFromTheMenu)
{
    Open(8, 1);
    session->Add(5, "Ann");
    session->Add(6, "Bob");
    // An attendee asks: the question, then Approve.
    EXPECT_EQ(1, window->HandleResponseAttendeeRemoteControlWindow(5, "Ann"));
    EXPECT_EQ(REQUEST, window->GetCurrentAttendeeRemoteControlStatus());
    CAsRCWindow* prompts = window->GetRCWindow();
    gtk_button_clicked(GTK_BUTTON(prompts->GetQuestionDialog()->GetRightButton()));
    EXPECT_EQ((Lines{"approve control 5", "share control 5", "notice delay"}), session->log);
    EXPECT_NE(std::string::npos, Message(prompts->GetNoticePopup()).find("Ann"));
    EXPECT_EQ(NOACTION, window->GetCurrentAttendeeRemoteControlStatus());
    // Declined.
    session->log.clear();
    window->HandleResponseAttendeeRemoteControlWindow(6, "Bob");
    gtk_button_clicked(GTK_BUTTON(prompts->GetQuestionDialog()->GetLeftButton()));
    EXPECT_EQ(Lines{"decline control 6"}, session->log);
    // Automatic acceptance: TAKEOVER approves at once.
    session->log.clear();
    window->SetAttendeeRemoteControlStatus(TAKEOVER);
    window->SetRequestAttendeeId(6);
    window->HandleRightRemoteControlCallbackButton();
    EXPECT_EQ((Lines{"approve control 6", "notice delay"}), session->log);
    // A requester who left: nothing.
    session->log.clear();
    window->SetRequestAttendeeId(99);
    EXPECT_EQ(0, window->HandleRightRemoteControlCallbackButton());
    EXPECT_TRUE(session->log.empty());

    // A name that is not UTF-8 is shown mended, in the prompt too.
    session->log.clear();
    window->HandleResponseAttendeeRemoteControlWindow(7, "Cy\xff" "d");
    EXPECT_NE(std::string::npos, Message(prompts->GetQuestionDialog()).find("Cy\xEF\xBF\xBD" "d"));
    gtk_button_clicked(GTK_BUTTON(prompts->GetQuestionDialog()->GetLeftButton()));
    session->log.clear();
    session->Add(7, "Cy\xff" "d");
    // The user submenu: Ann holds control, Bob does not.
    session->users.GetUser(6)->SetRemoteCtrl(0);
    window->HandleMenuUsers();
    EXPECT_EQ((Lines{"Ann", "Bob", "Cy\xEF\xBF\xBD" "d"}), Labels(window->GetUserList()));
    ASSERT_EQ(3, window->GetUserItems().GetCount());
    EXPECT_TRUE(Active(window->GetUserItems()[0].wiMenu));
    // Ann's item: control back. Bob's: the grant question, then Grant.
    session->log.clear();
    window->HandleMenuShareControlWithUser(window->GetUserItems()[0].wiMenu);
    EXPECT_EQ(Lines{"unshare control 5"}, session->log);
    session->log.clear();
    window->HandleMenuShareControlWithUser(window->GetUserItems()[1].wiMenu);
    EXPECT_TRUE(session->log.empty());
    gtk_button_clicked(GTK_BUTTON(prompts->GetQuestionDialog()->GetRightButton()));
    EXPECT_EQ((Lines{"share control 6", "notice delay"}), session->log);
    // Without the extension: the error box and no grant.
    session->log.clear();
    session->extension = 0;
    window->HandleMenuShareControlWithUser(window->GetUserItems()[0].wiMenu);
    EXPECT_TRUE(session->log.empty());
    ASSERT_NE(nullptr, window->GetErrorBox());
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(window->GetAutoControlItem()), TRUE);
    EXPECT_TRUE(session->log.empty());
    session->extension = 1;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(window->GetAutoControlItem()), FALSE);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(window->GetAutoControlItem()), TRUE);
    EXPECT_EQ((Lines{"auto control 0", "auto control 1"}), session->log);
}

TEST_F(HostWindowTest, AnnotationRequestsOfThreeAttendees)
{
    Open(8, 1);
    for (uint32_t id : {5u, 6u, 7u})
        session->Add(id, id == 5 ? "Ann" : id == 6 ? "Bob" : "Cid")->SetAnnoRemoteRequest(1);
    CAsRCWindow* prompts = window->GetRCWindow();
    for (uint32_t id : {5u, 6u, 7u}) {
        window->AddCurrentRequestAnnoAttendeeId(id);
        window->HandleResponseAttendeeAnnoControlWindow(id, session->users.GetUser(id)->GetName());
    }
    EXPECT_EQ(3, window->GetAnnoRequests().GetCount());
    EXPECT_EQ(0u, Message(prompts->GetAnnoDialog()).find("Ann and 2 other participants"))
        << Message(prompts->GetAnnoDialog());
    // Granting Ann from the menu asks again for the next with 1 other.
    window->HandleMenuAnnoUsers();
    EXPECT_EQ((Lines{"All Attendees", "Ann", "Bob", "Cid"}), Labels(window->GetAnnoUserList()));
    window->HandleMenuShareAnnoControlWithUser(window->GetUserItems()[1].wiMenu);
    EXPECT_EQ(2, window->GetAnnoRequests().GetCount());
    EXPECT_EQ(0u, Message(prompts->GetAnnoDialog()).find("Bob and 1 other participant"))
        << Message(prompts->GetAnnoDialog());
    // Approving the rest: all granted (the session answers every waiting
    // request), the notice counts them.
    session->log.clear();
    gtk_button_clicked(GTK_BUTTON(prompts->GetAnnoDialog()->GetRightButton()));
    EXPECT_EQ((Lines{"approve annotation 5", "notice delay"}), session->log);
    EXPECT_EQ(0, window->GetAnnoRequests().GetCount());
    EXPECT_EQ(TAKEOVER, window->GetCurrentAnnoAttendeeRemoteControlStatus());
    // "All Attendees" follows: every one of them may annotate now.
    window->HandleMenuAnnoUsers();
    EXPECT_EQ(1, window->GetAnnoAllCtrl());
    EXPECT_TRUE(Active(window->GetUserItems()[0].wiMenu));
    // One user: no "All Attendees"; a mobile client: no item.
    TearDown();
    Open(8, 1);
    session->Add(5, "Ann");
    window->HandleMenuAnnoUsers();
    EXPECT_EQ(Lines{"Ann"}, Labels(window->GetAnnoUserList()));
    session->Add(6, "Phone");
    session->mobile = 6;
    window->HandleMenuAnnoUsers();
    EXPECT_EQ((Lines{"All Attendees", "Ann"}), Labels(window->GetAnnoUserList()));
}

TEST_F(HostWindowTest, ApplicationListNewestFirstAndStopSharing)
{
    Open(7, 1);
    auto record = [](const char* name, int share, Window app) {
        tagXhAppListStruct r;
        std::snprintf(r.name, sizeof r.name, "%s", name);
        r.share = share;
        r.winApp = app;
        r.winClient = app + 1;
        return r;
    };
    CXhAppList apps;
    apps.Add(record("A", 0, 0x100));
    apps.Add(record("B", 1, 0x200));
    apps.Add(record("C", 1, 0x300));
    ASSERT_EQ(0, window->UpdateApplicationList(&apps));
    XASListView* list = window->GetListView();
    ASSERT_EQ(3, list->GetCount());
    EXPECT_EQ((Lines{"C", "B", "A"}), (Lines{list->GetRowText(0), list->GetRowText(1), list->GetRowText(2)}));
    EXPECT_TRUE(list->RowHasMark(0));
    EXPECT_FALSE(list->RowHasMark(2));
    EXPECT_EQ(21, list->GetRowShift(2));
    EXPECT_EQ(0, list->GetSelectedItemPos());
    EXPECT_FALSE(Sensitive(window->GetShareButton()));
    EXPECT_TRUE(Sensitive(window->GetUnshareButton()));
    // Stop Sharing: the selected row's frame goes to the session.
    gtk_button_clicked(GTK_BUTTON(window->GetUnshareButton()));
    EXPECT_EQ(Lines{"unshare application 768"}, session->log);
    EXPECT_FALSE(list->RowHasMark(0));
    EXPECT_EQ(21, list->GetRowShift(0));
    // The session reports a change of a listed and of an unknown window.
    window->OnApplicationShared(0x100);
    EXPECT_TRUE(list->RowHasMark(2));
    window->OnApplicationShared(0x999);
    EXPECT_EQ(1, window->UpdateApplicationList(nullptr));

    // 300 applications: the list holds 256, the rows show them, and the
    // selected row's application is the one unshared.
    CXhAppList many;
    for (int i = 0; i < 300; ++i)
        many.Add(record(("app" + std::to_string(i)).c_str(), 1, Window(0x1000 + i)));
    window->UpdateApplicationList(&many);
    EXPECT_EQ(256, list->GetCount());
    EXPECT_EQ(256, GTK_CLIST(list->GetList())->rows);
    gtk_clist_select_row(GTK_CLIST(list->GetList()), 10, 0);
    EXPECT_EQ(10, list->GetSelectedItemPos());
    session->log.clear();
    gtk_button_clicked(GTK_BUTTON(window->GetUnshareButton()));
    const std::string row10 = list->GetRowText(10);
    ASSERT_EQ(0u, row10.find("app"));
    EXPECT_EQ(Lines{"unshare application " + std::to_string(0x1000 + std::stoi(row10.substr(3)))}, session->log);
}

// A name that fills its 128 bytes is read no further; a list view deleted
// before its widgets leaves no handler on them.
TEST_F(HostWindowTest, ApplicationListReadsWithinItsRecordsAndItsWidgetsOutliveIt)
{
    // A parent not realised yet has no window to make the share mark on:
    // the mark is made all the same.
    Open(7, 1, false);
    CXhAppList shared;
    tagXhAppListStruct one;
    one.share = 1;
    shared.Add(one);
    window->GetListView()->UpdateList(&shared);
    EXPECT_TRUE(window->GetListView()->RowHasMark(0));
    TearDown();

    Open(7, 1);
    CXhAppList apps;
    tagXhAppListStruct full;
    std::memset(full.name, 'x', sizeof full.name);
    apps.Add(full);
    tagXhAppListStruct next;
    next.share = 1;
    apps.Add(next);
    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    g_object_ref_sink(box);
    auto view = std::make_unique<XASListView>(box, window.get());
    view->Initialize();
    view->UpdateList(&apps);
    ASSERT_EQ(2, view->GetCount());
    EXPECT_EQ(std::string(sizeof full.name, 'x'), view->GetRowText(1));
    GtkWidget* list = view->GetList();
    view.reset();
    gtk_clist_select_row(GTK_CLIST(list), 1, 0);
    EXPECT_TRUE(session->log.empty());
    gtk_widget_destroy(box);
    g_object_unref(box);
}

TEST_F(HostWindowTest, ClosingAsksWhileSomethingIsShared)
{
    Open(7, 1);
    session->shared = 0;
    EXPECT_FALSE(window->OnDelete());
    session->shared = 1;
    EXPECT_TRUE(window->OnDelete());
    GtkWidget* dialog = window->GetWarnMsgBox();
    ASSERT_NE(nullptr, dialog);
    EXPECT_STREQ("End Share Application", gtk_window_get_title(GTK_WINDOW(dialog)));
    // A second close request shows the same dialog.
    EXPECT_TRUE(window->OnDelete());
    EXPECT_EQ(dialog, window->GetWarnMsgBox());
    window->Response("No");
    EXPECT_EQ(nullptr, window->GetWarnMsgBox());
    EXPECT_NE(nullptr, window->GetShell());
    EXPECT_TRUE(session->log.empty());
    window->OnDelete();
    window->Response("Yes");
    EXPECT_EQ(Lines{"destroy session"}, session->log);
    EXPECT_EQ(nullptr, window->GetShell());
    TearDown();
    // The desktop layout asks too; the sharing frame closes at once.
    Open(8, 1);
    EXPECT_TRUE(window->OnDelete());
    EXPECT_STREQ("End Share Desktop", gtk_window_get_title(GTK_WINDOW(window->GetWarnMsgBox())));
    // The session ends elsewhere while the question and the control menu
    // show: both go with the window, and their buttons reach nothing.
    GtkWidget* yes = FindNamed(window->GetWarnMsgBox(), "Yes");
    ASSERT_NE(nullptr, yes);
    g_object_ref(yes);
    gtk_menu_popup(GTK_MENU(window->GetMenuControl()), nullptr, nullptr, nullptr, nullptr, 0, GDK_CURRENT_TIME);
    Pump();
    GtkWidget* quit = window->GetQuitItem();
    ASSERT_NE(nullptr, quit);
    g_object_ref(quit);
    window.reset();
    gtk_button_clicked(GTK_BUTTON(yes));
    g_object_unref(yes);
    gtk_menu_item_activate(GTK_MENU_ITEM(quit));
    g_object_unref(quit);
    EXPECT_TRUE(session->log.empty());
    TearDown();
    Open(6, 1);
    gtk_widget_destroy(window->GetShell());
    EXPECT_EQ(Lines{"destroy session"}, session->log);
    EXPECT_EQ(0, window->Destroy());
}

TEST_F(HostWindowTest, MessagesFileTransferAndTheAnnotationBar)
{
    uint32_t now = 1000;
    static uint32_t* s_now = &now;
    XAsSetTickSource([] { return *s_now; });
    Open(6, 1);
    window->PromptMessage("held", 0);
    now += 100000;
    window->OnIdle();
    EXPECT_STREQ("held", gtk_label_get_text(GTK_LABEL(window->GetMsgBar())));
    window->PromptMessage("brief", 500);
    now += 400;
    window->OnIdle();
    EXPECT_STREQ("brief", gtk_label_get_text(GTK_LABEL(window->GetMsgBar())));
    now += 200;
    window->OnIdle();
    EXPECT_STREQ("", gtk_label_get_text(GTK_LABEL(window->GetMsgBar())));
    window->CreateAnnoTimer(2000);
    now += 2001;
    window->OnIdle();
    EXPECT_EQ(Lines{"hide annotation tip"}, session->log);
    XAsSetTickSource(nullptr);
    // The annotation bar: at the top right, the menu for annotating.
    session->log.clear();
    window->CreateAnnoMenu(1);
    ASSERT_NE(nullptr, window->GetAnnoShell());
    GtkWidget* bar = window->GetAnnoShell();
    window->CreateAnnoMenu(1);
    EXPECT_EQ(bar, window->GetAnnoShell()) << "one bar";
    EXPECT_EQ("Stop Annotating", Label(window->GetAnnoModeItem()));
    EXPECT_EQ(gdk_screen_width() - 95, window->GetAnnoShellSize()->x);
    EXPECT_EQ(10, window->GetAnnoShellSize()->y);
    EXPECT_GT(window->GetAnnoShellSize()->width, 0);
    window->DestroyAnnoMenu();
    EXPECT_EQ(nullptr, window->GetAnnoShell());
    EXPECT_EQ("Annotation", Label(window->GetAnnoModeItem()));
    // Annotation ends without a bar: the items go back all the same.
    gtk_label_set_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(window->GetAnnoModeItem()))), "Stop Annotating");
    gtk_widget_set_sensitive(window->GetAnnoUsersItem(), TRUE);
    gtk_widget_set_sensitive(window->GetAnnoColorsItem(), TRUE);
    window->DestroyAnnoMenu();
    EXPECT_EQ("Annotation", Label(window->GetAnnoModeItem()));
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(window->GetAnnoUsersItem()));
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(window->GetAnnoColorsItem()));
    // Annotate: the notice, its delay, and annotation waits for it.
    window->OnAnnoMode();
    EXPECT_EQ(Lines{"notice delay"}, session->log);
    EXPECT_EQ(TAKEOVER, window->GetCurrentAnnoAttendeeRemoteControlStatus());
    session->annotating = 1;
    window->OnAnnoMode();
    EXPECT_EQ((Lines{"notice delay", "annotation mode 0"}), session->log);
    // Colours: twelve, the conference's index first.
    EXPECT_EQ(2, window->GetCurrentColorIndex());
    EXPECT_EQ(nullptr, window->GetColorItem(12));
    window->HandleAnnoSelectColor(window->GetColorItem(11));
    EXPECT_EQ(11, window->GetCurrentColorIndex());
    window->HandleAnnoSelectColor(window->GetQuitItem());
    EXPECT_EQ(11, window->GetCurrentColorIndex());
    TearDown();

    // The support edition's file transfer goes straight to the conference.
    static std::vector<XmEvent> s_events;
    s_events.clear();
    Open(8, 5);
    gtk_menu_item_activate(GTK_MENU_ITEM(window->GetFileTransferItem()));
    EXPECT_TRUE(s_events.empty()) << "no conference manager";
    test::ScopedEventDispatcher dispatcher([](XmEvent* e) {
        s_events.push_back(*e);
        return 0;
    });
    gtk_menu_item_activate(GTK_MENU_ITEM(window->GetFileTransferItem()));
    ASSERT_EQ(1u, s_events.size());
    const XmEvent& e = s_events[0];
    EXPECT_EQ((std::vector<int>{1, 0, 0, 0, 307, 1}),
              (std::vector<int>{e.source, int(e.srcInstance), e.destination, int(e.destInstance), e.type, e.param}));
    window->EnableFileTransfer(0);
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(window->GetFileTransferItem()));
}

}  // namespace
}  // namespace appshare
