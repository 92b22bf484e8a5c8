/*
 * Tests the additional-info map, which on LoadMap reads TARGET\AINFO\MAPn rows, each linking a
 * source id to a "FACILITY.COLUMN" target. It registers each distinct source id once. Tests write
 * rows with MapRow and walk the ids with MoveFirst_Map, EOF_Map and MoveNext_Map. They build
 * records through SourceRecord_New, SourceRecord_addTo and SourceRecord_download, then map a
 * record onto a facility's described columns with TransposeSource2Result. SetUp switches the map
 * on globally, and tests that need it off write the switch themselves.
 */
#include "model/AdditionalInfoMap.h"

#include "config/Configuration.h"
#include "lims/LimsTestEnvironment.h"

#include <QMap>

using namespace Qt::StringLiterals;

namespace {

using FieldTable = AdditionalInfoMap::FieldTable;

// Pairs Keys and Values by index, so both lists must be the same length and in the same order. The
// table must not be null.
QMap<QString, QString> asMap(const std::shared_ptr<FieldTable>& table) {
    QMap<QString, QString> map;
    const QStringList keys = table->Keys();
    const QList<QString> values = table->Values();
    for (qsizetype i = 0; i < keys.size(); ++i)
        map.insert(keys[i], values[i]);
    return map;
}

class AdditionalInfoMapTest : public LimsTestEnvironment {
protected:
    void SetUp() override {
        LimsTestEnvironment::SetUp();
        gConfig->item(u"TARGET\\AINFO\\ENABLED"_s, u"TRUE"_s);
    }

    static void MapRow(int row, const QString& sourceId, const QString& targetId, bool enabled = true) {
        const QString prefix = u"TARGET\\AINFO\\MAP"_s + QString::number(row) + u'\\';
        // A disabled row is written as "True", which is not exactly TRUE, so the row is skipped.
        gConfig->item(prefix + u"ENABLED"_s, enabled ? u"TRUE"_s : u"True"_s);
        gConfig->item(prefix + u"SOURCEID"_s, sourceId);
        gConfig->item(prefix + u"TARGETID"_s, targetId);
    }

    // Every facility's additional-info columns, all text.
    static AdditionalInfoMap::FacilityColumns Columns(const QMap<QString, QStringList>& facilities) {
        AdditionalInfoMap::FacilityColumns columns;
        for (auto it = facilities.cbegin(); it != facilities.cend(); ++it) {
            auto described = std::make_shared<FieldTable>();
            for (const QString& column : it.value())
                described->Add(column, u"VARCHAR\t255"_s);
            columns.Add(it.key(), described);
        }
        return columns;
    }

    std::shared_ptr<FieldTable> Record(const QMap<QString, QString>& fields) {
        // Only ids in the map are kept. A lowercase key such as samplenote is stored under
        // SAMPLENOTE, and unmapped keys are dropped.
        navigator.SourceRecord_New();
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            navigator.SourceRecord_addTo(it.key(), it.value());
        return navigator.SourceRecord_download();
    }

    QStringList Walk() {
        QStringList ids;
        for (navigator.MoveFirst_Map(); !navigator.EOF_Map(); navigator.MoveNext_Map())
            ids << navigator.Current_Map();
        return ids;
    }

