#include "sql/DbSqliteProcedure.h"

#include "sql/DbConnection.h"
#include "sql/DbError.h"
#include "sql/DbSqliteStatementText.h"
#include "sql/DbValues.h"
#include "util/CodedError.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

QStringList splitBody(const QString& body) {
    static const QRegularExpression separator(u"^[ \\t]*;;[ \\t]*\\r?$"_s,
                                              QRegularExpression::MultilineOption);
    QStringList statements;
    for (const QString& part : body.split(separator)) {
        const QString statement = part.trimmed();
        if (!statement.isEmpty())
            statements.append(statement);
    }
    return statements;
}

} // namespace

DbSqliteProcedure::DbSqliteProcedure(DbConnection& connection, const QString& name,
                                     const QList<DbParameter>& parameters)
    : mConnection(connection) {
    const QStringList statements = splitBody(loadBody(name));
    if (statements.isEmpty())
        mConnection.Fail(DbError::GenericNumber, u"Stored procedure "_s % name % u" has an empty body"_s);
    for (const QString& statement : statements)
        prepare(name, statement, parameters);
}

QString DbSqliteProcedure::loadBody(const QString& name) {
    QSqlQuery query(mConnection.database());
    if (!query.prepare(u"SELECT body FROM zum_procedures WHERE name = ? COLLATE NOCASE"_s))
        mConnection.Fail(DbError::GenericNumber, u"Stored procedure not found: "_s % name % u" ("_s %
                                                     query.lastError().databaseText() % u")"_s);
    query.addBindValue(name);
    if (!query.exec())
        mConnection.Fail(query.lastError());
    if (!query.next())
        mConnection.Fail(DbError::GenericNumber, u"Stored procedure not found: "_s % name);
    return query.value(0).toString();
}

void DbSqliteProcedure::prepare(const QString& name, const QString& text,
                                const QList<DbParameter>& parameters) {
    const DbSqliteStatementText parsed = DbSqliteStatementText::Parse(text);
    if (parsed.severalStatements)
        mConnection.Fail(DbError::GenericNumber,
                         u"Stored procedure "_s % name %
                             u" holds several statements without a ;; line between them: "_s % text);
    Statement statement{QSqlQuery(mConnection.database()), {}};
    for (const QString& placeholder : parsed.names) {
        const auto found = std::find_if(parameters.begin(), parameters.end(), [&](const DbParameter& p) {
            return p.isInput() && p.name.compare(placeholder, Qt::CaseInsensitive) == 0;
        });
        statement.parameterIndexes.append(found == parameters.end() ? -1 : found - parameters.begin());
    }
    statement.query.setForwardOnly(true);
    if (!statement.query.prepare(parsed.sql))
        mConnection.Fail(statement.query.lastError());
    mStatements.push_back(std::move(statement));
}

void DbSqliteProcedure::Execute(QList<DbParameter>& parameters) {
    mConnection.Run(u"SAVEPOINT k47105_procedure"_s);
    QSqlRecord outputRow;
    try {
        runStatements(parameters, outputRow);
    } catch (const CodedError&) {
        for (const QString& undo : {u"ROLLBACK TO k47105_procedure"_s, u"RELEASE k47105_procedure"_s})
            QSqlQuery(mConnection.database()).exec(undo);
        throw;
    }
    mConnection.Run(u"RELEASE k47105_procedure"_s);
    TakeOutputs(outputRow, parameters);
}

void DbSqliteProcedure::runStatements(const QList<DbParameter>& parameters, QSqlRecord& outputRow) {
    for (Statement& statement : mStatements) {
        QSqlQuery& query = statement.query;
        for (qsizetype i = 0; i < statement.parameterIndexes.size(); ++i) {
            const qsizetype index = statement.parameterIndexes[i];
            query.bindValue(int(i), index < 0
                                        ? QVariant()
                                        : DbValues::ForBinding(parameters[index].value, DbBackend::Sqlite));
        }
        if (!query.exec())
            Fail(mConnection, query);
        if (query.isSelect())
            outputRow = query.next() ? query.record() : QSqlRecord();
        if (query.lastError().isValid())
            Fail(mConnection, query);
        query.finish();
    }
}
