/*
 * Rewrites one statement in a single left-to-right scan. Quoted text and bracketed names are
 * copied untouched, and each comment becomes one space. Each :name becomes ? with its lower-cased
 * name recorded, and non-space text after a semicolon sets severalStatements.
 */
#include "sql/DbSqliteStatementText.h"

namespace {

// A name starts with a letter or underscore, so ":5" or ": x" stays literal text.
bool isNameStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool isNamePart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The index just past the quoted text, comment or bracketed name starting at text[at], or at when none starts
// there.
qsizetype skipLiteral(const QString& text, qsizetype at) {
    const QChar c = text[at];
    const QChar next = at + 1 < text.size() ? text[at + 1] : QChar();
    if (c == u'-' && next == u'-') {
        const qsizetype end = text.indexOf(u'\n', at);
        return end < 0 ? text.size() : end + 1;
    }
    if (c == u'/' && next == u'*') {
        const qsizetype end = text.indexOf(u"*/", at + 2);
        return end < 0 ? text.size() : end + 2;
    }
    if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
        const QChar close = c == u'[' ? u']' : c;
        qsizetype i = at + 1;
        while (i < text.size()) {
            if (text[i] == close) {
                // In '…', "…" and `…` a doubled closing character is an escaped one, so 'it''s' is
                // one literal; a bracketed name ends at its first ].
                if (close != u']' && i + 1 < text.size() && text[i + 1] == close) { // doubled quote
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return text.size();
    }
    return at;
}

} // namespace

DbSqliteStatementText DbSqliteStatementText::Parse(const QString& statement) {
    DbSqliteStatementText result;
    bool ended = false;
    qsizetype i = 0;
    while (i < statement.size()) {
        const qsizetype afterLiteral = skipLiteral(statement, i);
        if (afterLiteral > i) {
            // Comments go: Qt would take a :name inside one for a placeholder.
            const bool comment = statement[i] == u'-' || statement[i] == u'/';
            // A quoted literal after a semicolon counts as a further statement but a comment does
            // not, so "SELECT 1; -- done" passes.
            result.severalStatements |= ended && !comment;
            if (comment)
                result.sql += u' ';
            else
                result.sql += QStringView(statement).mid(i, afterLiteral - i);
            i = afterLiteral;
            continue;
        }
        const QChar c = statement[i];
        if (c == u':' && i + 1 < statement.size() && isNameStart(statement[i + 1])) {
            qsizetype end = i + 1;
            while (end < statement.size() && isNamePart(statement[end]))
                ++end;
            // "a = :Id OR b = :id" gives "a = ? OR b = ?" and the names ["id", "id"], binding the
            // same parameter twice.
            result.names.append(statement.mid(i + 1, end - i - 1).toLower());
            result.sql += u'?';
            result.severalStatements |= ended;
            i = end;
            continue;
        }
        if (c == u';')
            ended = true;
        else if (!c.isSpace())
            result.severalStatements |= ended;
        result.sql += c;
        ++i;
    }
    return result;
}
