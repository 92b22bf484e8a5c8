#include "sql/PgRows.h"

#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "sql/DbValues.h"
#include "sql/PgStatement.h"
#include "util/CodedError.h"

#include <QDateTime>
#include <QSqlDriver>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Whether QtSql's driver would write the value into its EXECUTE text as it is sent here: a
// number as its digits, a text quoted (the server reads both as text would read), a date-time as
// its wall-clock text, null as NULL. A text with a NUL in it ends there in a C string.
bool sentAsQtSqlSendsIt(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return true;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QString>())
        return !value.toString().contains(QChar(0));
    return type == QMetaType::fromType<int>() || type == QMetaType::fromType<qlonglong>() ||
           type == QMetaType::fromType<OleDate>() || type == QMetaType::fromType<QDateTime>() ||
           type == QMetaType::fromType<QDate>();
}

// The value's text into `text`; false for null, which a null text is too.
bool writeText(const QVariant& value, QByteArray& text) {
    const QVariant bound = DbValues::ForBinding(value, DbBackend::Postgres);
    if (bound.metaType() == QMetaType::fromType<QString>() && bound.toString().isNull())
        return false;
    return DbValues::WritePostgresText(bound, text);
}

} // namespace

PgRows::PgRows(DbConnection& connection, const QString& sql)
    : mConnection(connection)
    , mSql(sql) {}

PgRows::~PgRows() = default;

bool PgRows::Binds(const QVariantList& values) {
    return std::ranges::all_of(values, sentAsQtSqlSendsIt);
}

std::optional<DbRecordset> PgRows::Read(DbConnection& connection, const QString& sql,
                                        const QVariantList& values) {
    if (values.isEmpty())
        return PgRows(connection, sql).read(PgStatement::ExecuteOnce(connection, sql));
    return connection.KeptPgRows(sql).Run(values);
}

QString PgRows::NumberedPlaceholders(const QString& sql) {
    QString numbered;
    numbered.reserve(sql.size() + 16);
    QChar closingQuote; // null outside quotes
    int count = 0;
    for (const QChar character : sql) {
        if (!closingQuote.isNull()) {
            if (character == closingQuote)
                closingQuote = QChar();
        } else if (character == u'?') {
            numbered += u'$' + QString::number(++count);
            continue;
        } else if (character == u'\'' || character == u'"' || character == u'`') {
            closingQuote = character;
        }
        numbered += character;
    }
    return numbered;
}

std::optional<DbRecordset> PgRows::Run(const QVariantList& values) {
    if (!mStatement) {
        mStatement = std::make_unique<PgStatement>(mConnection, NumberedPlaceholders(mSql));
        // A statement prepared again after a failure may have columns of other types.
        mNames.clear();
        mColumns.clear();
    }
    if (values.size() != mStatement->ParameterCount())
        return std::nullopt;
    mTexts.resize(std::size_t(values.size()));
    mValues.resize(mTexts.size());
    for (std::size_t index = 0; index < mTexts.size(); ++index)
        mValues[index] =
            writeText(values[qsizetype(index)], mTexts[index]) ? mTexts[index].constData() : nullptr;
    try {
        return read(mStatement->Execute(mValues));
    } catch (const CodedError&) {
        mStatement.reset();
        throw;
    }
}

DbRecordset PgRows::read(const PgResult& result) {
    if (mColumns.empty()) { // described on the first result
        const QSql::NumericalPrecisionPolicy policy =
            mConnection.database().driver()->numericalPrecisionPolicy();
        for (int column = 0; column < result.columnCount(); ++column) {
            mNames << result.columnName(column);
            mColumns.emplace_back(result.columnType(column), policy);
        }
    }
    const int columns = int(mColumns.size());
    QList<QVariantList> rows;
    rows.reserve(result.rowCount());
    for (int row = 0; row < result.rowCount(); ++row) {
        QVariantList values;
        values.reserve(columns);
        for (int column = 0; column < columns; ++column) {
            const PgResultColumn& reader = mColumns[std::size_t(column)];
            values.append(result.isNull(row, column) ? reader.Null()
                                                     : reader.Value(result.bytes(row, column).data()));
        }
        rows.append(std::move(values));
    }
    return DbRecordset(mNames, std::move(rows));
}
