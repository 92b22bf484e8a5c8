#pragma once

#include "sql/DbParameter.h"

#include <QString>
#include <initializer_list>
#include <memory>

class DbCommand;
class DbConnection;

// Building blocks of the data interfaces: their stored-procedure commands, declared as tables.
namespace DataProcedure {

struct Parameter {
    QString name;
    DbParamType type = DbParamType::Int32;
    DbParamDirection direction = DbParamDirection::Input;
    int size = 0;
};

// A command for the procedure on the connection with the parameters appended in call order.
std::unique_ptr<DbCommand> Prepare(DbConnection& connection, const QString& procedure,
                                   std::initializer_list<Parameter> parameters);

// The command of an interface; throws CodedError when the interface was never connected.
DbCommand& Require(const std::unique_ptr<DbCommand>& command, const char* interfaceName);

} // namespace DataProcedure
