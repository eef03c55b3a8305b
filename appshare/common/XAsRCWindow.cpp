// The prompts of the remote-control and annotation exchanges.
#include "appshare/common/XAsRCWindow.h"

#include "appshare/common/AsTrace.h"

#include <cstdio>

namespace appshare {

namespace {

// What the presenter shares, in the words of each prompt; column 0 is the
// desktop, 1 applications, 2 a web browser, 3 the meeting window.
const char* const kSharedForms[4][4] = {
    {" is requesting remote control of your shared desktop.\n\n",
     " is requesting remote control of your shared applications.\n\n",
     " is requesting remote control of your shared web browser.\n\n",
     " is requesting remote control of your shared Meeting Window.\n\n"},
    {" will have access to your entire\nshared desktop. You can regain control at any time by clicking anywhere.\n",
     " will have access to all your shared\napplications. You can regain control at any time by clicking anywhere.\n",
     " will have access to your shared\nweb browser. You can regain control at any time by clicking anywhere.\n",
     " will have access to your shared\nMeeting window. You can regain control at any time by clicking anywhere.\n"},
    {"Do you want to grant remote control of your shared desktop to \n",
     "Do you want to grant remote control of your shared applications to \n",
     "Do you want to grant remote control of your shared web browser to \n",
     "Do you want to grant remote control of your shared Meeting Window to \n"},
    {" can control your shared desktop now.\nClick anywhere to regain control.",
     " can control your shared applications now.\nClick anywhere to regain control.",
     " can control your shared web browser now.\nClick anywhere to regain control.",
     " can control your shared Meeting Window now.\nClick anywhere to regain control."},
};

constexpr const char* kRequest = "  Request  ";
constexpr const char* kCancel = "  Cancel  ";
constexpr const char* kClose = "  Close  ";
constexpr const char* kTakeControl = " Take Control ";
constexpr const char* kDecline = "  Decline  ";
constexpr const char* kApprove = "  Approve  ";

// How the owners of each kind are reached (set by the windows' libraries).
PFN_AS_RC_WINDOW_OWNER g_pfnOwner[2] = {};

}  // namespace

// The kind doubles as the index into g_pfnOwner, so any other value is ignored. A later call
// replaces the function, and null cuts the kind off again. The table is read at each button press,
// so the function may be set after the prompts were made.
void XAsSetRCWindowOwner(int type, PFN_AS_RC_WINDOW_OWNER pfnOwner)
{
    if (type == kAsRCViewer || type == kAsRCPresenter)
        g_pfnOwner[type] = pfnOwner;
}

// `pointer` must be the address of the window's own class for its kind: it passes through void*,
// which cannot adjust a base class address. With a type other than 0 or 1 no owner is kept and
// button presses do nothing.
CAsRCWindow::CAsRCWindow(void* pointer, int type, int share) : session_type(type), sharing_type(share)
{
    KeepOwner(pointer);
    XTorvaSessionTrace("m_pAsSessionWindow=%p m_pXhSessionWindow=%p %d\n", type == kAsRCViewer ? OwnerWindow() : nullptr,
                       type == kAsRCPresenter ? OwnerWindow() : nullptr, type);
    // Each popup is given this object to report its presses to, so none may outlive it.
    m_pAttendeeRemoteControl = std::make_unique<CUIRequestAnnoAndRemoteControl>(this, DIALOG_TYPE_NORMAL);
    m_pAttendeeAnnoControl = std::make_unique<CUIRequestAnnoAndRemoteControl>(this, DIALOG_TYPE_NORMAL);
    m_pAttendeeRemoteAnnoControlTooltips = std::make_unique<CUIRequestAnnoAndRemoteControl>(this, DIALOG_TYPE_TOOLTIPS);
}

CAsRCWindow::~CAsRCWindow()
{
    // The popups go first, while the members that a late callback would read are still there.
    m_pAttendeeRemoteControl.reset();
    m_pAttendeeAnnoControl.reset();
    m_pAttendeeRemoteAnnoControlTooltips.reset();
}

// Common path of the prompts whose popup needs no placing. A popup is reused from prompt to
// prompt, so what is not set here stays from the one before: a one-button prompt therefore still
// names its left button, with show false.
void CAsRCWindow::ShowPrompt(CUIRequestAnnoAndRemoteControl* popup, const char* title, ICON_TYPE icon,
                             std::initializer_list<Piece> pieces, Button left, Button right)
{
    // Must come before the pieces: the first AddMessage after it starts a new text instead of
    // adding to the old one.
    popup->Reset();
    if (title)
        popup->SetTitle(title);
    popup->SetIcon(icon);
    // Pieces are handed on unfiltered, null texts included; ResponseAttendeeRemoteControlWindow
    // passes two of those unless bAnno is 1.
    for (const Piece& piece : pieces)
        popup->AddMessage(piece.text, piece.bold);
    if (left.label)
        popup->SetLButton(left.label, left.show);
    if (right.label)
        popup->SetRButton(right.label, right.show);
    // Last, since the popup is sized from the texts and buttons set above.
    popup->Show();
}

// `row` is not checked and must be 0 to 3: the incoming request, what approval gives, the grant
// question, and the notice that control has passed.
const char* CAsRCWindow::SharedForm(int row) const
{
    // Sharing types 2, 3 and 4 become columns 1, 2 and 3; a type of 3 picks the web browser's
    // words. Any other value, such as 0, 1 or 7, falls to column 0, the desktop.
    const int column = sharing_type >= 2 && sharing_type <= 4 ? sharing_type - 1 : 0;
    return kSharedForms[row][column];
}

void CAsRCWindow::RequestRemoteControlWindow()
{
    ShowPrompt(m_pAttendeeRemoteControl.get(), "Request Remote Control", ICON_REQUEST_CONTROL_QUESTION,
               {{"You are about to request remote control of the\npresenter's shared content.\n\n", true},
                {"Select ", false},
                {"Request ", true},
                {"and wait for the presenter's approval.\n", false},
                {"Select ", false},
                {"Cancel ", true},
                {"if you don't want to send a request.", false}},
               {kCancel, true}, {kRequest, true});
    // Back to the start of the exchange. This class sets the status to NOACTION or TAKEOVER by
    // itself; REQUEST comes from the owner through SetRequestRemoteControlStatus.
    RequestRemoteControlStatus = NOACTION;
}

// "Close" sits on the right, so its press reaches the same owner handler as "Request" and "Take
// Control". The status, left as it is here, is what the owner has to tell them apart.
void CAsRCWindow::PromptSentRequestRemoteControlMsg()
{
    ShowPrompt(m_pAttendeeRemoteControl.get(), "Request Remote Control", ICON_REQUEST_CONTROL_SENT,
               {{"We sent your request to the presenter.\n\n", true}, {"Waiting for the presenter to approval...", false}},
               {kClose, false}, {kClose, true});
}

void CAsRCWindow::TakeOverRemoteControlWindow()
{
    // Set before the prompt appears, so a press on "Take Control" finds the new step. The waiting
    // prompt uses the same popup and is replaced by this one.
    RequestRemoteControlStatus = TAKEOVER;
    m_pAttendeeRemoteControl->Hide();
    ShowPrompt(m_pAttendeeRemoteControl.get(), "Remote Control", ICON_REQUEST_CONTROL_APPROVE,
               {{"You can control the shared content now.\n\n", true},
                {"Select ", false},
                {"Take Control ", true},
                {"to continue.\n", false}},
               {kTakeControl, false}, {kTakeControl, true});
}

void CAsRCWindow::AgainRequestRemoteControlWindow()
{
    // The same state as before a first request, so "Request" on this prompt can start the exchange
    // over.
    RequestRemoteControlStatus = NOACTION;
    m_pAttendeeRemoteControl->Hide();
    ShowPrompt(m_pAttendeeRemoteControl.get(), "Request Remote Control", ICON_REQUEST_CONTROL_CAUTION,
               {{"Another participant has requested remote control\nbefore you.\n\n", true},
                {"Try again later.\n", false}},
               {kCancel, true}, {kRequest, true});
}

void CAsRCWindow::DeclineRequestRemoteControlWindow()
{
    RequestRemoteControlStatus = NOACTION;
    m_pAttendeeRemoteControl->Hide();
    ShowPrompt(m_pAttendeeRemoteControl.get(), "Request Remote Control", ICON_REQUEST_CONTROL_ERROR,
               {{"The presenter declined your request.\n\n", true},
                {"Select ", false},
                {"Request", true},
                {" to try again.", false}},
               {kCancel, true}, {kRequest, true});
}

void CAsRCWindow::HostGrantRemoteControlWindow()
{
    // Ends in the same state as TakeOverRemoteControlWindow, though the presenter acted first;
    // from here "Take Control" is handled alike in both cases.
    RequestRemoteControlStatus = TAKEOVER;
    ShowPrompt(m_pAttendeeRemoteControl.get(), "Remote Control", ICON_REQUEST_CONTROL_APPROVE,
               {{"The presenter granted you remote control of the \nshared context.\n\n", true},
                {"Select ", false},
                {"Take Control ", true},
                {"to continue.", false}},
               {kTakeControl, false}, {kTakeControl, true});
}

// Shown in the remote-control dialog; m_pAttendeeAnnoControl serves the presenter's side. A press
// is therefore known as an annotation one by bAnnotation alone, which the owner must have set to 1
// with SetAnnotationStatus. Neither that flag nor the annotation status changes here.
void CAsRCWindow::RequestRemoteAnnoControlWindow()
{
    ShowPrompt(m_pAttendeeRemoteControl.get(), "Request to Annotate", ICON_REQUEST_ANNOTATION_QUESTION,
               {{"You are about to request permission to annotate\n the shared content.\n\n", true},
                {"Select ", false},
                {"Request ", true},
                {"and wait for the presenter's approval.\n", false},
                {"Select ", false},
                {"Cancel ", true},
                {"if you don't want to send a request.", false}},
               {kCancel, true}, {kRequest, true});
}

void CAsRCWindow::PromptSentRequestRemoteAnnoControlMsg()
{
    ShowPrompt(m_pAttendeeRemoteControl.get(), "Request to Annotate", ICON_REQUEST_ANNOTATION_SENT,
               {{"We sent your request to the presenter.\n\n", true}, {"Waiting for the presenter's approval...", false}},
               {kClose, false}, {kClose, true});
}

void CAsRCWindow::DeclineRequestRemoteAnnoWindow()
{
    // Touches the annotation status only; the remote-control exchange keeps its own step although
    // both share this dialog.
    RequestRemoteAnnoControlStatus = NOACTION;
    m_pAttendeeRemoteControl->Hide();
    ShowPrompt(m_pAttendeeRemoteControl.get(), "Request to Annotate", ICON_REQUEST_ANNOTATION_ERROR,
               {{"The presenter declined your request.\n", true},
                {"Select ", false},
                {"Request ", true},
                {"to try agaion.\n", false}},
               {kCancel, true}, {kRequest, true});
}

void CAsRCWindow::ConfirmDoAnnoMsg()
{
    // The notice is a different popup, so showing it would not replace the dialog; the dialog has
    // to be hidden explicitly.
    m_pAttendeeRemoteControl->Hide();
    RequestRemoteAnnoControlStatus = TAKEOVER;
    ShowPrompt(m_pAttendeeRemoteAnnoControlTooltips.get(), nullptr, ICON_REQUEST_ANNOTATION_APPROVE,
               {{"You can start annotating now.", true}}, {nullptr, false}, {nullptr, false});
}

// With the name "Ann" and sharing type 2 the text runs "Ann is requesting remote control of your
// shared applications.", then "If you approve the request, Ann will have access to all your shared
// applications." The warning that annotation stops and the closing question are added for bAnno 1
// only.
void CAsRCWindow::ResponseAttendeeRemoteControlWindow(const char* name, int bAnno)
{
    CUIRequestAnnoAndRemoteControl* popup = m_pAttendeeRemoteControl.get();
    ResponseRemoteControlStatus = REQUEST;
    const char* annoNote = bAnno == 1 ? "\nOnce you allow this participant to control your desktop,annotation will stop.\n"
                                      : nullptr;
    const char* question = bAnno == 1 ? "Do you want to continue?" : nullptr;
    ShowPrompt(popup, "Request Remote Control", ICON_REQUEST_CONTROL_QUESTION,
               {{name, true},
                {SharedForm(0), true},
                {"If you approve the request, ", false},
                {name, false},
                {SharedForm(1), false},
                {annoNote, false},
                {question, false}},
               {kDecline, true}, {kApprove, true});
    // The annotation request stays in view, below the question.
    if (m_pAttendeeAnnoControl->GetVisible()) {
        // The flag is set before Show because Show reads it to place the popup.
        m_pAttendeeAnnoControl->SetPos(1);
        m_pAttendeeAnnoControl->Show();
    }
}

// Row 2 ends in a line break, so the name starts the second line, followed by the question mark.
// ResponseRemoteControlStatus is not changed: unlike an incoming request, this prompt does not
// mark one as pending.
void CAsRCWindow::GrantAttendeeRemoteControlWindow(const char* name)
{
    ShowPrompt(m_pAttendeeRemoteControl.get(), "Grant Remote Control", ICON_REQUEST_CONTROL_QUESTION,
               {{SharedForm(2), true},
                {name, true},
                {" ?\n\n", true},
                {"You can regain control at any time by clicking anywhere.\n", false}},
               {"   Cancel   ", true}, {" Grant Control ", true});
}

// Goes to the notice popup and leaves a question dialog that is in view where it is.
void CAsRCWindow::PromptAttendeeGotRemoteControlMsg(const char* name)
{
    ShowPrompt(m_pAttendeeRemoteAnnoControlTooltips.get(), nullptr, ICON_REQUEST_CONTROL_APPROVE,
               {{name, true}, {SharedForm(3), true}}, {nullptr, false}, {nullptr, false});
}

// The position flag does two jobs: Show places the popup by it, and a later press hands it to
// ClickedLeftButton or ClickedRightButton. Hence the order here: the place first, then Show, then
// the routing value. After this GetPos gives 1 even for a centred popup.
void CAsRCWindow::ShowAnnoDialogPlaced()
{
    CUIRequestAnnoAndRemoteControl* popup = m_pAttendeeAnnoControl.get();
    // A visible remote-control question holds the centre, so the annotation request goes below it;
    // alone, it takes the centre itself.
    const bool questionShown = m_pAttendeeRemoteControl->GetVisible();
    popup->SetPos(questionShown ? 1 : 0);
    popup->Show();
    // Its presses always carry flag 1: they belong to the annotation request.
    popup->SetPos(1);
}

// `others` counts the requesters besides the named one: "Ann" with 2 gives "Ann and 2 other
// participants are requesting to annotate". The verb is plural whatever the count;
// ResponseAttendeeAnnoControlWindow has the wording for one person.
void CAsRCWindow::ResponseAttendeesAnnoControlWindow(const char* name, int others)
{
    CUIRequestAnnoAndRemoteControl* popup = m_pAttendeeAnnoControl.get();
    ResponseAnnoRemoteControlStatus = REQUEST;
    char count[32] = "";
    if (others >= 1)
        std::snprintf(count, sizeof count, " %d ", others);
    const char* tail = others == 1 ? " other participant" : others > 1 ? " other participants" : nullptr;
    // Filled by hand instead of through ShowPrompt, which would show the popup before its position
    // is chosen.
    popup->Reset();
    popup->SetTitle("Annotation Request");
    popup->SetIcon(ICON_REQUEST_ANNOTATION_QUESTION);
    popup->AddMessage(name, TRUE);
    if (tail) {
        popup->AddMessage(" and ", TRUE);
        popup->AddMessage(count, TRUE);
        popup->AddMessage(tail, TRUE);
    }
    popup->AddMessage(" are requesting to annotate\non the shared content.\n\n", TRUE);
    popup->AddMessage("During annotation, you cannot control the shared content until you stop annotating.", FALSE);
    popup->SetLButton(kDecline, TRUE);
    popup->SetRButton(kApprove, TRUE);
    ShowAnnoDialogPlaced();
}

void CAsRCWindow::ResponseAttendeeAnnoControlWindow(const char* name)
{
    CUIRequestAnnoAndRemoteControl* popup = m_pAttendeeAnnoControl.get();
    ResponseAnnoRemoteControlStatus = REQUEST;
    popup->Reset();
    popup->SetTitle("Annotation Request");
    popup->SetIcon(ICON_REQUEST_ANNOTATION_QUESTION);
    popup->AddMessage(name, TRUE);
    popup->AddMessage(" is requesting to annotate on the shared content.\n\n", TRUE);
    popup->AddMessage("During annotation, you cannot control the shared content until you stop annotating.", FALSE);
    popup->SetLButton(kDecline, TRUE);
    popup->SetRButton(kApprove, TRUE);
    ShowAnnoDialogPlaced();
}

void CAsRCWindow::PromptAnnoMsg()
{
    ShowPrompt(m_pAttendeeRemoteAnnoControlTooltips.get(), nullptr, ICON_REQUEST_ANNOTATION_APPROVE,
               {{"You can start to annotate now.", true}}, {nullptr, false}, {nullptr, false});
}

// `count` is the number of participants besides the presenter. One is called by name, "Ann and you
// can start annotating now."; 3 gives "You and 3 other participants can start annotating now.",
// where the name is not used.
void CAsRCWindow::PromptPresentAndAttendeeAnnoControlMsg(const char* name, int count)
{
    CUIRequestAnnoAndRemoteControl* popup = m_pAttendeeRemoteAnnoControlTooltips.get();
    // The request dialog is a separate popup and would stay in view beside the notice.
    m_pAttendeeAnnoControl->Hide();
    char number[32] = "";
    std::snprintf(number, sizeof number, " %d ", count);
    if (count == 1)
        ShowPrompt(popup, nullptr, ICON_REQUEST_ANNOTATION_APPROVE,
                   {{name, true}, {" and you can start annotating now.", true}}, {nullptr, false}, {nullptr, false});
    else if (count > 1)
        ShowPrompt(popup, nullptr, ICON_REQUEST_ANNOTATION_APPROVE,
                   {{"You and ", true}, {number, true}, {" other participants can start annotating now.", true}},
                   {nullptr, false}, {nullptr, false});
    else
        ShowPrompt(popup, nullptr, ICON_REQUEST_ANNOTATION_APPROVE, {}, {nullptr, false}, {nullptr, false});
}

// Only the windows go; the four statuses and bAnnotation keep their values, so an owner that ends
// an exchange this way has to set them back itself.
void CAsRCWindow::HideAllPopupWindow()
{
    for (CUIRequestAnnoAndRemoteControl* popup :
         {m_pAttendeeRemoteControl.get(), m_pAttendeeAnnoControl.get(), m_pAttendeeRemoteAnnoControlTooltips.get()})
        popup->Hide();
}

void CAsRCWindow::HideTooltipsPopupWindow()
{
    m_pAttendeeRemoteAnnoControlTooltips->Hide();
}

// There is no Reset between the two calls, so the text, icon and buttons stay as they were. A
// hidden dialog is left hidden.
void CAsRCWindow::CheckPopupWindow()
{
    if (m_pAttendeeRemoteControl->GetVisible()) {
        m_pAttendeeRemoteControl->Hide();
        m_pAttendeeRemoteControl->Show();
    }
}

IAsRCWindowOwner* CAsRCWindow::Owner() const
{
    void* window = OwnerWindow();
    // The window test also guards the index: OwnerWindow gives null for a session type other than
    // 0 or 1, so the table is not read out of range. The conversion needs the registered function
    // because the window classes are incomplete here.
    return window && g_pfnOwner[session_type] ? g_pfnOwner[session_type](window) : nullptr;
}

// The two kinds tell annotation from remote control differently. A viewer asks for both in one
// dialog, so bAnnotation decides and `flag` is ignored. A presenter has a dialog for each: the
// annotation one carries flag 1, while this class leaves the question dialog's flag at its initial
// 0.
void CAsRCWindow::ClickedLeftButton(int flag)
{
    IAsRCWindowOwner* owner = Owner();
    if (!owner)
        return;
    if (session_type == kAsRCViewer) {
        if (bAnnotation == 1)
            owner->HandleLeftAnnoControlCallbackButton();
        else
            owner->HandleLeftRemoteControlCallbackButton();
    } else if (session_type == kAsRCPresenter) {
        if (flag == 1)
            owner->HandleLeftAnnoControlCallbackButton();
        else
            owner->HandleLeftRemoteControlCallbackButton();
    }
}

// Mirrors ClickedLeftButton and must keep the same routing, or the two buttons of one prompt would
// reach different exchanges. For a presenter, "Approve" and "Grant Control" both arrive at the
// remote-control handler with flag 0.
void CAsRCWindow::ClickedRightButton(int flag)
{
    IAsRCWindowOwner* owner = Owner();
    if (!owner)
        return;
    if (session_type == kAsRCViewer) {
        if (bAnnotation == 1)
            owner->HandleRightAnnoControlCallbackButton();
        else
            owner->HandleRightRemoteControlCallbackButton();
    } else if (session_type == kAsRCPresenter) {
        if (flag == 1)
            owner->HandleRightAnnoControlCallbackButton();
        else
            owner->HandleRightRemoteControlCallbackButton();
    }
}

}  // namespace appshare
