#pragma once

#include "mail/system/MailTypes.h"

#include <functional>
#include <memory>

class QWidget;

namespace quillet {

// The machine's mail system as the two mail controls see it: one per editor (MailSystem),
// shared by every messages control, signed on at most once (the session lasts until the
// program ends).
//
// Re-entrancy contract:
// - Every call is made on the UI thread and blocks: it returns only when its work is done
//   (or the program is ending, which is a failure "The mail work was stopped because the
//   program is ending.").
// - The work runs as one job on the mail worker thread (MailWorker), one job at a time; the
//   stores and transports live there and are never touched on the UI thread.
// - While a call waits, the caller's event loop runs (a local QEventLoop): windows paint,
//   timers fire and clicks are handled, in the mail windows as elsewhere. The logon, send and
//   certificate questions are asked on the UI thread from inside the wait.
// - So a handler must expect its own objects to change under a call: a timer tick or a click
//   may reach another handler, and the window may be asked to close. The mail windows guard
//   every call with MailGate: MailGate::Run keeps their handlers one at a time (a handler
//   that starts while another runs is skipped), and MailGate::Call, held around the call
//   itself, shows the hourglass and holds back the mail windows' mouse, key and close events;
//   when the program ends during a call the windows close but are deleted only after the
//   call has returned. Nothing in the backend calls back into a window.
// - A call made by a handler that runs inside another call's wait (a nested call) queues its
//   job behind the running one and returns before the outer call does; the outer call's
//   result is then applied to a state the nested one may have changed. MailGate keeps the
//   mail windows from making such calls.
class MailBackend {
public:
    virtual ~MailBackend() = default;

    // Signs on. With showLogonUI the mail system's logon dialog is shown, filled in from the
    // saved account (Cancel is a failed sign-on). Signing on again after success does nothing.
    virtual MailStatus SignOn(bool showLogonUI, QWidget* dialogParent) = 0;
    // Signs on afresh, signed on or not: the logon dialog is shown again (with showLogonUI),
    // and what is chosen there holds for the rest of the run. Cancel, or a failure, leaves an
    // open session as it was.
    virtual MailStatus SignOnAgain(bool showLogonUI, QWidget* dialogParent) = 0;
    virtual bool SignedOn() const = 0;
    // A handle for the session, non-zero once signed on.
    virtual qint64 SessionID() const = 0;

    // The unread messages of the inbox, oldest received first (headers only).
    virtual MailStatus FetchUnread(QVector<MailMessage>& messages) = 0;

    // Fills noteText and the attachment list (names and types) of one fetched message and
    // marks it read in the store.
    virtual MailStatus LoadMessage(MailMessage& message) = 0;

    // Saves every attachment of a loaded message into the private attachment folder and
    // fills each pathName.
    virtual MailStatus SaveAttachments(MailMessage& message) = 0;

    // Shows the mail system's send dialog with subject and body filled in and sends what the
    // user confirms. Cancel and a refused send are failures (the error says which).
    virtual MailStatus Send(const OutgoingMail& mail, QWidget* dialogParent) = 0;

    // The program ends at once, without unwinding (a termination signal): removes what the
    // mail system keeps on disk for the run (the attachment folder) and stops the mail work.
    // Nothing is called on the mail system afterwards.
    virtual void EndAtOnce() {}
};

struct MailContext;
class MailQuestions;

// The real mail system, on the user's Maildir or mail server, set up by context (its
// questions, limits, sendmail program, extra trust; null: a context with the defaults).
std::unique_ptr<MailBackend> MakeRealMailBackend(std::shared_ptr<MailContext> context = nullptr);

// The mail system of one editor, held by the mail windows' owner: the real one, made at its
// first use and asking through the given questions, unless a test has set another.
class MailSystem {
public:
    explicit MailSystem(std::shared_ptr<MailQuestions> questions = nullptr);
    ~MailSystem();
    MailSystem(const MailSystem&) = delete;
    MailSystem& operator=(const MailSystem&) = delete;

    MailBackend& Backend();
    // Test seam: this editor's mail system from now on (null: the real one at next use).
    void SetBackend(std::unique_ptr<MailBackend> backend);
    // EndAtOnce on the mail system, if one was made.
    void EndAtOnce();

private:
    std::shared_ptr<MailQuestions> m_questions;
    std::unique_ptr<MailBackend> m_backend;
};

} // namespace quillet
