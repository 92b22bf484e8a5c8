#include "sql/DbPostgresProcedure.h"

#include "sql/DbValues.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QString callText(const QString& name, const QList<DbParameter>& parameters) {
    QStringList marks;
    for (const DbParameter& parameter : parameters)
        if (parameter.isInput())
            marks.append(u'$' % QString::number(marks.size() + 1));
    return u"SELECT * FROM "_s % name % u'(' % marks.join(u", "_s) % u')';
}

int inputCount(const QList<DbParameter>& parameters) {
    return int(std::count_if(parameters.cbegin(), parameters.cend(),
                             [](const DbParameter& parameter) { return parameter.isInput(); }));
}

} // namespace

DbPostgresProcedure::DbPostgresProcedure(DbConnection& connection, const QString& name,
                                         const QList<DbParameter>& parameters)
    : mStatement(connection, callText(name, parameters), inputCount(parameters))
    , mTexts(std::size_t(inputCount(parameters)))
    , mValues(mTexts.size()) {}

void DbPostgresProcedure::Execute(QList<DbParameter>& parameters) {
    std::size_t input = 0;
    for (const DbParameter& parameter : parameters) {
        if (!parameter.isInput())
            continue;
        QByteArray& text = mTexts[input];
        mValues[input++] = DbValues::WritePostgresText(parameter.value, text) ? text.constData() : nullptr;
    }
    const PgResult result = mStatement.Execute(mValues);
    if (!mColumns)
        resolveColumns(result, parameters);
    const bool hasRow = result.rowCount() > 0;
    for (qsizetype index = 0; index < parameters.size(); ++index) {
        DbParameter& parameter = parameters[index];
        if (parameter.isInput())
            continue;
        const int column = (*mColumns)[index];
        parameter.value = column < 0 || !hasRow || result.isNull(0, column)
                              ? QVariant()
                              : DbValues::FromPostgresText(result.bytes(0, column), parameter.type);
    }
}

void DbPostgresProcedure::resolveColumns(const PgResult& result, const QList<DbParameter>& parameters) {
    std::vector<int> columns(parameters.size(), -1);
    for (qsizetype index = 0; index < parameters.size(); ++index) {
        if (parameters[index].isInput())
            continue;
        for (int column = 0; column < result.columnCount(); ++column)
            if (result.columnName(column).compare(parameters[index].name, Qt::CaseInsensitive) == 0) {
                columns[index] = column;
                break;
            }
    }
    mColumns = std::move(columns);
}
