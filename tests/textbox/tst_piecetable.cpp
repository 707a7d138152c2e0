#include "textbox/PieceTable.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace quillet::textbox;

namespace {

// The plain model: line starts found by scanning the whole text.
QList<qsizetype> LineStarts(const QString& text)
{
    QList<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A CR followed by LF is passed over and the LF ends the line, so "a\r\nb" gives 0 and 3,
        // while "a\rb" gives 0 and 2.
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            starts.append(i + 1);
    }
    return starts;
}

void CheckAgainst(const PieceTable& table, const QString& model)
{
    QCOMPARE(table.Length(), model.size());
    QCOMPARE(table.Text(), model);
    const QList<qsizetype> starts = LineStarts(model);
    QCOMPARE(table.LineCount(), starts.size());
    for (qsizetype line = 0; line < starts.size(); ++line)
        QCOMPARE(table.LineStart(line), starts[line]);
    qsizetype line = 0;
    for (qsizetype offset = 0; offset <= model.size(); ++offset) {
        while (line + 1 < starts.size() && starts[line + 1] <= offset)
            ++line;
        QCOMPARE(table.LineOf(offset), line);
        if (offset < model.size()) {
            QCOMPARE(table.At(offset), model[offset]);
            qsizetype spanStart = -1;
            const TextSpan span = table.SpanAt(offset, &spanStart);
            QVERIFY(spanStart >= 0 && spanStart <= offset && offset < spanStart + span.size());
            QCOMPARE(span.at(offset - spanStart), model[offset]);
            QCOMPARE(span.back(), model[spanStart + span.size() - 1]);
        }
    }
    qsizetype spanStart = -1;
    QVERIFY(table.SpanAt(model.size(), &spanStart).isEmpty());
    for (qsizetype l = 0; l < starts.size(); ++l) {
        qsizetype end = l + 1 < starts.size() ? starts[l + 1] : model.size();
        if (l + 1 < starts.size())
            end -= (end >= 2 && model[end - 1] == u'\n' && model[end - 2] == u'\r') ? 2 : 1;
        QCOMPARE(table.LineEnd(l), end);
    }
}

// The text as a reader hands it over: one byte a unit where it fits, with the index made
// beside it when `indexed`.
StoredText Stored(const QString& text, bool oneByte, bool indexed)
{
    StoredText stored = oneByte ? StoredText::FromLatin1(text.toLatin1()) : StoredText(text);
    if (indexed) {
        const QList<qsizetype> starts = LineStarts(text);
        stored.lineStarts = std::make_shared<std::vector<qsizetype>>(starts.begin() + 1, starts.end());
    }
    return stored;
}

// Runs "r at length text" (replace) and "u" (undo the last edit: revert) steps, checked after
// every step against QString.
void RunScript(PieceTable& table, const QString& start, const QStringList& steps)
{
    QString model = start;
    CheckAgainst(table, model);
    PieceTable::Edit last;
    QString beforeLast;
    for (const QString& step : steps) {
        if (step == QLatin1String("u")) {
            table.Revert(last);
            std::swap(model, beforeLast);
        } else {
            const QStringList parts = step.split(u' ');
            const qsizetype at = parts[1].toLongLong(), length = parts[2].toLongLong();
            const QString text = step.section(u' ', 3);
            beforeLast = model;
            model.replace(at, length, text);
            last = table.Replace(at, length, text);
        }
        CheckAgainst(table, model);
    }
}

} // namespace

class TstPieceTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scripts_data();
    void scripts();
    void randomScripts_data();
    void randomScripts();
    void midAcrossPieces();
    void loadInChunksKeepsCrLf();
    void combinedDeletionsKeepCrLf_data();
    void combinedDeletionsKeepCrLf();
    void randomCombinedDeletions_data();
    void randomCombinedDeletions();
};

