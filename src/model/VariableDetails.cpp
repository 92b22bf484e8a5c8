/*
 * Builds one VariableDetails row per gathered variable, with its facility key, variable id and
 * facility name, then fills each row from the facility's vardesc table. The Tidewell settings are
 * checked once. A facility connection is opened whenever a row's facility key differs from the
 * previous row's, and that connection and a location-path cache are shared by the rows that
 * follow.
 */
#include "model/VariableDetails.h"

#include "core/ProcessObjects.h"
#include "logging/MessageBoxHandler.h"
#include "model/VariableGatherer.h"
#include "model/VariableRecord.h"
#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "tidewell/ConnectionRoutines.h"
#include "tidewell/TidewellConnections.h"
#include "util/VarTypeFunctions.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

const QString DetailsSql = u"select varnum,name,locid,vartype,units,decplaces,description,lims_loc,lims_test,"
                           "lims_ud1,lims_ud2,lims_ud3 from vardesc where varid=?"_s;

// An unreadable or blank value gives "0" and the DecimalsNotFixed value gives "Not Fixed"; for
// example " 2 " gives "2".
QString decimalsText(const QVariant& value) {
    bool numeric = false;
    const int decimals = value.toString().trimmed().toInt(&numeric);
    if (!numeric)
        return u"0"_s;
    return decimals == VariableRecord::DecimalsNotFixed ? u"Not Fixed"_s : QString::number(decimals);
}

// paths: location id -> path, for the facility; many variables share a location.
void readDetails(VariableDetails& row, DbConnection& facility, QHash<QString, QString>& paths) {
    const DbRecordset found = DbRecordset::Open(facility, DetailsSql, {row.varId});
    // A variable with no vardesc row keeps its empty details.
    if (found.EOF_())
        return;
    const auto text = [&found](const QString& column) { return found.Field(column).toString(); };
    const QString vartype = text(u"vartype"_s);
    row.varNum = text(u"varnum"_s);
    row.name = text(u"name"_s);
    row.units = text(u"units"_s);
    row.description = text(u"description"_s);
    row.limsLocation = text(u"lims_loc"_s);
    row.limsTest = text(u"lims_test"_s);
    row.limsUd1 = text(u"lims_ud1"_s);
    row.limsUd2 = text(u"lims_ud2"_s);
    row.limsUd3 = text(u"lims_ud3"_s);
    row.trackEvery = VarTypeFunctions::VarTypeIntervalName(vartype);
    row.type = VarTypeFunctions::VarTypeKindName(vartype);
    row.decPlaces = decimalsText(found.Field(u"decplaces"_s));
    const QString locationId = text(u"locid"_s).trimmed();
    bool numeric = false;
    // Only the numeric flag is used, so a blank or non-numeric location id leaves locationPath
    // empty.
    locationId.toLongLong(&numeric);
    if (!numeric)
        return;
    // GetLocationPath runs once per location id while the same facility connection stays open.
    if (!paths.contains(locationId))
        paths.insert(locationId, GetLocationPath(locationId, facility));
    row.locationPath = paths.value(locationId);
}

} // namespace

QList<VariableDetails> ReadVariableDetails(const VariableGatherer& gatherer) {
    QList<VariableDetails> rows;
    const auto names = gatherer.FacilID2FacilNameHash();
    for (const auto& [facilityKey, varId] : gatherer.AllVariables()) {
        VariableDetails row;
        row.facilityKey = facilityKey;
        row.varId = varId;
        // Without a name table the facility name stays empty.
        row.facilityName = names ? names->item(facilityKey) : QString();
        rows.append(row);
    }
    // With no variables, no settings are checked and no connection is opened.
    if (rows.isEmpty())
        return rows;

    const std::optional<TidewellConnections> connections = TidewellConnections::usableFrom(*gConfig);
    if (!connections) {
        gMsgBox->Show(TidewellConnections::UnusableSettingsText, MessageBoxHandler::vbExclamation);
        // The rows keep only their key, id and name.
        return rows;
    }
    QString openKey;
    std::unique_ptr<DbConnection> facility;
    QHash<QString, QString> paths;
    for (VariableDetails& row : rows) {
        // A failed open leaves facility null, so every row up to the next key change is skipped.
        if (row.facilityKey != openKey) {
            openKey = row.facilityKey;
            paths.clear();
            try {
                facility = connections->openFacility(openKey);
            } catch (const std::exception&) {
                facility.reset();
            }
        }
        if (!facility)
            continue;
        try {
            // An exception from one row leaves that row partly filled, up to the field that
            // failed.
            readDetails(row, *facility, paths);
        } catch (const std::exception&) {
            // A row that cannot be read keeps its empty details; the rest of the facility goes on.
        }
    }
    return rows;
}
