/*
 * Shows unknown words one at a time in a modal window and hands back the user's answers. The
 * responder makes the window at the first question and keeps it for the later ones. Ask fills the
 * fields and waits in a local event loop; a button, an activated suggestion or reject stores the
 * answer and quits that loop. Other events run during the wait, so the window can be destroyed
 * meanwhile, and QPointers in both classes detect that.
 */
#include "bridge/SpellingDialog.h"

#include "ui/WindowLook.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

namespace {

// The real dialog, made at the first unknown word, so a check without one shows nothing.
class DialogResponder : public SpellingResponder {
public:
    // The parent window may have deleted the dialog first; the QPointer is then null and the
    // delete does nothing.
    ~DialogResponder() override { delete m_dialog.data(); }

    SpellingAnswer Ask(const SpellingQuestion& question) override
    {
        if (!m_made) {
            m_made = true;
            m_dialog = new Spelling(QApplication::activeWindow());
        }
        // A dialog destroyed along with its parent is not made again, as m_made stays true; each
        // later question gets the default answer, Cancel, which ends the check.
        if (!m_dialog)
            return SpellingAnswer{};
        return m_dialog->Ask(question);
    }

private:
    bool m_made = false;
    QPointer<Spelling> m_dialog;
};

// Qt names line edits after their buddy label for screen readers, but not lists: each box
// gets its label's text as its name outright.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return label;
}

} // namespace

std::unique_ptr<SpellingResponder> OpenSpellingResponder()
{
    return std::make_unique<DialogResponder>();
}

Spelling::Spelling(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Spelling"));
    setWindowTitle(QStringLiteral("Spelling"));
    setWindowModality(Qt::ApplicationModal);
    ApplyWindowLook(*this);

    NotInDictionary = new QLineEdit(this);
    NotInDictionary->setObjectName(QStringLiteral("NotInDictionary"));
    NotInDictionary->setReadOnly(true);
    NotInDictionaryLabel = buddyLabel(QStringLiteral("Not in dictionary:"), NotInDictionary, this);
    Sentence = new QLabel(this);
    Sentence->setObjectName(QStringLiteral("Sentence"));
    Sentence->setTextFormat(Qt::PlainText);
    Sentence->setWordWrap(true);
    Sentence->setMinimumHeight(Sentence->fontMetrics().lineSpacing() * 3);
    Sentence->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Sentence->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ChangeTo = new QLineEdit(this);
    ChangeTo->setObjectName(QStringLiteral("ChangeTo"));
    ChangeToLabel = buddyLabel(QStringLiteral("Change to:"), ChangeTo, this);
    Suggestions = new QListWidget(this);
    Suggestions->setObjectName(QStringLiteral("Suggestions"));
    SuggestionsLabel = buddyLabel(QStringLiteral("Suggestions:"), Suggestions, this);

    auto button = [this](const char* name, const QString& caption, SpellingAction action) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog otherwise become the default when focused; this keeps Change as
        // the one that Enter presses.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, action] { answer(action); });
        return b;
    };
    Ignore = button("Ignore", QStringLiteral("Ignore"), SpellingAction::Ignore);
    IgnoreAll = button("IgnoreAll", QStringLiteral("Ignore All"), SpellingAction::IgnoreAll);
    Change = button("Change", QStringLiteral("Change"), SpellingAction::Change);
    ChangeAll = button("ChangeAll", QStringLiteral("Change All"), SpellingAction::ChangeAll);
    Add = button("Add", QStringLiteral("Add"), SpellingAction::Add);
    Cancel = button("Cancel", QStringLiteral("Cancel"), SpellingAction::Cancel);
    Change->setDefault(true);

    auto* fields = new QGridLayout;
    fields->addWidget(NotInDictionaryLabel, 0, 0);
    fields->addWidget(NotInDictionary, 0, 1);
    fields->addWidget(Sentence, 1, 1);
    fields->addWidget(ChangeToLabel, 2, 0);
    fields->addWidget(ChangeTo, 2, 1);
    fields->addWidget(SuggestionsLabel, 3, 0, Qt::AlignTop);
    fields->addWidget(Suggestions, 3, 1);
    fields->setColumnMinimumWidth(1, 260);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {Ignore, IgnoreAll, Change, ChangeAll, Add, Cancel})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    connect(Suggestions, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        // The text is empty when the list has no current row; the field then keeps what it holds.
        if (!text.isEmpty())
            offer(text);
    });
    connect(Suggestions, &QListWidget::itemActivated, this, [this] { answer(SpellingAction::Change); });
}

Spelling::~Spelling()
{
    // Ask may still be waiting in its loop; quitting it lets Ask return.
    if (m_loop)
        m_loop->quit();
}

SpellingAnswer Spelling::Ask(const SpellingQuestion& question)
{
    NotInDictionary->setText(question.word);
    NotInDictionary->setCursorPosition(0);
    Sentence->setText(question.sentence);
    NotInDictionary->setAccessibleDescription(question.sentence);
    {
        const QSignalBlocker quiet(Suggestions);
        Suggestions->clear();
        Suggestions->addItems(question.suggestions);
    }
    // With no suggestion the word itself is offered; an unedited Change then returns the same
    // word, which SpellingCheck counts as no change.
    offer(question.suggestions.isEmpty() ? question.word : question.suggestions.first());
    if (!question.suggestions.isEmpty()) {
        const QSignalBlocker quiet(Suggestions);
        Suggestions->setCurrentRow(0);
    }
    ChangeTo->selectAll();
    if (!isVisible()) {
        show();
        raise();
        activateWindow();
    }
    ChangeTo->setFocus();

    // Cancel stands until answer replaces it, so a loop ended from elsewhere, such as by the
    // application quitting, cancels the check.
    m_answer = SpellingAnswer{};
    QPointer<Spelling> alive(this);
    QEventLoop loop;
    m_loop = &loop;
    loop.exec(QEventLoop::DialogExec);
    // Once the dialog is destroyed no member may be touched, not even m_loop.
    if (!alive)
        return SpellingAnswer{};
    m_loop = nullptr;
    return m_answer;
}

void Spelling::reject()
{
    // Escape and the close box end the check; the dialog itself goes when the check ends.
    answer(SpellingAction::Cancel);
}

// Keeps the offered text beside what the field gives back for it, since a line edit may alter
// text, for instance by cutting it at its maximum length. Comparing with the latter shows whether
// the user edited the field.
void Spelling::offer(const QString& changeTo)
{
    ChangeTo->setText(changeTo);
    m_offered = changeTo;
    m_offeredShown = ChangeTo->text();
}

void Spelling::answer(SpellingAction action)
{
    const QString typed = ChangeTo->text();
    // With "their" offered and left alone, the offered string itself is returned; typing "there"
    // returns the typed text.
    m_answer = SpellingAnswer{action, typed == m_offeredShown ? m_offered : typed};
    // m_loop is null between questions; an answer given then is dropped, as the next Ask resets
    // m_answer.
    if (m_loop)
        m_loop->quit();
}

} // namespace quillet
