#pragma once

#include "mail/system/MailTypes.h"

#include <functional>
#include <memory>

class QWidget;

namespace quillet {

// The machine's mail system as the two mail controls see it: one per run, shared by every
// messages control, signed on at most once (the session lasts until the program ends).
//
// Every call returns only when its work is done. The real backend does its network and file
// work on a worker thread and waits in a local event loop, so the windows keep painting and
// the editor keeps taking input; callers must therefore expect other events (a timer tick, a
// click elsewhere) to be handled while a call is under way.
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
};

// The mail system of this run, made at its first use by the installed factory (by default the
// real one on the user's Maildir or mail server).
MailBackend& TheMailBackend();

// Test seam: replaces the mail system of this run (null restores the real one at next use).
void SetMailBackend(std::unique_ptr<MailBackend> backend);

// Made by the real mail system's code; declared here so the seam can fall back to it.
std::unique_ptr<MailBackend> MakeRealMailBackend();

} // namespace quillet
