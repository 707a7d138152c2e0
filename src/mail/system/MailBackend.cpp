/*
 * Makes the real backend when Backend() first finds none, giving its context the stored questions,
 * and keeps it for later calls.
 */
#include "mail/system/MailBackend.h"

#include "mail/system/MailContext.h"

namespace quillet {

MailSystem::MailSystem(std::shared_ptr<MailQuestions> questions)
    : m_questions(std::move(questions))
{
}

MailSystem::~MailSystem() = default;

MailBackend& MailSystem::Backend()
{
    if (!m_backend) {
        auto context = std::make_shared<MailContext>();
        context->SetQuestions(m_questions);
        m_backend = MakeRealMailBackend(std::move(context));
    }
    return *m_backend;
}

void MailSystem::SetBackend(std::unique_ptr<MailBackend> backend)
{
    // The previous backend is destroyed here, so references obtained from Backend() must not be
    // used afterwards.
    m_backend = std::move(backend);
}

void MailSystem::EndAtOnce()
{
    if (m_backend)
        m_backend->EndAtOnce();
}

} // namespace quillet
