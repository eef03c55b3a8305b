// The prompts of the remote-control and annotation exchanges of live
// sharing, on three request popups: the viewer's requests and notices, the
// presenter's incoming requests, grant question and notices. A button
// press goes back to the owning window, which knows the current step.
#pragma once

#include "appshare/common/XAsDialog.h"

#include <memory>

namespace appshare {

enum RemoteControl { NOACTION = 0, REQUEST = 1, TAKEOVER = 2 };

// The window that owns the prompts (the viewer's or the presenter's):
// "right" is the approving or granting button, "left" the declining or
// cancelling one.
class IAsRCWindowOwner {
public:
    virtual int HandleLeftRemoteControlCallbackButton() = 0;
    virtual int HandleRightRemoteControlCallbackButton() = 0;
    virtual int HandleLeftAnnoControlCallbackButton() = 0;
    virtual int HandleRightAnnoControlCallbackButton() = 0;

protected:
    ~IAsRCWindowOwner() = default;
};

// Owner kinds.
constexpr int kAsRCViewer = 0;
constexpr int kAsRCPresenter = 1;

// The owning windows of each kind; their classes lie in the libraries above.
class CAsSessionWindow;
class CXhSessionWindow;

// The button handlers of an owning window of one kind: the window's own
// library sets the function that finds them, where the window's class is
// complete (the viewer's and the presenter's window do so when made). A
// kind without one reaches nothing.
typedef IAsRCWindowOwner* (*PFN_AS_RC_WINDOW_OWNER)(void* pWindow);
void XAsSetRCWindowOwner(int type, PFN_AS_RC_WINDOW_OWNER pfnOwner);

class CAsRCWindow {
public:
    // `type` 0: a viewer's window; 1: a presenter's, sharing `share` (2
    // applications, 3 a web browser, 4 the meeting window, else the desktop).
    // `pointer` is the owning window, kept by its kind.
    CAsRCWindow(void* pointer, int type, int share);
    CAsRCWindow(const CAsRCWindow&) = delete;
    CAsRCWindow& operator=(const CAsRCWindow&) = delete;
    virtual ~CAsRCWindow();

    void SetRequestRemoteControlStatus(RemoteControl s) { RequestRemoteControlStatus = s; }
    RemoteControl GetCurrentRequestRemoteControlStatus() const { return RequestRemoteControlStatus; }
    void SetRequestAnnoControlStatus(RemoteControl s) { RequestRemoteAnnoControlStatus = s; }
    RemoteControl GetCurrentRequestAnnoControlStatus() const { return RequestRemoteAnnoControlStatus; }
    void SetAttendeeRemoteControlStatus(RemoteControl s) { ResponseRemoteControlStatus = s; }
    RemoteControl GetCurrentAttendeeRemoteControlStatus() const { return ResponseRemoteControlStatus; }
    void SetAnnoAttendeeRemoteControlStatus(RemoteControl s) { ResponseAnnoRemoteControlStatus = s; }
    RemoteControl GetCurrentAnnoAttendeeRemoteControlStatus() const { return ResponseAnnoRemoteControlStatus; }
    void SetAnnotationStatus(int b) { bAnnotation = b; }
    int GetAnnotationStatus() const { return bAnnotation; }

    // Viewer's prompts.
    void RequestRemoteControlWindow();
    void PromptSentRequestRemoteControlMsg();
    void TakeOverRemoteControlWindow();
    void AgainRequestRemoteControlWindow();
    void DeclineRequestRemoteControlWindow();
    void HostGrantRemoteControlWindow();
    void RequestRemoteAnnoControlWindow();
    void PromptSentRequestRemoteAnnoControlMsg();
    void DeclineRequestRemoteAnnoWindow();
    void ConfirmDoAnnoMsg();

    // Presenter's prompts; names are shown as typed.
    void ResponseAttendeeRemoteControlWindow(const char* name, int bAnno);
    void GrantAttendeeRemoteControlWindow(const char* name);
    void PromptAttendeeGotRemoteControlMsg(const char* name);
    void ResponseAttendeesAnnoControlWindow(const char* name, int others);
    void ResponseAttendeeAnnoControlWindow(const char* name);
    void PromptAnnoMsg();
    void PromptPresentAndAttendeeAnnoControlMsg(const char* name, int count);

    void HideAllPopupWindow();
    void HideTooltipsPopupWindow();
    // Shows the question dialog again (placed and raised anew) when visible.
    void CheckPopupWindow();

    // Called by the popups with their position flag.
    void ClickedLeftButton(int flag);
    void ClickedRightButton(int flag);

    CUIRequestAnnoAndRemoteControl* GetQuestionDialog() const { return m_pAttendeeRemoteControl.get(); }
    CUIRequestAnnoAndRemoteControl* GetNoticePopup() const { return m_pAttendeeRemoteAnnoControlTooltips.get(); }
    CUIRequestAnnoAndRemoteControl* GetAnnoDialog() const { return m_pAttendeeAnnoControl.get(); }

private:
    // A piece of a prompt's text.
    struct Piece {
        const char* text;
        bool bold;
    };
    struct Button {
        const char* label;
        bool show;
    };
    // Fills and shows a popup: a null title and null buttons leave them out.
    static void ShowPrompt(CUIRequestAnnoAndRemoteControl* popup, const char* title, ICON_TYPE icon,
                           std::initializer_list<Piece> pieces, Button left, Button right);
    // The presenter's words for what is shared, row `row` of the forms.
    const char* SharedForm(int row) const;
    void ShowAnnoDialogPlaced();

    RemoteControl RequestRemoteControlStatus = NOACTION;
    RemoteControl RequestRemoteAnnoControlStatus = NOACTION;
    RemoteControl ResponseRemoteControlStatus = NOACTION;
    RemoteControl ResponseAnnoRemoteControlStatus = NOACTION;
    // The button handlers of the owner (null without one).
    IAsRCWindowOwner* Owner() const;
    // Keeps the owning window as the member of its kind; the one kept.
    void KeepOwner(void* pointer)
    {
        if (session_type == kAsRCViewer)
            m_pAsSessionWindow = static_cast<CAsSessionWindow*>(pointer);
        else if (session_type == kAsRCPresenter)
            m_pXhSessionWindow = static_cast<CXhSessionWindow*>(pointer);
    }
    void* OwnerWindow() const
    {
        return session_type == kAsRCViewer      ? static_cast<void*>(m_pAsSessionWindow)
               : session_type == kAsRCPresenter ? static_cast<void*>(m_pXhSessionWindow)
                                                : nullptr;
    }

    CAsSessionWindow* m_pAsSessionWindow = nullptr;
    CXhSessionWindow* m_pXhSessionWindow = nullptr;
    // The three popups, made with the window and kept while it lives.
    std::unique_ptr<CUIRequestAnnoAndRemoteControl> m_pAttendeeRemoteControl;
    std::unique_ptr<CUIRequestAnnoAndRemoteControl> m_pAttendeeRemoteAnnoControlTooltips;
    std::unique_ptr<CUIRequestAnnoAndRemoteControl> m_pAttendeeAnnoControl;
    int session_type;
    int sharing_type;
    int bAnnotation = 0;
};

}  // namespace appshare
