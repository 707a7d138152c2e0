/*
 * Picks the mail store for an account: IMAP gets the shared context, Maildir only its folder path.
 */
#include "mail/system/MailStore.h"

#include "mail/system/ImapStore.h"
#include "mail/system/MaildirStore.h"

namespace quillet {

std::unique_ptr<MailStore> MakeMailStore(const MailAccount& account, const std::shared_ptr<MailContext>& context)
{
    if (account.useImap)
        return std::make_unique<ImapStore>(context);
    return std::make_unique<MaildirStore>(account.maildirPath);
}

} // namespace quillet
