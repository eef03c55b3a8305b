// The proxy login dialog driven by xdotool inside its own wait, and the
// about dialog's links.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "player/framework/mainframe.h"
#include "player/framework/rvndialogs.h"
#include "player/framework/tests/GtkTestSupport.h"

namespace {

// Runs the step once the dialog's wait is running.
void Later(int milliseconds, std::function<void()>* step)
{
    g_timeout_add(milliseconds,
                  [](gpointer data) -> gboolean {
                      (*static_cast<std::function<void()>*>(data))();
                      return FALSE;
                  },
                  step);
}

std::vector<std::string> Centre(GtkWidget* widget)
{
    gint x = 0, y = 0;
    gdk_window_get_origin(widget->window, &x, &y);
    if (GTK_WIDGET_NO_WINDOW(widget)) {
        x += widget->allocation.x;
        y += widget->allocation.y;
    }
    return {"mousemove", std::to_string(x + widget->allocation.width / 2),
            std::to_string(y + widget->allocation.height / 2)};
}

void Xdo(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    pfwgtk::Run(args);
}

void ClickOn(GtkWidget* widget)
{
    std::vector<std::string> args = Centre(widget);
    args.insert(args.end(), {"click", "1"});
    Xdo(args);
}

// Notes whether the dialog still waits for its answer and, if it does,
// confirms it with the user name.
void AnswerIfWaiting(RVNLoginDialog& dialog, const std::string& label, const char* user,
                     std::vector<std::string>* seen)
{
    seen->push_back(label + (dialog.window ? " waits" : " ended"));
    if (!dialog.window)
        return;
    gtk_entry_set_text(GTK_ENTRY(dialog.txtUserName), user);
    gtk_button_clicked(GTK_BUTTON(dialog.btnOK));
}

// Runs the dialog's wait with the two steps due 50 and 150 ms into it, and
// notes its result.
void AskBetween(RVNLoginDialog& dialog, const std::string& label, std::function<void()>* first,
                std::function<void()>* second, std::vector<std::string>* seen)
{
    Later(50, first);
    Later(150, second);
    seen->push_back(label + " " + std::to_string(dialog.GetDialogResult()));
}

struct RecordingUrls : CRVNMainFrame {
    void OpenURL(const TRVString& url) override { urls.push_back(url.c_str()); }
    std::vector<std::string> urls;
};

} // namespace

TEST(LoginDialog, TypedAnswerAndEmptyUserName)
{
    struct Case {
        const char* user;
        const char* pass;
        const char* name;
    } const kCases[] = {{"alice", "s3cret", "alice"}, {"", "", " "}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RVNLoginDialog dialog(nullptr, "fw\nrealm");
        std::function<void()> step = [&] {
            pfwgtk::Pump(50);
            // The keys arrive in order once this step returns.
            if (*c.user)
                Xdo({"type", "--delay", "1", c.user});
            Xdo({"key", "Tab"});
            if (*c.pass)
                Xdo({"type", "--delay", "1", c.pass});
            pfwgtk::Pump(50);
            ClickOn(dialog.btnOK);
        };
        Later(100, &step);
        EXPECT_EQ(dialog.GetDialogResult(), 1);
        ASSERT_NE(dialog.login_name, nullptr);
        EXPECT_STREQ(dialog.login_name, c.name);
        ASSERT_NE(dialog.login_pass, nullptr);
        EXPECT_STREQ(dialog.login_pass, c.pass);
        EXPECT_EQ(dialog.window, nullptr);
    }
}

TEST(LoginDialog, CancelAndWindowManagerCloseGiveNothing)
{
    for (bool byManager : {false, true}) {
        SCOPED_TRACE(byManager);
        RVNLoginDialog dialog(nullptr, "fw\nrealm");
        std::function<void()> step = [&] {
            pfwgtk::Pump(50);
            if (!byManager) {
                EXPECT_EQ(pfwgtk::CompareWithReference(dialog.window, PFW_REF_DIR, "login_dialog"), 0);
                ClickOn(dialog.btnCancel);
                return;
            }
            GdkEvent* close = gdk_event_new(GDK_DELETE);
            close->any.window = GDK_WINDOW(g_object_ref(dialog.window->window));
            gtk_main_do_event(close);
            gdk_event_free(close);
        };
        Later(100, &step);
        EXPECT_EQ(dialog.GetDialogResult(), 0);
        EXPECT_EQ(dialog.login_name, nullptr);
        EXPECT_EQ(dialog.login_pass, nullptr);
    }
}

// An answer taken before belongs to its taker: the dialog's end lets go of
// it without freeing it (its taker frees it below). Asked again, the ended
// dialog answers at once.
TEST(LoginDialog, AnEndedDialogLeavesAnEarlierAnswerToItsTaker)
{
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        RVNLoginDialog dialog(nullptr, "fw\nrealm");
        char* name = g_strdup("earlier");
        char* pass = g_strdup("answer");
        dialog.login_name = name;
        dialog.login_pass = pass;
        std::function<void()> step = [&] {
            pfwgtk::Pump(50);
            ClickOn(confirm ? dialog.btnOK : dialog.btnCancel);
        };
        Later(100, &step);
        EXPECT_EQ(dialog.GetDialogResult(), confirm ? 1 : 0);
        EXPECT_NE(dialog.login_name, name);
        EXPECT_STREQ(name, "earlier");
        EXPECT_STREQ(pass, "answer");
        g_free(name);
        g_free(pass);
        EXPECT_EQ(dialog.GetDialogResult(), confirm ? 1 : 0);
        EXPECT_EQ(dialog.window, nullptr);
    }
}