    AdditionalInfoMap navigator;
};

TEST_F(AdditionalInfoMapTest, SourceIdsCountOnceAndEachFacilityGetsItsOwnColumn) {
    MapRow(1, u"SAMPLENOTE"_s, u"PLANT1.SAMPLE_NOTE"_s);
    MapRow(2, u"SAMPLENOTE"_s, u"PLANT2.NOTE_TEXT"_s);
    MapRow(3, u"LABNUMBER"_s, u"PLANT1.LAB_NUMBER"_s);
    MapRow(4, u"LABNUMBER"_s, u"PLANT1.DATA_QUALIFIER"_s); // the first row of a facility wins
    MapRow(5, u"DATAQUALIFIER"_s, u"PLANT2.DATA_QUALIFIER"_s, false);
    MapRow(6, u"UNLISTED"_s, u"PLANT2.X"_s); // counted, though no source fills it
    navigator.LoadMap();
    // SAMPLENOTE, LABNUMBER and UNLISTED. The switched-off row adds nothing, and repeated ids
    // count once.
    EXPECT_EQ(navigator.Count_Map(), 3);

    // The ids come in the key order of a keyed table filled in row order.
    FieldTable order;
    // The expected order comes from a FieldTable filled in row order, so the test does not depend
    // on how that table orders its keys.
    for (const QString& id : {u"SAMPLENOTE"_s, u"LABNUMBER"_s, u"UNLISTED"_s})
        order.Add(id, id);
    EXPECT_EQ(Walk(), order.Keys());
    // Past the end of the walk there is no current id.
    EXPECT_EQ(navigator.Current_Map(), QString());

    const auto record =
        Record({{u"samplenote"_s, u"Cloudy"_s}, {u"LABNUMBER"_s, u"L-7"_s}, {u"OTHER"_s, u"x"_s}});
    EXPECT_EQ(asMap(record),
              (QMap<QString, QString>{{u"SAMPLENOTE"_s, u"Cloudy"_s}, {u"LABNUMBER"_s, u"L-7"_s}}));
    EXPECT_LE(record->Capacity(), 2 * navigator.Count_Map()); // sized for the map, not the default pool

    const auto columns = Columns({{u"PLANT1"_s, {u"SAMPLE_NOTE"_s, u"LAB_NUMBER"_s, u"DATA_QUALIFIER"_s}},
                                  {u"PLANT2"_s, {u"NOTE_TEXT"_s, u"DATA_QUALIFIER"_s}}});
    // Row 4 is ignored because row 3 already maps LABNUMBER for PLANT1. PLANT2 only receives
    // NOTE_TEXT, since its DATA_QUALIFIER row is switched off.
    EXPECT_EQ(asMap(navigator.TransposeSource2Result(record, u"PLANT1"_s, columns)),
              (QMap<QString, QString>{{u"SAMPLE_NOTE"_s, u"Cloudy"_s}, {u"LAB_NUMBER"_s, u"L-7"_s}}));
    EXPECT_EQ(asMap(navigator.TransposeSource2Result(record, u"PLANT2"_s, columns)),
              (QMap<QString, QString>{{u"NOTE_TEXT"_s, u"Cloudy"_s}}));

    const auto next = Record({{u"SAMPLENOTE"_s, u"Clear"_s}});
    // Each download returns a new table, so the first record keeps Cloudy.
    EXPECT_NE(next, record); // every record keeps its own fields
    EXPECT_EQ(record->item(u"SAMPLENOTE"_s), u"Cloudy"_s);
}

TEST_F(AdditionalInfoMapTest, SwitchedOffOrBrokenMapCollectsNothing) {
    MapRow(1, u"SAMPLENOTE"_s, u"PLANT1.SAMPLE_NOTE"_s);
    navigator.LoadMap();
    ASSERT_EQ(navigator.Count_Map(), 1);

    struct Case {
        const char* name;
        const char16_t* enabled;
        const char16_t* targetId;
    };
    // Each of these settings leaves the map with no ids. A target with no column part, or an empty
    // target, counts as broken.
    const Case cases[] = {
        {"switched off", u"FALSE", u"PLANT1.SAMPLE_NOTE"},
        {"not exactly TRUE", u"true", u"PLANT1.SAMPLE_NOTE"},
        {"target without a column", u"TRUE", u"PLANT1"},
        {"empty target", u"TRUE", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gConfig->item(u"TARGET\\AINFO\\ENABLED"_s, QString::fromUtf16(c.enabled));
        MapRow(1, u"SAMPLENOTE"_s, QString::fromUtf16(c.targetId));
        navigator.LoadMap();
        EXPECT_EQ(navigator.Count_Map(), 0);
        EXPECT_TRUE(Walk().isEmpty());
        // With an empty map, no field of the record is collected.
        EXPECT_TRUE(Record({{u"SAMPLENOTE"_s, u"Cloudy"_s}})->Count() == 0);

        // A good map loads again afterwards.
        gConfig->item(u"TARGET\\AINFO\\ENABLED"_s, u"TRUE"_s);
        MapRow(1, u"SAMPLENOTE"_s, u"PLANT1.SAMPLE_NOTE"_s);
        navigator.LoadMap();
        EXPECT_EQ(Walk(), QStringList{u"SAMPLENOTE"_s});
    }
}

TEST_F(AdditionalInfoMapTest, TransposeGivesNothingWhereTheFacilityCannotTakeFields) {
    MapRow(1, u"SAMPLENOTE"_s, u"PLANT1.SAMPLE_NOTE"_s);
    MapRow(2, u"LABNUMBER"_s, u"PLANT1.SAMPLE_NOTE"_s); // two fields into one column
    MapRow(3, u"SAMPLENOTE"_s, u"PLANT2.SAMPLE_NOTE"_s);
    navigator.LoadMap();
    const auto record = Record({{u"SAMPLENOTE"_s, u"Cloudy"_s}, {u"LABNUMBER"_s, u"L-7"_s}});
    const auto noteOnly = Record({{u"SAMPLENOTE"_s, u"Cloudy"_s}});
    const auto columns =
        Columns({{u"PLANT1"_s, {u"SAMPLE_NOTE"_s}}, {u"PLANT2"_s, {}}, {u"PLANT3"_s, {u"SAMPLE_NOTE"_s}}});

    // A facility with no columns, or one the map never names, gives null. Neither case writes a
    // failure line, as the count of two failures below shows.
    EXPECT_EQ(navigator.TransposeSource2Result(record, u"PLANT2"_s, columns), nullptr); // no columns
    EXPECT_EQ(navigator.TransposeSource2Result(record, u"PLANT3"_s, columns), nullptr); // not in the map
    EXPECT_EQ(navigator.TransposeSource2Result(noteOnly, u"PLANT1"_s, columns)->Count(), 1);
    // A null record still gives an empty table, not null.
    const auto empty = navigator.TransposeSource2Result(nullptr, u"PLANT1"_s, columns);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Count(), 0);

    const QString failure =
        u"CommonAINFOnavigator.TransposeSource2Result() : Failed with the following error "_s;
    // Both fields target PLANT1.SAMPLE_NOTE, which fails, while the record holding only the note
    // maps to one field. PLANT9 has no column description, which also fails.
    EXPECT_EQ(navigator.TransposeSource2Result(record, u"PLANT1"_s, columns), nullptr);
    EXPECT_EQ(navigator.TransposeSource2Result(record, u"PLANT9"_s, columns), nullptr); // no description
    const QStringList failures = LogMessagesStartingWith(failure);
    ASSERT_EQ(failures.size(), 2);
    // Each failure line carries its own code after the fixed text, and the two codes are checked
    // in order.
    EXPECT_TRUE(failures[0].startsWith(failure + u"457 : "_s)) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].startsWith(failure + u"424 : "_s)) << failures[1].toStdString();
}

TEST_F(AdditionalInfoMapTest, LogsTheSourceIdsItRegisters) {
    MapRow(1, u"SAMPLENOTE"_s, u"PLANT1.SAMPLE_NOTE"_s);
    MapRow(2, u"SAMPLENOTE"_s, u"PLANT2.SAMPLE_NOTE"_s);
    MapRow(3, u"LABNUMBER"_s, u"PLANT1.LAB_NUMBER"_s);
    navigator.LoadMap();
    // Each distinct id is logged once, in the order first seen, and then the total is logged.
    EXPECT_EQ(LogMessagesStartingWith(u"AINFO_Map: "_s),
              (QStringList{u"AINFO_Map: Added 'SAMPLENOTE' as unique source field identifier"_s,
                           u"AINFO_Map: Added 'LABNUMBER' as unique source field identifier"_s,
                           u"AINFO_Map: Registered 2 source fields"_s}));
}

} // namespace
