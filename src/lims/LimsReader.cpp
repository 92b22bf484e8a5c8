/*
 * Reads laboratory results for one approval-date window from a LIMS database into an in-memory
 * list of LimsMatch records, which callers walk with a cursor. ReadLIMSdata opens the connection
 * on first use from the K47105 settings and builds the query through LimsQuery. When mKeepRecords
 * is set and the query text is the same, it reuses the records already loaded; otherwise it clears
 * them and loads again. Each row becomes a record with its location, test, units, flagged result
 * and a comment made from the qualifier, test comment and sample note. Rows whose collection date
 * cannot be read are dropped and noted once each. When an additional-info map is loaded, each
 * record also carries the mapped source field values.
 */
#include "lims/LimsReader.h"

#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "core/ProductInfo.h"
#include "lims/LimsQuery.h"
#include "logging/LogWriter.h"
#include "model/AdditionalInfoMap.h"
#include "sql/DbConnection.h"
#include "sql/DbConnectionString.h"
#include "sql/DbError.h"
#include "sql/DbRecordset.h"
#include "sql/DbValues.h"
#include "util/CodedError.h"
#include "util/NumberText.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

void writeLog(const QString& text, qint16 level) {
    if (gLogger)
        gLogger->WriteLog(text, level);
}

QString setting(const QString& key) {
    return gConfig->item(u"K47105\\"_s + key);
}

QString failureText(const std::exception& failure) {
    // A CodedError supplies its own number and text; any other exception is reported under
    // DbError::GenericNumber with its what() text.
    if (const auto* error = dynamic_cast<const CodedError*>(&failure))
        return QString::number(error->number()) + u" - "_s + error->text();
    return QString::number(DbError::GenericNumber) + u" - "_s + QString::fromUtf8(failure.what());
}

// A column value as text: null as empty, dates in the general form, numbers as the system writes them.
QString fieldText(const QVariant& value) {
    if (DbValues::IsNull(value))
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return DbValues::ToDate(value, QString())->generalDate();
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberText::ToText(value.toDouble());
    default:
        return value.toString();
    }
}

// Dates and booleans are never numeric here, although QVariant could convert them to a number;
// text counts as numeric only when NumberText accepts it.
bool isNumeric(const QVariant& value) {
    if (DbValues::IsNull(value))
        return false;
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return NumberText::IsNumeric(value.toString());
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::Bool:
        return false;
    default:
        return value.canConvert<double>();
    }
}

// A date column as text in the general form; a text that is no date stays as it is.
QString dateText(const QVariant& value) {
    try {
        const std::optional<OleDate> date = DbValues::ToDate(value, QString());
        // An empty optional gives an empty text, while a value that ToDate rejects with a
        // CodedError falls back to its plain text.
        return date ? date->generalDate() : QString();
    } catch (const CodedError&) {
        return fieldText(value);
    }
}

std::optional<OleDate> collectDate(const DbRecordset& rows) {
    try {
        return rows.DateField(u"ColDate"_s);
    } catch (const CodedError&) {
        return std::nullopt; // not a date: the row is dropped
    }
}

void appendComment(QString& comment, const QString& label, const QVariant& value) {
    const QString text = fieldText(value);
    if (text.isEmpty())
        return;
    // Parts are joined with "; ", for example "Qualifier: J; Sample Note: field blank"; an empty
    // value adds nothing.
    if (!comment.isEmpty())
        comment += u"; "_s;
    comment += label + text;
}

