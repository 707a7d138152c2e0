// The spelling check from the Spell button and the Search menu: the dialog's answers
// scripted over a tiny dictionary of the tests' own, the real English dictionary once, and
// what the document holds afterwards, byte for byte.
#include "ScriptedSpelling.h"
#include "TestSupport.h"

#include "app/Quillet.h"
#include "bridge/BridgeCommands.h"
#include "bridge/SpellingCheck.h"
#include "bridge/SpellingDialog.h"
#include "bridge/SpellingDictionary.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// Read from the environment on each call, so the test run has to set QUILLET_TEST_DATA. With it
// unset the path becomes just "/spelling".
QString tinyFolder()
{
    return qEnvironmentVariable("QUILLET_TEST_DATA") + QStringLiteral("/spelling");
}

// Turns the action names used in the data rows into the enum. The match is exact, case included.
SpellingAction actionNamed(const QString& name)
{
    static const QHash<QString, SpellingAction> actions = {
        {QStringLiteral("Ignore"), SpellingAction::Ignore}, {QStringLiteral("IgnoreAll"), SpellingAction::IgnoreAll},
        {QStringLiteral("Change"), SpellingAction::Change}, {QStringLiteral("ChangeAll"), SpellingAction::ChangeAll},
        {QStringLiteral("Add"), SpellingAction::Add},       {QStringLiteral("Cancel"), SpellingAction::Cancel}};
    // A name outside the table raises no error: value() returns a value-initialized
    // SpellingAction. A new row therefore has to spell its action exactly as a key above.
    return actions.value(name);
}

// "Change:the" answers Change with "the"; "Change" alone takes the first suggestion.
void script(ScriptedSpelling& spelling, const QStringList& answers)
{
    // Queues the answers in the order given, one for each question the check is expected to ask.
    for (const QString& a : answers) {
        // Only the first colon splits. "Change:the" has it at 6, so left(6) is "Change" and mid(7)
        // is "the"; a later colon would stay in the replacement text.
        const qsizetype colon = a.indexOf(QLatin1Char(':'));
        if (colon < 0)
            spelling.answer(actionNamed(a));
        else
            spelling.answer(actionNamed(a.left(colon)), a.mid(colon + 1));
    }
}

// One entry for each question, in the order asked. A word asked about twice is listed twice, which
// is how the tests tell Ignore from Ignore All.
QStringList wordsAsked(const ScriptedSpelling& spelling)
{
    QStringList words;
    for (const SpellingQuestion& q : spelling.asked)
        words << q.word;
    return words;
}

// Message texts in the order the boxes came up, so a comparison with a whole list also proves that
// no other box appeared.
QStringList boxTexts(const ScriptedMsgBoxes& boxes)
{
    QStringList texts;
    for (const MsgBoxRequest& r : boxes.asked)
        texts << r.text;
    return texts;
}

} // namespace