// A prompt opened while another waits: an answer to the outer one does not
// end the inner one's wait, which goes on to its own answer; the outer one
// then returns with what it was answered.
TEST(LoginDialog, AnOuterAnswerLeavesThePromptInsideItWaiting)
{
    RVNLoginDialog outer(nullptr, "outer");
    RVNLoginDialog inner(nullptr, "inner");
    std::vector<std::string> seen;
    std::function<void()> answerOuter = [&] { AnswerIfWaiting(outer, "outer", "alice", &seen); };
    std::function<void()> answerInner = [&] { AnswerIfWaiting(inner, "inner", "bob", &seen); };
    std::function<void()> openInner = [&] { AskBetween(inner, "inner", &answerOuter, &answerInner, &seen); };
    Later(50, &openInner);
    EXPECT_EQ(outer.GetDialogResult(), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer waits", "inner waits", "inner 1"}));
    EXPECT_STREQ(outer.login_name, "alice");
    EXPECT_STREQ(inner.login_name, "bob");
}

// A quit meant for the loop the prompt was opened from ends that loop once
// the prompt is answered, not the prompt's wait before any answer.
TEST(LoginDialog, AQuitForTheLoopAroundDoesNotEndTheWait)
{
    RVNLoginDialog dialog(nullptr, "fw\nrealm");
    std::vector<std::string> seen;
    std::function<void()> quitAround = [] { gtk_main_quit(); };
    std::function<void()> answer = [&] { AnswerIfWaiting(dialog, "prompt", "", &seen); };
    std::function<void()> ask = [&] { AskBetween(dialog, "prompt", &quitAround, &answer, &seen); };
    Later(20, &ask);
    gtk_main();
    EXPECT_EQ(seen, (std::vector<std::string>{"prompt waits", "prompt 1"}));
    EXPECT_STREQ(dialog.login_name, " ");
}

// A dialog let go of without being run takes its window with it: nothing
// is left on the screen that no button closes.
TEST(LoginDialog, AnUnrunDialogTakesItsWindowWithIt)
{
    bool gone = false;
    {
        RVNLoginDialog dialog(nullptr, "fw\nrealm");
        pfwgtk::Pump(20);
        g_object_weak_ref(G_OBJECT(dialog.window), [](gpointer data, GObject*) { *static_cast<bool*>(data) = true; },
                          &gone);
    }
    pfwgtk::Pump(20);
    EXPECT_TRUE(gone);
}

TEST(LoginDialog, ContentRows)
{
    struct Case {
        const char* content;
        const char* firewall;
        const char* realm;
    } const kCases[] = {{"fw\nrealm", "fw", "realm"}, {"proxy.example", "proxy.example", "proxy.example"},
                        {"", "", ""}, {nullptr, "", ""}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.firewall);
        RVNLoginDialog dialog(nullptr, c.content);
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(dialog.lblFirewall)), c.firewall);
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(dialog.lblRealm)), c.realm);
    }
}

TEST(AboutDialog, LinksOpenOnTheFirstButtonOnly)
{
    setenv("RVN_TERMS_URL", "https://terms.example/", 1);
    RecordingUrls frame;
    frame.SetVersions(TRVString("T1"), TRVString("9.8.7"));
    GtkWidget* window = nullptr;
    {
        RVNAboutDialog about(nullptr, &frame);
        window = about.GetWindow();
    }
    // The dialog outlives its object.
    ASSERT_TRUE(GTK_IS_WINDOW(window));
    g_object_ref(window);
    pfwgtk::Pump(100);
    GtkWidget* terms = nullptr;
    std::vector<std::string> texts;
    std::vector<std::pair<int, int>> pictures;
    std::function<void(GtkWidget*)> walk = [&](GtkWidget* w) {
        if (GTK_IS_LABEL(w))
            texts.push_back(gtk_label_get_text(GTK_LABEL(w)));
        if (GTK_IS_IMAGE(w) && gtk_image_get_storage_type(GTK_IMAGE(w)) == GTK_IMAGE_PIXBUF) {
            GdkPixbuf* p = gtk_image_get_pixbuf(GTK_IMAGE(w));
            pictures.emplace_back(gdk_pixbuf_get_width(p), gdk_pixbuf_get_height(p));
        }
        if (GTK_IS_EVENT_BOX(w) && GTK_IS_LABEL(gtk_bin_get_child(GTK_BIN(w))) &&
            std::string(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(w))))) == "Terms of Service")
            terms = w;
        if (GTK_IS_CONTAINER(w)) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(w));
            for (GList* l = children; l; l = l->next)
                walk(GTK_WIDGET(l->data));
            g_list_free(children);
        }
    };
    walk(window);
    // The logo is 56 pixels wide and 55 high.
    EXPECT_EQ(pictures, (std::vector<std::pair<int, int>>{{56, 55}}));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Lumora T1"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Version 9.8.7"), texts.end());
    ASSERT_NE(terms, nullptr);
    std::vector<std::string> at = Centre(terms);
    at.insert(at.end(), {"click", "3"});
    Xdo(at);
    pfwgtk::Pump(80);
    EXPECT_TRUE(frame.urls.empty());
    ClickOn(terms);
    pfwgtk::Pump(80);
    EXPECT_EQ(frame.urls, std::vector<std::string>{"https://terms.example/"});
    gtk_widget_destroy(window);
    g_object_unref(window);
    g_pUIMgr = nullptr;
}