QString buildConnectionString(bool maskPassword) {
    qint16 type = 0;
    try {
        // An unreadable DBMS type gives an empty connection string instead of an error.
        type = static_cast<qint16>(gConfig->Integer(u"K47105\\DB_CONN_DBMS_TYPE"_s));
    } catch (const CodedError&) {
        return {};
    }
    const QString provider = DbConnectionString::QuotedValue(setting(u"DB_CONN_OLE_DB_PROVIDER"_s));
    const QString source = DbConnectionString::QuotedValue(setting(u"DB_CONN_SOURCE"_s));
    const QString name = DbConnectionString::QuotedValue(setting(u"DB_CONN_NAME"_s));
    const QString user = DbConnectionString::QuotedValue(setting(u"DB_CONN_USERNAME"_s));
    // When masking, "###" replaces the password; the customization text is always appended raw, so
    // it is masked separately when logged.
    const QString password =
        maskPassword ? u"###"_s : DbConnectionString::QuotedValue(setting(u"DB_CONN_PASSWORD"_s));
    const QString customization = setting(u"DB_CONN_CUSTOMIZATION"_s);
    // SQL Server and SQLite share one layout that includes Initial Catalog. Oracle has no catalog.
    // Access uses DB_CONN_NAME as its Jet system database and has neither OLE DB Services nor an
    // application name.
    switch (type) {
    case LimsQuery::Oracle:
        return u"Provider="_s + provider + u";Persist Security Info=False;Data Source="_s + source +
               u";User ID="_s + user + u";Password="_s + password +
               u";OLE DB Services =-2;Application Name="_s + ProductInfo::ProductName + u';' + customization;
    case LimsQuery::SqlServer:
    case LimsQuery::Sqlite:
        return u"Provider="_s + provider + u";Persist Security Info=False;Data Source="_s + source +
               u";Initial Catalog="_s + name + u";User ID="_s + user + u";Password="_s + password +
               u";OLE DB Services =-2;Application Name="_s + ProductInfo::ProductName + u';' + customization;
    case LimsQuery::Access:
        return u"Provider="_s + provider + u";Data Source="_s + source + u";Jet OLEDB:System Database="_s +
               name + u";User Id="_s + user + u";Password="_s + password + u';' + customization;
    default:
        return {};
    }
}

constexpr qint16 RowTraceLevel = 9;

const QString TestCommentId = u"TESTCOMMENT"_s;
const QString ApprovedDateId = u"APPROVEDDATE"_s;

// The query column that holds a source field id of the additional-info map; empty for ids
// this source does not fill.
QString sourceFieldColumn(const QString& id, bool readTestComment) {
    // TESTCOMMENT maps to a column only when the query selected it; ids not listed here give an
    // empty column, which sourceFields skips.
    if (id == TestCommentId)
        return readTestComment ? u"TESTCOMMENT"_s : QString();
    if (id == "SAMPLENOTE"_L1)
        return u"SAMPLENOTE"_s;
    if (id == "DATAQUALIFIER"_L1)
        return u"DataQualifier"_s;
    if (id == "LABNUMBER"_L1)
        return u"LabNumber"_s;
    if (id == ApprovedDateId)
        return u"ApprovedDate"_s;
    return {};
}

} // namespace

LimsReader::LimsReader(AdditionalInfoMap* aInfoNavigator)
    : mNavigator(aInfoNavigator) {}

LimsReader::~LimsReader() {
    DestroyConnection();
}

void LimsReader::PrepareForNextFacility(const QString& /*strFacil*/) {
    // Only the hold flag is reset; the loaded records and the connection are kept for the next
    // facility.
    mHoldLastRundate = false;
}

const LimsMatch* LimsReader::Get_LimsRec() const {
    if (EOF_LimsRec())
        return nullptr;
    // The pointer refers into mRecords, so a later clearRecords or reload leaves it dangling.
    return &mRecords[static_cast<std::size_t>(mCursor)];
}

void LimsReader::DestroyConnection() {
    // Clearing the stored query text makes the next ReadLIMSdata load again, even when
    // mKeepRecords is set and the window is unchanged.
    mRecordsQuery.clear(); // a new connection reads again
    if (!mConnection)
        return;
    try {
        mConnection->Close();
    } catch (...) {
        // a connection that is already broken closes with an error; it goes all the same
    }
    mConnection.reset();
}

QString LimsReader::LogLimsQuery() const {
    return u"[SourceTag:] \t[SourceStat:] \t"_s;
}

QString LimsReader::GenerateSourceConnString(bool MaskPassword) const {
    // The masked string is built and logged on every call; the unmasked one is built only when the
    // caller asks for it.
    const QString masked = buildConnectionString(true);
    // The password never reaches the log, nor does one hidden in the customization text.
    writeLog(u" Source Connection: "_s + DbConnectionString::Masked(masked), 5);
    return MaskPassword ? masked : buildConnectionString(false);
}

