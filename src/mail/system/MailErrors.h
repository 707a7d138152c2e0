#pragma once

#include "mail/system/MailTypes.h"

#include <QString>

#include <exception>

namespace quillet {

class MailCertificateVerifier;
class MailTimeouts;

// A failure of ours inside the mail work, already worded for the user.
struct MailError : std::exception {
    // Limit: the server sent more than we take; asking again would only bring it again.
    enum Kind { Protocol, Unreachable, WrongPassword, FolderMissing, Limit };
    explicit MailError(QString text, Kind k = Protocol)
        : message(std::move(text))
        , kind(k)
    {
    }
    const char* what() const noexcept override { return "mail error"; }
    QString message;
    Kind kind;
};

// Turns an exception from VMime or the sockets into a text a user can read.
MailStatus DescribeMailFailure(const std::exception& e, const QString& host, const MailCertificateVerifier* verifier,
                               bool programEnding, const MailTimeouts* timeouts = nullptr);

} // namespace quillet
