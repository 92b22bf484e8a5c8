/*
 * Runs a procedure whose body is read from a table of the SQLite database. The constructor loads
 * the body, splits it on separator lines and rewrites each part's :name placeholders into ?. It
 * prepares each part once and records which parameter feeds each mark, then maps every output
 * parameter to a column of the last statement that has result columns. Execute binds the converted
 * inputs, steps the statements in order and copies the outputs from that statement's first row.
 * The parameter list given to Execute must keep the order given to the constructor, because marks
 * and outputs are stored as indexes into it.
 */
#include "sql/DbSqliteProcedure.h"

#include "sql/DbConnection.h"
#include "sql/DbError.h"
#include "sql/DbSqliteStatementText.h"
#include "sql/DbValues.h"
#include "util/CodedError.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// MultilineOption makes ^ and $ match at each line, so only a line holding nothing but ";;" (with
// optional spaces, tabs or a trailing CR) separates. Parts empty after trimming are dropped:
// "a\n;;\n\n;;\nb" gives the two statements "a" and "b".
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

struct DbSqliteProcedure::Savepoint {
    explicit Savepoint(DbConnection& connection)
        : begin(connection, u"SAVEPOINT k47105_procedure"_s)
        , release(connection, u"RELEASE k47105_procedure"_s)
        , rollbackTo(connection, u"ROLLBACK TO k47105_procedure"_s) {}

    SqliteStatement begin;
    SqliteStatement release;
    SqliteStatement rollbackTo;
};

// The order matters: resolveOutputs reads the column names of statements already prepared, and the
// savepoint is made only once the statement count is known.
DbSqliteProcedure::DbSqliteProcedure(DbConnection& connection, const QString& name,
                                     const QList<DbParameter>& parameters)
    : mConnection(connection) {
    const QStringList statements = splitBody(loadBody(name));
    if (statements.isEmpty())
        mConnection.Fail(DbError::GenericNumber, u"Stored procedure "_s % name % u" has an empty body"_s);
    for (const QString& statement : statements)
        prepare(name, statement, parameters);
    // SQLite makes a single statement one change by itself.
    if (mStatements.size() > 1)
        mSavepoint = std::make_unique<Savepoint>(connection);
    resolveOutputs(parameters);
}

DbSqliteProcedure::~DbSqliteProcedure() = default;

QString DbSqliteProcedure::loadBody(const QString& name) {
    QSqlQuery query(mConnection.database());
    // A prepare that fails is reported as the procedure not being found, with the database's own
    // text appended.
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
    Statement statement{std::make_unique<SqliteStatement>(mConnection, parsed.sql), {}};
    // Each mark gets the index of the first input whose name matches in any case; a name matching
    // no input, or only an output, gives -1. With parameters (id input, total output), "WHERE id =
    // :ID AND x = :total" gives [0, -1].
    for (const QString& placeholder : parsed.names) {
        const auto found = std::find_if(parameters.begin(), parameters.end(), [&](const DbParameter& p) {
            return p.isInput() && p.name.compare(placeholder, Qt::CaseInsensitive) == 0;
        });
        statement.parameterIndexes.append(found == parameters.end() ? -1 : found - parameters.begin());
    }
    mStatements.push_back(std::move(statement));
}

void DbSqliteProcedure::resolveOutputs(const QList<DbParameter>& parameters) {
    // The search runs backwards so that the last statement with result columns wins; when none has
    // any, mOutputStatement stays at size(), the marker for "no output row".
    mOutputStatement = mStatements.size();
    for (std::size_t index = mStatements.size(); index-- > 0;)
        if (!mStatements[index].statement->ColumnNames().isEmpty()) {
            mOutputStatement = index;
            break;
        }
    mOutputColumns.assign(std::size_t(parameters.size()), -1);
    if (mOutputStatement == mStatements.size())
        return;
    const SqliteStatement& outputs = *mStatements[mOutputStatement].statement;
    for (qsizetype index = 0; index < parameters.size(); ++index)
        if (!parameters[index].isInput())
            mOutputColumns[std::size_t(index)] = outputs.ColumnIndex(parameters[index].name);
}

void DbSqliteProcedure::Execute(QList<DbParameter>& parameters) {
    if (!mSavepoint) {
        runStatements(parameters);
        return;
    }
    mSavepoint->begin.Execute();
    try {
        runStatements(parameters);
    } catch (const CodedError&) {
        // The failure is what the caller hears of; the undo's own outcome does not matter.
        mSavepoint->rollbackTo.TryExecute();
        mSavepoint->release.TryExecute();
        throw;
    }
    mSavepoint->release.Execute();
}

void DbSqliteProcedure::runStatements(QList<DbParameter>& parameters) {
    // Each input converted once, though a body may name it in several places.
    mBound.resize(std::size_t(parameters.size()));
    for (qsizetype index = 0; index < parameters.size(); ++index)
        mBound[std::size_t(index)] = parameters[index].isInput()
                                         ? DbValues::ForBinding(parameters[index].value, DbBackend::Sqlite)
                                         : QVariant();
    for (std::size_t index = 0; index < mStatements.size(); ++index) {
        const Statement& statement = mStatements[index];
        SqliteStatement::Run run(*statement.statement);
        for (qsizetype mark = 0; mark < statement.parameterIndexes.size(); ++mark) {
            const qsizetype parameter = statement.parameterIndexes[mark];
            if (parameter >= 0) // a mark left unbound is null
                run.Bind(int(mark), mBound[std::size_t(parameter)]);
        }
        // Each statement is stepped exactly once, which runs a statement without rows; of a
        // statement with rows only the first is read.
        const bool hasRow = run.Next();
        // The outputs are copied inside the loop because run is a local of this iteration and
        // takeOutputs receives a pointer to it.
        if (index == mOutputStatement)
            takeOutputs(hasRow ? &run : nullptr, parameters);
    }
    // Without a result statement every output is still set to null, so no output keeps a previous
    // call's value.
    if (mOutputStatement == mStatements.size())
        takeOutputs(nullptr, parameters);
}

void DbSqliteProcedure::takeOutputs(const SqliteStatement::Run* row, QList<DbParameter>& parameters) const {
    for (qsizetype index = 0; index < parameters.size(); ++index) {
        DbParameter& parameter = parameters[index];
        if (parameter.isInput())
            continue;
        const int column = mOutputColumns[std::size_t(index)];
        parameter.value = row && column >= 0 ? row->Value(column) : QVariant();
    }
}
