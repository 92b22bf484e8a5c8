/*
 * Parses the OLE DB-style string in two stages: tokenize walks the raw text into key/value tokens
 * that remember where each value sat, and the constructor folds those tokens into ordered pairs.
 * Lookups go through indexOf, so every accessor matches keys trimmed and in any case. Masked
 * reuses the same tokenizer on the raw text, so it finds the same value spans that the parser
 * reads.
 */
#include "sql/DbConnectionString.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct Token {
    QString key;
    QString value;
    // The value as written, between the equals sign and the semicolon.
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0;
};

// Returns the index of the next ';' at or after from, or the text size when none follows, so the
// caller's pos = end + 1 steps past the end.
qsizetype segmentEnd(const QString& text, qsizetype from) {
    const qsizetype end = text.indexOf(u';', from);
    return end < 0 ? text.size() : end;
}

// Reads a value enclosed by open/close starting at text[at] == open; a doubled close stands for itself.
QString enclosedValue(const QString& text, qsizetype at, QChar close, qsizetype* after) {
    QString value;
    qsizetype i = at + 1;
    while (i < text.size()) {
        // A doubled closing character is taken as a literal: with close '\'' the text 'it''s'
        // yields it's. An unclosed value runs to the end of the text.
        if (text[i] == close) {
            if (i + 1 < text.size() && text[i + 1] == close) {
                value += close;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        value += text[i++];
    }
    *after = i;
    return value;
}

QList<Token> tokenize(const QString& text) {
    QList<Token> tokens;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype i = pos;
        while (i < text.size() && text[i] != u'=' && text[i] != u';')
            ++i;
        // A segment without '=' (for example "foo;" or trailing text) is skipped whole; a ';' seen
        // before any '=' also ends it.
        if (i == text.size() || text[i] == u';') { // no key=value here
            pos = i + 1;
            continue;
        }
        Token token;
        token.key = text.mid(pos, i - pos).trimmed();
        token.valueBegin = i + 1;
        qsizetype j = token.valueBegin;
        // Leading blanks after '=' are skipped only to find an opening quote or brace; an unquoted
        // value is trimmed instead.
        while (j < text.size() && text[j].isSpace() && text[j] != u';')
            ++j;
        qsizetype end;
        if (j < text.size() && (text[j] == u'"' || text[j] == u'\'' || text[j] == u'{')) {
            const QChar close = text[j] == u'{' ? u'}' : text[j];
            qsizetype after = 0;
            token.value = enclosedValue(text, j, close, &after);
            // Anything between the closing quote and the next ';' is dropped: in Password="a;b"
            // x;User ID=u the value is a;b and the next key is User ID.
            end = segmentEnd(text, after);
        } else {
            // An unquoted value runs to the next ';', so '=' may appear inside it: "a=b=c" gives
            // key a and value b=c.
            end = segmentEnd(text, token.valueBegin);
            token.value = text.mid(token.valueBegin, end - token.valueBegin).trimmed();
        }
        token.valueEnd = end;
        pos = end + 1;
        // A segment such as "=x" has an empty key and is dropped, but pos has already moved past
        // it.
        if (!token.key.isEmpty())
            tokens.append(token);
    }
    return tokens;
}

} // namespace

DbConnectionString::DbConnectionString(const QString& text) {
    // A repeated key overwrites the value in place, so "A=1;B=2;a=3" gives pairs A=3 and B=2, with
    // A still first.
    for (const Token& token : tokenize(text)) {
        const qsizetype at = indexOf(token.key);
        if (at < 0)
            mPairs.append({token.key, token.value});
        else
            mPairs[at].second = token.value;
    }
}

QString DbConnectionString::Provider() const {
    return value(u"Provider"_s);
}
QString DbConnectionString::DataSource() const {
    return value(u"Data Source"_s);
}
QString DbConnectionString::InitialCatalog() const {
    return value(u"Initial Catalog"_s);
}
QString DbConnectionString::UserId() const {
    return value(u"User ID"_s);
}
QString DbConnectionString::Password() const {
    return value(u"Password"_s);
}

QString DbConnectionString::value(const QString& key) const {
    const qsizetype at = indexOf(key);
    return at < 0 ? QString() : mPairs[at].second;
}

bool DbConnectionString::contains(const QString& key) const {
    return indexOf(key) >= 0;
}

QList<QPair<QString, QString>> DbConnectionString::otherPairs() const {
    static constexpr QLatin1StringView named[] = {"Provider"_L1, "Data Source"_L1, "Initial Catalog"_L1,
                                                  "User ID"_L1, "Password"_L1};
    QList<QPair<QString, QString>> others;
    for (const auto& pair : mPairs) {
        const bool isNamed = std::any_of(std::begin(named), std::end(named), [&](QLatin1StringView key) {
            return pair.first.compare(key, Qt::CaseInsensitive) == 0;
        });
        if (!isNamed)
            others.append(pair);
    }
    return others;
}

QString DbConnectionString::QuotedValue(const QString& value) {
    // Only double quotes are written, with inner ones doubled. For example, " a" becomes "" a"",
    // and x;y becomes "x;y", which tokenize reads back unchanged.
    const bool plain = !value.contains(u';') && value == value.trimmed() && !value.startsWith(u'"') &&
                       !value.startsWith(u'\'') && !value.startsWith(u'{');
    if (plain)
        return value;
    QString quoted = value;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

bool DbConnectionString::HoldsSecretName(QStringView name) {
    // Password, PWD, Jet OLEDB:Database Password, PASSWD, MY_PASSWORD_FILE ...
    static constexpr QLatin1StringView secretParts[] = {"PASSWORD"_L1, "PWD"_L1, "PASSWD"_L1};
    // Matches substrings, so MY_PASSWORD_FILE and Jet OLEDB:Database Password count as secret as
    // well as PWD.
    return std::any_of(std::begin(secretParts), std::end(secretParts),
                       [name](QLatin1StringView part) { return name.contains(part, Qt::CaseInsensitive); });
}

QString DbConnectionString::Masked(const QString& text) {
    QString masked;
    qsizetype copied = 0;
    for (const Token& token : tokenize(text)) {
        if (!HoldsSecretName(token.key))
            continue;
        // Keeps the text up to and including '=' and replaces the whole written value, quotes and
        // surrounding blanks included. For example, "User ID=u;Password= "p;q";x=1" becomes "User
        // ID=u;Password=###;x=1".
        masked += QStringView(text).mid(copied, token.valueBegin - copied) + u"###"_s;
        copied = token.valueEnd;
    }
    masked += QStringView(text).mid(copied);
    return masked;
}

qsizetype DbConnectionString::indexOf(const QString& key) const {
    const QString wanted = key.trimmed();
    for (qsizetype i = 0; i < mPairs.size(); ++i)
        if (mPairs[i].first.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