// A script is a list of steps "r at length text" (replace), "u" (undo the last edit: revert),
// checked after every step against QString.
void TstPieceTable::scripts_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("type at end") << QStringLiteral("ab") << QStringList{"r 2 0 c", "r 3 0 d", "u", "u"};
    QTest::newRow("insert lf after cr") << QStringLiteral("a\rb") << QStringList{"r 2 0 \n", "u", "u"};
    QTest::newRow("insert cr before lf") << QStringLiteral("a\nb") << QStringList{"r 1 0 \r", "u"};
    QTest::newRow("inside crlf") << QStringLiteral("a\r\nb") << QStringList{"r 2 0 x", "u", "u", "r 2 0 \r\n"};
    QTest::newRow("delete between cr and lf") << QStringLiteral("a\rx\nb") << QStringList{"r 2 1 ", "u", "u"};
    QTest::newRow("delete lf of crlf") << QStringLiteral("a\r\nb") << QStringList{"r 2 1 ", "u", "r 1 1 "};
    QTest::newRow("replace lf keeps cr") << QStringLiteral("a\r\nb") << QStringList{"r 2 1 x", "u", "u"};
    QTest::newRow("at the ends") << QStringLiteral("\r\nmid\r")
                                 << QStringList{"r 0 0 \n", "r 0 0 \r", "r 8 0 \n", "u", "r 0 9 ", "u"};
    QTest::newRow("empty doc") << QString() << QStringList{"r 0 0 \r", "r 1 0 \n", "r 0 2 ", "u", "u", "u"};
    QTest::newRow("line ends only") << QStringLiteral("\n\r\r\n\n\r") << QStringList{"r 1 2 ", "r 0 1 \r", "u"};
    QTest::newRow("whole replace") << QStringLiteral("one\r\ntwo") << QStringList{"r 0 8 x\ny\rz", "u", "u"};
    // A text held one byte a unit that gains its first unit from U+0100 up.
    QTest::newRow("typed euro") << QStringLiteral("caf\u00e9\r\n\u00ff")
                                << QStringList{"r 4 0 \u20ac", "r 5 0 x", "u", "u"};
    QTest::newRow("pasted over a break") << QStringLiteral("a\r\nb\u00a0c")
                                         << QStringList{"r 2 2 \u0100\r\n\u4e2d", "u", "u", "r 0 6 \U0001F600"};
    QTest::newRow("nul and c1 kept") << QString::fromUtf16(u"\0\u0085\u0081\r", 4)
                                     << QStringList{"r 1 1 \u2028", "u", "r 4 0 \n"};
}

// Each script runs on the text held as UTF-16 and, where it fits, one byte a unit, with the
// line index built by the table or handed over.
void TstPieceTable::scripts()
{
    QFETCH(QString, start);
    QFETCH(QStringList, steps);
    for (int form = 0; form < 3; ++form) {
        const bool oneByte = form > 0;
        PieceTable table;
        table.Reset(Stored(start, oneByte, form == 2));
        QCOMPARE(table.LoadedAsLatin1(), oneByte);
        RunScript(table, start, steps);
        if (QTest::currentTestFailed())
            return;
    }
}

void TstPieceTable::randomScripts_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("oneByte");
    for (quint32 seed = 1; seed <= 12; ++seed) {
        QTest::addRow("seed %u", seed) << seed << false;
        QTest::addRow("seed %u, one byte a unit", seed) << seed << true;
    }
}

// Held one byte a unit, the loaded text takes typed and pasted text from U+0100 up (kept
// UTF-16 beside it), and undo goes back across that.
void TstPieceTable::randomScripts()
{
    QFETCH(quint32, seed);
    QFETCH(bool, oneByte);
    QRandomGenerator rng(seed);
    const QString loaded = QStringLiteral("ab \r\n\r\n\t\u00e9\u00ff\u0085");
    const QString typed = loaded + QStringLiteral("\u20ac\u0100\U0001F600");
    auto randomText = [&](const QString& alphabet, int maxLength) {
        QString s;
        const int n = rng.bounded(maxLength + 1);
        for (int i = 0; i < n; ++i)
            s += alphabet[rng.bounded(int(alphabet.size()))];
        return s;
    };
    QString model = randomText(loaded, 40);
    PieceTable table;
    table.Reset(Stored(model, oneByte, seed % 2 == 0), {}, 7);
    QCOMPARE(table.LoadedAsLatin1(), oneByte);
    const QString& alphabet = oneByte ? typed : loaded;
    PieceTable::Edit last;
    QString beforeLast = model;
    for (int step = 0; step < 300; ++step) {
        if (rng.bounded(5) == 0) {
            table.Revert(last);
            std::swap(model, beforeLast);
        } else {
            const qsizetype at = rng.bounded(int(model.size()) + 1);
            const qsizetype length = rng.bounded(int(model.size() - at) + 1) / (rng.bounded(3) + 1);
            const QString text = randomText(alphabet, rng.bounded(2) ? 2 : 6);
            beforeLast = model;
            model.replace(at, length, text);
            last = table.Replace(at, length, text);
        }
        QCOMPARE(table.Length(), model.size());
        if (step % 10 == 0 || model.size() < 60)
            CheckAgainst(table, model);
    }
    CheckAgainst(table, model);
}

void TstPieceTable::midAcrossPieces()
{
    PieceTable table;
    table.Reset(QStringLiteral("0123456789"));
    table.Replace(3, 0, u"abc");
    // The text is "012abc3456789" by now, where 8 is the place of the 5, so "56" becomes "XY".
    table.Replace(8, 2, u"XY");
    const QString model = QStringLiteral("012abc34XY789");
    QCOMPARE(table.Text(), model);
    for (qsizetype from = 0; from <= model.size(); ++from)
        for (qsizetype n = 0; from + n <= model.size(); ++n)
            QCOMPARE(table.Mid(from, n), model.mid(from, n));
    QCOMPARE(table.Mid(-4, 100), model);
}

