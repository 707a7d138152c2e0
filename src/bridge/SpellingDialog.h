#pragma once

#include "bridge/SpellingCheck.h"

#include <QDialog>

#include <functional>
#include <memory>

class QEventLoop;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quillet {

// Who answers the spelling check's questions for one check: the Spelling dialog, or a
// script in tests. It lives from the first unknown word to the end of the check.
class SpellingResponder {
public:
    virtual ~SpellingResponder() = default;
    virtual SpellingAnswer Ask(const SpellingQuestion& question) = 0;
};

// The Spelling dialog as the responder of one check (the word processor's default; a test
// gives its WordBasic services another).
std::unique_ptr<SpellingResponder> OpenSpellingResponder();

// The Spelling dialog: the unknown word, the sentence it stands in, what to change it to
// and the dictionary's suggestions. It stays open from word to word and takes the whole
// program's input while it is shown.
class Spelling : public QDialog {
    Q_OBJECT
public:
    explicit Spelling(QWidget* parent = nullptr);
    ~Spelling() override;

    // Shows the question and waits for the user's answer. Closing the dialog is Cancel.
    SpellingAnswer Ask(const SpellingQuestion& question);

    QLabel* NotInDictionaryLabel = nullptr;
    QLineEdit* NotInDictionary = nullptr;
    QLabel* Sentence = nullptr;
    QLabel* ChangeToLabel = nullptr;
    QLineEdit* ChangeTo = nullptr;
    QLabel* SuggestionsLabel = nullptr;
    QListWidget* Suggestions = nullptr;
    QPushButton* Ignore = nullptr;
    QPushButton* IgnoreAll = nullptr;
    QPushButton* Change = nullptr;
    QPushButton* ChangeAll = nullptr;
    QPushButton* Add = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    void reject() override;

private:
    void offer(const QString& changeTo);
    void answer(SpellingAction action);

    QEventLoop* m_loop = nullptr;
    SpellingAnswer m_answer;
    // What "Change to" was filled with, and what the box shows of it: a box holds only so
    // much, and a word the user left alone must come back whole.
    QString m_offered;
    QString m_offeredShown;
};

} // namespace quillet
