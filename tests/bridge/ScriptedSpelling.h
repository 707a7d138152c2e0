#pragma once

#include "bridge/SpellingDialog.h"

#include <QList>

namespace quillet::test {

// Answers the spelling dialog in place of a person and records what it was asked. Each
// queued answer is taken in turn; unscripted questions are cancelled.
class ScriptedSpelling {
public:
    ScriptedSpelling() = default;
    ScriptedSpelling(const ScriptedSpelling&) = delete;
    ScriptedSpelling& operator=(const ScriptedSpelling&) = delete;

    // For the spelling responder of a WordBasic's services: each check opens a session here.
    std::function<std::unique_ptr<SpellingResponder>()> Responders()
    {
        return [this] { return std::make_unique<Responder>(*this); };
    }

    void answer(SpellingAction action, const QString& changeTo = QString()) { answers.append({action, changeTo}); }

    QList<SpellingQuestion> asked;
    QList<SpellingAnswer> answers;
    int sessions = 0; // how many dialogs were opened

private:
    class Responder : public SpellingResponder {
    public:
        explicit Responder(ScriptedSpelling& script)
            : m_script(script)
        {
            ++m_script.sessions;
        }
        SpellingAnswer Ask(const SpellingQuestion& question) override
        {
            m_script.asked.append(question);
            if (m_script.answers.isEmpty())
                return SpellingAnswer{};
            SpellingAnswer a = m_script.answers.takeFirst();
            // An answer without a text takes what the dialog would hold: the first suggestion.
            if (a.changeTo.isNull())
                a.changeTo = question.suggestions.value(0, question.word);
            return a;
        }

    private:
        ScriptedSpelling& m_script;
    };
};

} // namespace quillet::test