// Each test scripts the answers, starts an editor, installs its responders and dictionary folders
// in that window's Services, sets the text and then starts the check. The Services have to be
// filled before the click or menu trigger, because the check runs to its end inside that call.
class tst_Spelling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so every row
    // starts with a new home and the tiny dictionary's locale.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        qputenv("LC_ALL", "xx_TINY.UTF-8");
    }
    // Runs after failed tests too, so a locale set inside a test, such as en_US or de_DE, does not
    // reach the next one.
    void cleanup() { qunsetenv("LC_ALL"); }

    // Each row gives the text, the scripted answers, the words that must be asked about in order,
    // and the text expected afterwards. "asked" matters as much as "result": a word wrongly passed
    // over or asked about twice can leave the text looking right.
    void answers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("result");
        QTest::newRow("Ignore") << "teh cat sat on teh mat" << QStringList{"Ignore", "Ignore"}
                                << QStringList{"teh", "teh"} << "teh cat sat on teh mat";
        QTest::newRow("Ignore All") << "teh cat sat on teh mat" << QStringList{"IgnoreAll"} << QStringList{"teh"}
                                    << "teh cat sat on teh mat";
        // Change without a word takes the first suggestion, so this row also needs the tiny
        // dictionary to suggest "the" first for "teh". Only the first occurrence changes; the
        // second is asked about again.
        QTest::newRow("Change") << "teh cat sat on teh mat" << QStringList{"Change", "Ignore"}
                                << QStringList{"teh", "teh"} << "the cat sat on teh mat";
        QTest::newRow("Change to a typed word")
            << "a dgo is here" << QStringList{"Change:cat"} << QStringList{"dgo"} << "a cat is here";
        // One question covers three occurrences, including the one after the comma and at the very
        // end of the text.
        QTest::newRow("Change All") << "teh cat sat on teh mat, teh" << QStringList{"ChangeAll:the"}
                                    << QStringList{"teh"} << "the cat sat on the mat, the";
        // The last "zorp" stands after "blargh", where the check is cancelled, and still becomes
        // "corp". Change All thus reaches the whole rest of the text, beyond the point where the
        // user stops.
        QTest::newRow("Change All, then Cancel at a later word")
            << "zorp a zorp blargh zorp" << QStringList{"ChangeAll:corp", "Cancel"} << QStringList{"zorp", "blargh"}
            << "corp a corp blargh corp";
        // "zorps" begins with "zorp" but is a word of its own: it gets its own question and stays
        // as it was. The "zorp" inside the address is left alone, while the one before the full
        // stop changes. The script holds one answer for two questions, so the second question
        // finds it empty.
        QTest::newRow("Change All passes over addresses and longer words")
            << "zorp zorps http://a.example/zorp zorp." << QStringList{"ChangeAll:corp"} << QStringList{"zorp", "zorps"}
            << "corp zorps http://a.example/zorp corp.";
        // Change alters the first "zorp" only. Change All, answered at the second, alters the
        // second and third and does not go back over the "dog" already put in.
        QTest::newRow("Change All after an answered one changes the rest")
            << "zorp a zorp zorp" << QStringList{"Change:dog", "ChangeAll:cat"} << QStringList{"zorp", "zorp"}
            << "dog a cat cat";
        // The 100000 letters bring no question and come back intact, and the check still goes on
        // to reach "teh" after them.
        QTest::newRow("a run of letters longer than any word is passed over")
            << QStringLiteral("a %1 teh").arg(QString(100000, u'z')) << QStringList{"Change:the"} << QStringList{"teh"}
            << QStringLiteral("a %1 the").arg(QString(100000, u'z'));
        // "mta" would be unknown too, but Cancel at "cta" ends the questions before it is reached.
        QTest::newRow("Cancel half-way keeps the changes so far")
            << "teh cta sat on a mta" << QStringList{"Change:the", "Cancel"} << QStringList{"teh", "cta"}
            << "the cta sat on a mta";
        // QStringLiteral is needed here: it takes its length from the array, whereas a plain char
        // pointer would end at the NUL. CRLF, a lone CR, the NUL and the no-break space must all
        // come back unchanged around the new word.
        QTest::newRow("line ends and NUL around a change")
            << QStringLiteral("teh\r\ncat\rsat\n\0on\u00a0mat\r\n") << QStringList{"Change:the"} << QStringList{"teh"}
            << QStringLiteral("the\r\ncat\rsat\n\0on\u00a0mat\r\n");
        // Of all these only the final "teh" is asked about. The accented "café" and the apostrophe
        // in "don't" must be read as parts of a known word, or "caf" or "don" would turn up in
        // "asked".
        QTest::newRow("digits, addresses and known words are passed over")
            << "cat3 4th http://teh.example/zorp www.dgo.org mailto:mta@here someone@exampel.org café don't teh"
            << QStringList{"Ignore"} << QStringList{"teh"}
            << "cat3 4th http://teh.example/zorp www.dgo.org mailto:mta@here someone@exampel.org café don't teh";
        // With nothing to ask, the test still expects the closing message, the modified flag and
        // the text on the clipboard.
        QTest::newRow("no unknown word") << "the cat sat on the mat" << QStringList() << QStringList()
                                         << "the cat sat on the mat";
        // The same holds with no text at all; the panel then shows 0, from 0 / 6.
        QTest::newRow("empty document") << "" << QStringList() << QStringList() << "";
    }
    void answers()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, answers);
        ScriptedMsgBoxes boxes;
        ScriptedSpelling spelling;
        script(spelling, answers);
        auto w = startEditor();
        bridge(*w).Services.spellingResponder = spelling.Responders();
        bridge(*w).Services.dictionaryFolders = [] { return QStringList{tinyFolder()}; };
        w->Text1->SetText(text);
        // SetText may count as a change itself, so the flag is cleared here. Modified() after the
        // click can then only come from the check.
        w->SetModified(false);

        Q_EMIT w->SSCommand18->Click();

        QTEST(wordsAsked(spelling), "asked");
        // Leftover answers would mean that the check ended early or skipped a word.
        QVERIFY(spelling.answers.isEmpty());
        QTEST(w->Text1->Text(), "result");
        // The replacement of the whole text is a change like any other.
        QVERIFY(w->Modified());
        // Integer division: "the cat sat on the mat" has 22 characters, so the panel must read 3.
        // The length is taken after the check, so a stale caption fails wherever a replacement
        // moves the quotient.
        QCOMPARE(w->SSPanel4->Caption(), QString::number(w->Text1->Length() / 6));
        // Exactly one box, the closing message, whether the check ran through or was cancelled.
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, QStringLiteral("Spell check complete."));
        QCOMPARE(boxes.asked[0].style, 40);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97"));
        // The clipboard holds the checked text afterwards.
        QTEST(QGuiApplication::clipboard()->text(), "result");
    }

    void questionShowsWordSentenceAndSuggestions()
    {
        ScriptedMsgBoxes boxes;
        ScriptedSpelling spelling;
        spelling.answer(SpellingAction::Ignore);
        auto w = startEditor();
        bridge(*w).Services.spellingResponder = spelling.Responders();
        bridge(*w).Services.dictionaryFolders = [] { return QStringList{tinyFolder()}; };
        // The unknown word sits in the middle of a line with a sentence on either side and further
        // lines around it, so both ends of the cut are tested. The tab inside the sentence has to
        // arrive as a space.
        w->Text1->SetText(QStringLiteral("A dog is here.\r\nA word. The cta sat on the\tmat. A word.\r\nA dog."));
        // Goes through the menu action, where most of the other tests use the button.
        w->mnuSearchSpell->trigger();
        QCOMPARE(spelling.asked.size(), 1);
        const SpellingQuestion& q = spelling.asked[0];
        QCOMPARE(q.word, QStringLiteral("cta"));
        // The sentence without its neighbours, on one line.
        QCOMPARE(q.sentence, QStringLiteral("The cta sat on the mat."));
        // Only the presence of "cat" is required here, not its place in the list.
        QVERIFY2(q.suggestions.contains(QStringLiteral("cat")), qPrintable(q.suggestions.join(',')));
    }

    // Add has two effects: the second "zorp" of the same text is no longer asked about, and the
    // word goes into the personal list on disk.
    void addKeepsTheWordForLaterChecks()
    {
        ScriptedMsgBoxes boxes;
        ScriptedSpelling spelling;
        spelling.answer(SpellingAction::Add);
        auto w = startEditor();
        bridge(*w).Services.spellingResponder = spelling.Responders();
        bridge(*w).Services.dictionaryFolders = [] { return QStringList{tinyFolder()}; };
        w->Text1->SetText(QStringLiteral("zorp cat zorp"));
        Q_EMIT w->SSCommand18->Click();
        QCOMPARE(wordsAsked(spelling), QStringList{QStringLiteral("zorp")});
        const QString list = PersonalWordListPath();
        // The list must lie inside the temporary home; otherwise the test would write into the
        // word list of whoever runs it.
        QVERIFY2(list.startsWith(m_home->dir.path()), qPrintable(list));
        QCOMPARE(readBytes(list), QByteArray("zorp\n"));

        // A later check, in a new window, knows the word.
        spelling.asked.clear();
        // The new window has its own Services, so the responders and folders are installed again.
        auto again = startEditor();
        bridge(*again).Services.spellingResponder = spelling.Responders();
        bridge(*again).Services.dictionaryFolders = [] { return QStringList{tinyFolder()}; };
        again->Text1->SetText(QStringLiteral("zorp and cat"));
        spelling.answer(SpellingAction::Add);
        Q_EMIT again->SSCommand18->Click();
        QCOMPARE(wordsAsked(spelling), QStringList{QStringLiteral("and")});
        // "and" was added after "zorp" but comes first, so the file is kept sorted and not merely
        // appended to.
        QCOMPARE(readBytes(list), QByteArray("and\nzorp\n"));
    }

    // A failed save must cost the user a warning only: the check carries on to its end and reports
    // completion.
    void addToAWordListThatCannotBeWritten()
    {
        const QString ro = qEnvironmentVariable("QUILLET_TEST_READONLY_FS");
        if (ro.isEmpty())
            QUILLET_SKIP_OR_FAIL("no read-only file system: run through scripts/test as root");
        // Replaces the data folder after init() and before the editor starts. The variable holds
        // bytes, hence encodeName for the path.
        qputenv("XDG_DATA_HOME", QFile::encodeName(ro + QStringLiteral("/data")));
        ScriptedMsgBoxes boxes;
        ScriptedSpelling spelling;
        spelling.answer(SpellingAction::Add);
        auto w = startEditor();
        bridge(*w).Services.spellingResponder = spelling.Responders();
        bridge(*w).Services.dictionaryFolders = [] { return QStringList{tinyFolder()}; };
        w->Text1->SetText(QStringLiteral("zorp cat zorp"));
        Q_EMIT w->SSCommand18->Click();
        // The word is known for the rest of this check all the same.
        QCOMPARE(wordsAsked(spelling), QStringList{QStringLiteral("zorp")});
        // The order counts: the warning about the list comes first, the closing message second.
        QCOMPARE(boxes.asked.size(), 2);
        QCOMPARE(boxes.asked[0].style, 48);
        // The message has to name the full path of the file, so that the user can tell which one
        // could not be written.
        QVERIFY2(boxes.asked[0].text.contains(ro + QStringLiteral("/data/quillet/personal-words.txt")),
                 qPrintable(boxes.asked[0].text));
        QCOMPARE(boxes.asked[1].text, QStringLiteral("Spell check complete."));
    }

    void uncheckedDocumentKeepsItsText_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("no dictionary") << "no dictionary";
        QTest::newRow("damaged dictionary") << "damaged";
    }
    // When no dictionary can be used, the check must stop before it touches anything: same text,
    // flag still clear, no question, and one warning in place of the closing message.
    void uncheckedDocumentKeepsItsText()
    {
        QFETCH(QString, why);
        ScriptedMsgBoxes boxes;
        ScriptedSpelling spelling;
        auto w = startEditor();
        bridge(*w).Services.spellingResponder = spelling.Responders();
        QTemporaryDir folder;
        // A .dic file starts with its word count, so "not a count" makes the dictionary unreadable
        // while both files exist. In the other row the folder stays empty.
        if (why == QLatin1String("damaged")) {
            writeBytes(folder.filePath(QStringLiteral("xx_TINY.aff")), "SET UTF-8\n");
            writeBytes(folder.filePath(QStringLiteral("xx_TINY.dic")), "not a count\n");
        }
        const QString dir = folder.path();
        bridge(*w).Services.dictionaryFolders = [dir] { return QStringList{dir}; };
        // Lone CR, CRLF, LF and a NUL together: a text that was taken out and put back with
        // altered line ends, or cut at the NUL, would fail the comparison below.
        const QString text = QStringLiteral("teh\r\ncat\r") + QChar(0) + QStringLiteral("x\n");
        w->Text1->SetText(text);
        w->SetModified(false);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        Q_EMIT w->SSCommand18->Click();

        QCOMPARE(w->Text1->Text(), text);
        QVERIFY(!w->Modified());
        QVERIFY(spelling.asked.isEmpty());
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97"));
        QVERIFY2(!boxTexts(boxes).contains(QStringLiteral("Spell check complete.")), qPrintable(boxes.asked[0].text));
        // The two failures need different messages. The damaged one names the .aff path, even
        // though the bad line here is in the .dic.
        if (why == QLatin1String("no dictionary"))
            QVERIFY2(boxes.asked[0].text.contains(QLatin1String("No spelling dictionary")),
                     qPrintable(boxes.asked[0].text));
        else
            QVERIFY2(boxes.asked[0].text.contains(folder.filePath(QStringLiteral("xx_TINY.aff"))),
                     qPrintable(boxes.asked[0].text));
    }

    void questionModeOnlyExplains_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("Spell button") << false;
        QTest::newRow("Search > Check spelling") << true;
    }
    // In question mode both ways into the check show an explanation instead of running it. The
    // text contains the unknown word "teh", so a check that did run would have something to ask.
    void questionModeOnlyExplains()
    {
        QFETCH(bool, fromMenu);
        ScriptedMsgBoxes boxes;
        ScriptedSpelling spelling;
        auto w = startEditor();
        bridge(*w).Services.spellingResponder = spelling.Responders();
        bridge(*w).Services.dictionaryFolders = [] { return QStringList{tinyFolder()}; };
        w->Text1->SetText(QStringLiteral("teh cat"));
        w->SetModified(false);
        // Set last, after the text is in place, so that only the command under test meets the
        // question pointer.
        w->SetMousePointer(Quillet::PointerQuestion);
        if (fromMenu)
            w->mnuSearchSpell->trigger();
        else
            Q_EMIT w->SSCommand18->Click();
        // Counts dialog sessions rather than questions, so even a session that asked nothing would
        // fail.
        QCOMPARE(spelling.sessions, 0);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97 Question mode"));
        QCOMPARE(w->Text1->Text(), QStringLiteral("teh cat"));
        QVERIFY(!w->Modified());
    }

    // The rows go down the order of preference: the exact name once codeset and modifier are
    // stripped, then another dictionary of the same language, then English. "xx_YY.UTF-8" has no
    // files of its own and settles for xx_TINY.
    void dictionaryOfTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected"); // dictionary name, or empty for none
        QTest::newRow("exact name, codeset stripped") << "xx_TINY.UTF-8"
                                                      << "xx_TINY";
        QTest::newRow("modifier stripped") << "xx_TINY@euro"
                                           << "xx_TINY";
        QTest::newRow("same language") << "xx_YY.UTF-8"
                                       << "xx_TINY";
        QTest::newRow("language only") << "xx"
                                       << "xx_TINY";
        // The English folder also holds a de_CH.aff. Without its .dic it must not count as a
        // German dictionary, so de_DE falls through to en_US.
        QTest::newRow("English last") << "de_DE.UTF-8"
                                      << "en_US";
        QTest::newRow("C locale") << "C"
                                  << "en_US";
    }
    void dictionaryOfTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // Overrides the locale from init(), and must come before SpellingLocaleName() is called
        // below.
        qputenv("LC_ALL", locale.toUtf8());
        QTemporaryDir english;
        writeBytes(english.filePath(QStringLiteral("en_US.aff")), "SET UTF-8\n");
        writeBytes(english.filePath(QStringLiteral("en_US.dic")), "1\nword\n");
        writeBytes(english.filePath(QStringLiteral("de_CH.aff")), "SET UTF-8\n"); // no .dic: not a dictionary
        // The tiny dictionary and the English one lie in different folders, so a match in the
        // second folder has to be found as well.
        const QString found = FindDictionary(SpellingLocaleName(), {tinyFolder(), english.path()});
        // completeBaseName drops the folder and the last suffix, so "en_US.aff" compares as
        // "en_US".
        QCOMPARE(QFileInfo(found).completeBaseName(), expected);
        // A folder that does not exist is passed over and yields an empty result, not an error.
        QCOMPARE(FindDictionary(SpellingLocaleName(), {QDir::tempPath() + QStringLiteral("/no-such-folder")}),
                 QString());
    }

    // The installed English dictionary, as a user of an English desktop has it.
    void realEnglishDictionary()
    {
        // This test sets no dictionaryFolders, so the default folders are searched. It therefore
        // needs an en_US dictionary installed on the machine.
        qputenv("LC_ALL", "en_US.UTF-8");
        ScriptedMsgBoxes boxes;
        ScriptedSpelling spelling;
        spelling.answer(SpellingAction::Change);
        auto w = startEditor();
        bridge(*w).Services.spellingResponder = spelling.Responders();
        w->Text1->SetText(QStringLiteral("This sentence has one mispelled word, and that's all.\r\n"));
        Q_EMIT w->SSCommand18->Click();
        QCOMPARE(wordsAsked(spelling), QStringList{QStringLiteral("mispelled")});
        QVERIFY2(spelling.asked[0].suggestions.contains(QStringLiteral("misspelled")),
                 qPrintable(spelling.asked[0].suggestions.join(',')));
        // The scripted Change carries no word and takes the first suggestion, so the text expected
        // below depends on this order, not just on the word being in the list.
        QCOMPARE(spelling.asked[0].suggestions.value(0), QStringLiteral("misspelled"));
        QCOMPARE(w->Text1->Text(), QStringLiteral("This sentence has one misspelled word, and that's all.\r\n"));
        QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Spell check complete.")});
    }

    // "Change to" holds a word the user leaves alone whole, however long; what the user
    // types or picks is taken as it is.
    void changeToGivesBackTheWordAsFilledIn_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("suggestions");
        QTest::addColumn<QString>("typed"); // null: left as filled in
        QTest::addColumn<QString>("changeTo");
        // A QLineEdit holds 32767 characters by default, so 40000 cannot fit. An answer read
        // straight from the box would come back cut short.
        const QString huge(40000, u'q');
        QTest::newRow("a word longer than the box holds") << huge << QStringList() << QString() << huge;
        // The first suggestion, not the unknown word, is what the box is filled with when there
        // are suggestions.
        QTest::newRow("a suggestion left as it is") << "teh" << QStringList{"the", "tea"} << QString() << "the";
        QTest::newRow("typed over a long word") << huge << QStringList() << "quick"
                                                << "quick";
        QTest::newRow("typed over a suggestion") << "teh" << QStringList{"the"} << "ten"
                                                 << "ten";
    }
    void changeToGivesBackTheWordAsFilledIn()
    {
        QFETCH(QString, word);
        QFETCH(QStringList, suggestions);
        QFETCH(QString, typed);
        Spelling dialog;
        // Ask blocks until the dialog is answered, so the input is queued beforehand and runs
        // inside the dialog's own event loop.
        QTimer::singleShot(0, &dialog, [&] {
            // Null and empty differ here: only a null "typed" leaves the box untouched, which is
            // the case where the filled-in word has to come back whole.
            if (!typed.isNull()) {
                dialog.ChangeTo->clear();
                QTest::keyClicks(dialog.ChangeTo, typed);
            }
            QTest::mouseClick(dialog.Change, Qt::LeftButton);
        });
        // The word doubles as its own sentence, since the sentence plays no part in this test.
        const SpellingAnswer answer = dialog.Ask(SpellingQuestion{word, word, suggestions});
        QCOMPARE(answer.action, SpellingAction::Change);
        QTEST(answer.changeTo, "changeTo");
    }

    // The dialog a user sees, answered through its own buttons.
    void realDialog()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        bridge(*w).Services.dictionaryFolders = [] { return QStringList{tinyFolder()}; };
        w->Text1->SetText(QStringLiteral("The cta sat on teh mat."));
        QStringList seen;
        QString sentence;
        QStringList labels;
        // First word: pick the suggestion "cat" and Change; second: Cancel with Escape.
        auto answerFirst = [&] {
            auto* dialog = qobject_cast<Spelling*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Spelling"));
            seen << dialog->NotInDictionary->text();
            sentence = dialog->Sentence->text();
            QVERIFY(dialog->NotInDictionary->isReadOnly());
            QCOMPARE(dialog->NotInDictionaryLabel->buddy(), dialog->NotInDictionary);
            QCOMPARE(dialog->ChangeToLabel->buddy(), dialog->ChangeTo);
            QCOMPARE(dialog->SuggestionsLabel->buddy(), dialog->Suggestions);
            // What a screen reader says for each box.
            QCOMPARE(QAccessible::queryAccessibleInterface(dialog->NotInDictionary)->text(QAccessible::Name),
                     QStringLiteral("Not in dictionary:"));
            QCOMPARE(QAccessible::queryAccessibleInterface(dialog->ChangeTo)->text(QAccessible::Name),
                     QStringLiteral("Change to:"));
            QCOMPARE(QAccessible::queryAccessibleInterface(dialog->Suggestions)->text(QAccessible::Name),
                     QStringLiteral("Suggestions:"));
            for (QLabel* l : {dialog->NotInDictionaryLabel, dialog->ChangeToLabel, dialog->SuggestionsLabel})
                labels << l->text();
            for (QPushButton* b :
                 {dialog->Ignore, dialog->IgnoreAll, dialog->Change, dialog->ChangeAll, dialog->Add, dialog->Cancel})
                labels << b->text();
            // Looked up by exact text, so the test does not depend on where "cat" stands among the
            // suggestions.
            const auto cat = dialog->Suggestions->findItems(QStringLiteral("cat"), Qt::MatchExactly);
            QVERIFY(!cat.isEmpty());
            // Selecting an item must copy it into "Change to" at once; Change then uses what that
            // box holds.
            dialog->Suggestions->setCurrentItem(cat.first());
            QCOMPARE(dialog->ChangeTo->text(), QStringLiteral("cat"));
            QTest::mouseClick(dialog->Change, Qt::LeftButton);
        };
        auto answerSecond = [&] {
            auto* dialog = qobject_cast<Spelling*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen << dialog->NotInDictionary->text();
            // The box already offers "the", yet Escape must discard it: the text expected below
            // still has "teh".
            QCOMPARE(dialog->ChangeTo->text(), QStringLiteral("the"));
            QTest::keyClick(dialog, Qt::Key_Escape);
        };
        // The second answer is queued only once the first has been given. Two timers started
        // together could both fire on the first question, before "teh" is shown.
        QTimer::singleShot(0, this, [&] {
            answerFirst();
            QTimer::singleShot(0, this, answerSecond);
        });
        // Returns only when the check is over, so the locals captured by reference in the lambdas
        // are still alive whenever a timer uses them.
        Q_EMIT w->SSCommand18->Click();
        QCOMPARE(seen, (QStringList{QStringLiteral("cta"), QStringLiteral("teh")}));
        QCOMPARE(sentence, QStringLiteral("The cta sat on teh mat."));
        // The order is that of the two loops above: three labels, then six buttons. text() would
        // include any "&" mnemonic marker, so the captions must have none.
        QCOMPARE(labels, (QStringList{"Not in dictionary:", "Change to:", "Suggestions:", "Ignore", "Ignore All",
                                      "Change", "Change All", "Add", "Cancel"}));
        QCOMPARE(w->Text1->Text(), QStringLiteral("The cat sat on teh mat."));
        // The dialog has to be gone as well as hidden: no modal widget is left, and no Spelling
        // object remains among the window's children.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(w->findChildren<Spelling*>().isEmpty());
        QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Spell check complete.")});
    }

private:
    // Each window has its own BridgeCommands child, so settings made through this reach that
    // window only. The result is dereferenced unchecked, so the window must already have that
    // child.
    static BridgeCommands& bridge(Quillet& w) { return *w.findChild<BridgeCommands*>(); }
    // Stays in place through cleanup() and is replaced by the next init(), so the home outlasts
    // the test that used it.
    std::unique_ptr<TempHome> m_home;
};

QTEST_MAIN(tst_Spelling)
#include "tst_spelling.moc"
