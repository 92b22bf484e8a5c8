/*
 * Prepare creates one DbCommand per stored procedure and appends the declared parameters in list
 * order. Require turns a command that was never prepared into a CodedError with
 * DbError::ObjectClosed, so each data interface fails the same way when used before it is
 * connected.
 */
#include "tidewell/DataProcedure.h"

#include "sql/DbCommand.h"
#include "sql/DbError.h"
#include "util/CodedError.h"

using namespace Qt::StringLiterals;

namespace DataProcedure {

std::unique_ptr<DbCommand> Prepare(DbConnection& connection, const QString& procedure,
                                   std::initializer_list<Parameter> parameters) {
    auto command = std::make_unique<DbCommand>(connection, procedure);
    for (const Parameter& p : parameters)
        command->AppendParameter(p.name, p.type, p.direction, p.size);
    return command;
}

DbCommand& Require(const std::unique_ptr<DbCommand>& command, const char* interfaceName) {
    if (!command)
        throw CodedError(DbError::ObjectClosed,
                         QLatin1StringView(interfaceName) % u" is not connected to a facility database"_s);
    return *command;
}

} // namespace DataProcedure