void TstPieceTable::loadInChunksKeepsCrLf()
{
    // Chunks of 3 split many CR LF pairs; the index must still count each pair once.
    const QString text = QStringLiteral("ab\r\ncd\r\n\r\nx\ry\nz\r");
    PieceTable table;
    qsizetype calls = 0;
    table.Reset(
        text,
        [&](qsizetype done, qsizetype total) {
            QVERIFY(done < total);
            ++calls;
        },
        3);
    // Cutting at every third unit makes six chunks of these 16 units, and the first cut falls
    // between the CR at 2 and the LF at 3.
    QVERIFY(calls > 2);
    CheckAgainst(table, text);
}

// Deleting "at length" one after another and folding each into the first edit, then undoing
// and redoing the whole run.
void TstPieceTable::combinedDeletionsKeepCrLf_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QList<int>>("steps"); // pairs of at, length
    QTest::newRow("cr then lf") << QStringLiteral("a\r\nb") << QList<int>{1, 1, 1, 1};
    QTest::newRow("lf then cr, backwards") << QStringLiteral("a\r\nb") << QList<int>{2, 1, 1, 1};
    // Goes through "x\r\r\ny" and "x\r\ny" to "xy": after the first step a lone CR stands right
    // before a whole pair.
    QTest::newRow("across two breaks") << QStringLiteral("x\r\n\r\ny") << QList<int>{2, 1, 1, 1, 1, 2};
    QTest::newRow("cr ends a longer run") << QStringLiteral("abc\r\ndef") << QList<int>{1, 2, 1, 1, 1, 2};
}

void TstPieceTable::combinedDeletionsKeepCrLf()
{
    QFETCH(QString, start);
    QFETCH(QList<int>, steps);
    PieceTable table;
    table.Reset(start);
    QString model = start;
    PieceTable::Edit run;
    for (qsizetype i = 0; i + 1 < steps.size(); i += 2) {
        model.remove(steps[i], steps[i + 1]);
        PieceTable::Edit edit = table.Replace(steps[i], steps[i + 1], u"");
        if (i == 0)
            run = std::move(edit);
        else
            QVERIFY(table.Combine(run, edit));
        CheckAgainst(table, model);
    }
    // run now stands for the whole series, so each Revert switches between its two ends and never
    // stops at a text in between.
    table.Revert(run);
    CheckAgainst(table, start);
    table.Revert(run);
    CheckAgainst(table, model);
    table.Revert(run);
    CheckAgainst(table, start);
}

void TstPieceTable::randomCombinedDeletions_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 40; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

// Runs of deletions of any length next to each other, as a caller that deletes words or
// halves of line breaks would make them, folded into one edit and undone and redone.
void TstPieceTable::randomCombinedDeletions()
{
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    const QString alphabet = QStringLiteral("ab\r\n\r\n\r\u00e9");
    QString start;
    for (int i = 0, n = 10 + rng.bounded(40); i < n; ++i)
        start += alphabet[rng.bounded(int(alphabet.size()))];
    PieceTable table;
    table.Reset(start, {}, 5);
    QString model = start;
    for (int round = 0; round < 8 && !model.isEmpty(); ++round) {
        const QString before = model;
        // No + 1 here: at lies on a character, so step 0 deletes at least one and run is set
        // before it is reverted.
        qsizetype at = rng.bounded(int(model.size()));
        PieceTable::Edit run;
        for (int step = 0; step < 6 && !model.isEmpty(); ++step) {
            // Forward (Delete) keeps the place; backward (Backspace) ends where the run began.
            const bool backward = step > 0 && rng.bounded(2) == 0 && at > 0;
            qsizetype length = 1 + rng.bounded(3);
            qsizetype from = at;
            if (backward) {
                length = std::min(length, at);
                from = at - length;
            } else {
                length = std::min(length, model.size() - at);
            }
            // Reached when at is the end of the text and nothing lies ahead to delete.
            if (length == 0)
                break;
            model.remove(from, length);
            PieceTable::Edit edit = table.Replace(from, length, u"");
            // Whichever way the deletion went, the gap is now at from, so the next one touches it
            // and the two can be folded.
            at = from;
            if (step == 0)
                run = std::move(edit);
            else
                QVERIFY(table.Combine(run, edit));
            CheckAgainst(table, model);
        }
        table.Revert(run);
        CheckAgainst(table, before);
        table.Revert(run);
        CheckAgainst(table, model);
        // About half of the rounds go on from the restored text and the others from the shortened
        // one, so later runs meet both.
        if (rng.bounded(2)) {
            table.Revert(run);
            model = before;
            CheckAgainst(table, model);
        }
    }
}

QTEST_GUILESS_MAIN(TstPieceTable)
#include "tst_piecetable.moc"