bool LimsReader::openConnection() {
    auto connection = std::make_unique<DbConnection>();
    connection->setCursorLocationClient();
    // The LIMS is only read: its file must not change (nor its journal mode).
    connection->setReadOnly(true);
    // A bad setting is no connection failure: it stops the import instead of being retried.
    mSourceType = static_cast<qint16>(gConfig->Integer(u"K47105\\DB_CONN_DBMS_TYPE"_s));
    const qint16 commandTimeout = static_cast<qint16>(gConfig->Integer(u"K47105\\DB_CONN_COMMAND_TIMEOUT"_s));
    const qint16 connectionTimeout = static_cast<qint16>(gConfig->Integer(u"K47105\\DB_CONN_TIMEOUT"_s));
    try {
        connection->setConnectionString(GenerateSourceConnString(false));
        connection->setCommandTimeout(commandTimeout);
        connection->setConnectionTimeout(connectionTimeout);
        connection->Open();
    } catch (const std::exception& failure) {
        // When the connection reports errors, the first one's number and description are used in
        // place of the exception text.
        const QString error = connection->Errors().isEmpty()
                                  ? failureText(failure)
                                  : QString::number(connection->Errors().first().number) + u" - "_s +
                                        connection->Errors().first().description;
        ReportActivity(u"Unable to Open Connection to database. Error : "_s + error, 1);
        // The failure text is kept for TestConnection and for callers of ReadLIMSdata.
        mLastFailure = error;
        return false;
    }
    // The connection is kept only once it has opened; after a failure mConnection stays null, so
    // the next read tries again.
    mConnection = std::move(connection);
    return true;
}

std::optional<QString> LimsReader::TestConnection() {
    // Closing first makes the test open a fresh connection with the current settings. Closing
    // again afterwards also clears the stored query, so the next read loads again.
    DestroyConnection();
    if (!openConnection())
        return mLastFailure;
    DestroyConnection();
    return std::nullopt;
}

void LimsReader::ReadLIMSdata(bool& executionErrorOccured) {
    // Starting from true makes every early return report an error; it is cleared only once the
    // records are in place.
    executionErrorOccured = true;
    mCursor = 0;
    mReusedRecords = false;
    mLastFailure.clear();
    if (!mConnection && !openConnection()) {
        clearRecords(); // a failed read leaves no records of an earlier window behind
        return;
    }
    try {
        // Lets pending events be handled before the query, which may take a long time.
        QCoreApplication::processEvents();
        mCommentWriterEnabled = gConfig->Boolean(u"TARGET\\COMMENTWRITER\\ENABLED"_s);
        const LimsQuery::Settings settings = querySettings();
        const QString sql = LimsQuery::Build(settings, mStartDate, mEndDate);
        // Reuse keeps mRecords and mCount, but mCursor was reset above, so the same records are
        // walked again from the start.
        if (mKeepRecords && sql == mRecordsQuery) {
            // Facilities of one run usually share the window: one read serves them all.
            mReusedRecords = true;
            writeLog(u"CustomSource.LoadResultRecords() Records of the same query used again: "_s +
                         QString::number(mCount),
                     5);
        } else {
            clearRecords();
            loadResultRecords(sql, settings.readTestComment);
            // The query text is stored only after a complete load; a throw leaves it cleared by
            // clearRecords in the catch.
            mRecordsQuery = sql;
        }
        executionErrorOccured = false;
    } catch (const std::exception& failure) {
        clearRecords();
        mLastFailure = failureText(failure);
        ReportActivity(u"Unable to read records from source. Error : "_s + mLastFailure, 1);
    }
}

void LimsReader::clearRecords() {
    mCursor = 0;
    mCount = 0;
    mRecords.clear();
    mRecordsQuery.clear();
}

LimsQuery::Settings LimsReader::querySettings() const {
    LimsQuery::Settings query;
    query.locationColumn = setting(u"LIMS_LOC"_s);
    query.testColumn = setting(u"LIMS_TEST"_s);
    query.readTestComment = setting(u"READTESTCOMMENT"_s) == u"TRUE"_s;
    query.tableOwner = setting(u"TABLEOWNER"_s);
    // The quoting follows the configured type now, but the date literals follow mSourceType as
    // read when the connection opened, so the two can differ until the connection is reopened.
    query.dialectType = static_cast<qint16>(gConfig->Integer(u"K47105\\DB_CONN_DBMS_TYPE"_s));
    query.literalType = mSourceType;
    return query;
}

void LimsReader::loadResultRecords(const QString& sql, bool readTestComment) {
    writeLog(u"CustomSource.LoadResultRecords() Query : "_s + sql, 5);
    DbRecordset rows = DbRecordset::Open(*mConnection, sql);
    mRecords.reserve(static_cast<std::size_t>(rows.RecordCount()));
    for (rows.MoveFirst(); !rows.EOF_(); rows.MoveNext()) {
        const std::optional<OleDate> collected = collectDate(rows);
        if (!collected) {
            // A dropped row is not added to mRecords and not counted in mCount.
            noteRowWithoutCollectionDate(rows);
            continue;
        }
        mRecords.push_back(recordFromRow(rows, *collected, readTestComment));
        ++mCount;
    }
    rows.Close();
}

