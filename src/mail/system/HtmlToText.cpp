#include "mail/system/HtmlToText.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace quillet::mailmime {

namespace {

const QHash<QString, QString>& entities()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("amp"), QStringLiteral("&")},     {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},      {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},    {QStringLiteral("nbsp"), QString(QChar(0xA0))},
        {QStringLiteral("copy"), QString(QChar(0xA9))},   {QStringLiteral("reg"), QString(QChar(0xAE))},
        {QStringLiteral("euro"), QString(QChar(0x20AC))},
    };
    return table;
}

// Elements that begin a line of their own.
bool isBlock(const QString& name)
{
    static const QStringList blocks = {
        QStringLiteral("p"),   QStringLiteral("div"), QStringLiteral("br"),         QStringLiteral("tr"),
        QStringLiteral("li"),  QStringLiteral("h1"),  QStringLiteral("h2"),         QStringLiteral("h3"),
        QStringLiteral("h4"),  QStringLiteral("h5"),  QStringLiteral("h6"),         QStringLiteral("table"),
        QStringLiteral("ul"),  QStringLiteral("ol"),  QStringLiteral("blockquote"), QStringLiteral("hr"),
        QStringLiteral("pre"),
    };
    return blocks.contains(name);
}

// Elements whose contents are not text to read.
bool isHidden(const QString& name)
{
    return name == QLatin1String("script") || name == QLatin1String("style") || name == QLatin1String("head") ||
           name == QLatin1String("title");
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The character a numeric reference names ("#65", "#x41"), or empty when it names none.
QString numericReference(const QString& ent)
{
    bool ok = false;
    uint code = 0;
    if (ent.startsWith(QLatin1String("#x")) || ent.startsWith(QLatin1String("#X")))
        code = ent.mid(2).toUInt(&ok, 16);
    else if (ent.startsWith(QLatin1Char('#')))
        code = ent.mid(1).toUInt(&ok, 10);
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return QString();
    const char32_t cp = code;
    return QString::fromUcs4(&cp, 1);
}

// One pass over the HTML: text goes out with blanks collapsed (kept inside <pre>), block
// elements start a new line, cells are set apart by a blank, and hidden elements, comments
// and the tags themselves are dropped.
class Converter {
public:
    explicit Converter(const QString& html)
        : m_html(html)
        , m_n(int(html.size()))
    {
        m_out.reserve(html.size());
    }

    QString Run()
    {
        while (m_i < m_n) {
            if (m_html.at(m_i) == QLatin1Char('<')) {
                if (!markup())
                    break; // a tag that never closes: the rest is not text
            } else {
                put(textAt());
            }
        }
        return m_out.trimmed();
    }

private:
    // The comment or tag at m_i; false when it has no end.
    bool markup()
    {
        if (m_html.mid(m_i, 4) == QLatin1String("<!--")) {
            const int end = m_html.indexOf(QLatin1String("-->"), m_i + 4);
            m_i = end < 0 ? m_n : end + 3;
            return true;
        }
        const int end = m_html.indexOf(QLatin1Char('>'), m_i + 1);
        if (end < 0)
            return false;
        QString tag = m_html.mid(m_i + 1, end - m_i - 1).trimmed();
        const bool closing = tag.startsWith(QLatin1Char('/'));
        if (closing)
            tag.remove(0, 1);
        const QString name = tag.section(QRegularExpression(QStringLiteral("[\\s/]")), 0, 0).toLower();
        m_i = end + 1;
        if (!closing && isHidden(name))
            skipElement(name);
        else
            element(name, closing);
        return true;
    }

    // Skips past the end tag of a hidden element (to the end when there is none).
    void skipElement(const QString& name)
    {
        const int close = m_html.indexOf(QStringLiteral("</") + name, m_i, Qt::CaseInsensitive);
        const int after = close < 0 ? -1 : m_html.indexOf(QLatin1Char('>'), close);
        m_i = after < 0 ? m_n : after + 1;
    }

    void element(const QString& name, bool closing)
    {
        if (name == QLatin1String("pre"))
            m_inPre = !closing;
        if (isBlock(name)) {
            if (!m_out.isEmpty() && !m_out.endsWith(QLatin1Char('\n')))
                m_out += QLatin1Char('\n');
            m_pendingSpace = false;
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            m_pendingSpace = true;
        }
    }

    // The text at m_i: a character reference decoded, else the character itself.
    QString textAt()
    {
        if (m_html.at(m_i) == QLatin1Char('&')) {
            const int semi = m_html.indexOf(QLatin1Char(';'), m_i + 1);
            if (semi > m_i && semi - m_i <= 10) {
                const QString text = reference(m_html.mid(m_i + 1, semi - m_i - 1));
                if (!text.isEmpty()) {
                    m_i = semi + 1;
                    return text;
                }
            }
        }
        return QString(m_html.at(m_i++));
    }

    static QString reference(const QString& ent)
    {
        const QString numeric = numericReference(ent);
        if (!numeric.isEmpty())
            return numeric;
        return entities().value(ent.toLower());
    }

    void put(const QString& text)
    {
        for (const QChar t : text) {
            if (!m_inPre && isBlank(t)) {
                m_pendingSpace = true;
                continue;
            }
            if (m_pendingSpace && !m_out.isEmpty() && !m_out.endsWith(QLatin1Char('\n')))
                m_out += QLatin1Char(' ');
            m_pendingSpace = false;
            m_out += t;
        }
    }

    const QString& m_html;
    const int m_n;
    int m_i = 0;
    QString m_out;
    bool m_pendingSpace = false;
    bool m_inPre = false;
};

} // namespace

QString HtmlToPlainText(const QString& html)
{
    return Converter(html).Run();
}

} // namespace quillet::mailmime