void LimsReader::noteRowWithoutCollectionDate(const DbRecordset& rows) {
    // Facilities with the same window read the same rows: each row counts once.
    QStringList identity;
    // The five values are joined with U+001F, so neighbouring values such as "A1","2" and "A","12"
    // give different keys.
    for (const QString& column : {u"LabNumber"_s, u"LOCCode"_s, u"ACode"_s, u"ApprovedDate"_s, u"Result"_s})
        identity << fieldText(rows.Field(column));
    const QString key = identity.join(u'\x1f');
    if (mRowsWithoutCollectionDate.contains(key))
        return;
    mRowsWithoutCollectionDate.insert(key);
    // The first value is the LabNumber. At most SampleIdsKept distinct non-empty sample ids are
    // kept, while every distinct row is still recorded in mRowsWithoutCollectionDate.
    const QString sampleId = identity.first().trimmed();
    if (!sampleId.isEmpty() && mSampleIdsWithoutCollectionDate.size() < SampleIdsKept &&
        !mSampleIdsWithoutCollectionDate.contains(sampleId))
        mSampleIdsWithoutCollectionDate << sampleId;
}

LimsMatch LimsReader::recordFromRow(const DbRecordset& rows, const OleDate& collected, bool readTestComment) {
    const QVariant result = rows.Field(u"Result"_s);
    const QString resultText = fieldText(result).trimmed();
    const QVariant qualifier = rows.Field(u"DataQualifier"_s);

    QString comment;
    appendComment(comment, u"Qualifier: "_s, qualifier);
    if (readTestComment)
        appendComment(comment, u"Test Comment: "_s, rows.Field(u"TESTCOMMENT"_s));
    appendComment(comment, u"Sample Note: "_s, rows.Field(u"SAMPLENOTE"_s));

    LimsMatch record;
    record.LimsCollectedDate = collected;
    record.LimsLocation = fieldText(rows.Field(u"LOCCode"_s));
    record.LimsTest = fieldText(rows.Field(u"ACode"_s));
    record.LimsSampleIdentifier = rows.Field(u"LabNumber"_s);
    // The flag (such as <) belongs in front of a number only.
    record.LimsResult =
        isNumeric(result) ? fieldText(rows.Field(u"TESTFLAG"_s)).trimmed() + resultText : resultText;
    record.LimsUnits = fieldText(rows.Field(u"Units"_s)).trimmed();
    // LimsResultFLAG holds the data qualifier, not the TESTFLAG column that was put in front of
    // the result.
    record.LimsResultFLAG = qualifier;
    record.LIMSResultComment = comment;

    if (gLogger && gLogger->Verbosity() >= RowTraceLevel)
        writeLog(u"Collect Date: "_s + collected.generalDate() + u", Location: "_s + record.LimsLocation +
                     u", Test: "_s + record.LimsTest + u", Result: "_s + record.LimsResult.toString() +
                     u", Sample ID: "_s + fieldText(record.LimsSampleIdentifier) + u", Units: "_s +
                     record.LimsUnits.toString() + u", Data Qualifier: "_s + fieldText(qualifier),
                 RowTraceLevel);

    // With no map, or an empty one, LimsAINFO stays null, matching what LimsMatch documents.
    if (mNavigator && mNavigator->Count_Map() > 0)
        record.LimsAINFO = sourceFields(rows, readTestComment);
    return record;
}

std::shared_ptr<HashTable<QString>> LimsReader::sourceFields(const DbRecordset& rows, bool readTestComment) {
    // The navigator holds the record being built: it is started here, filled for each mapped id,
    // and handed out by SourceRecord_download.
    mNavigator->SourceRecord_New();
    for (mNavigator->MoveFirst_Map(); !mNavigator->EOF_Map(); mNavigator->MoveNext_Map()) {
        const QString id = mNavigator->Current_Map();
        const QString column = sourceFieldColumn(id, readTestComment);
        if (column.isEmpty())
            continue;
        const QVariant value = rows.Field(column);
        // APPROVEDDATE goes through dateText, so a date comes out in the general form and a
        // non-date keeps its text.
        mNavigator->SourceRecord_addTo(id, id == ApprovedDateId ? dateText(value) : fieldText(value));
    }
    return mNavigator->SourceRecord_download();
}
