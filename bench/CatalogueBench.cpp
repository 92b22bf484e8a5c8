// Matches per second of the catalogue's location-and-test search (the one the import uses for
// every LIMS result), for catalogues of 1,000 and 100,000 variables built in memory.
#include "model/VariableCatalogue.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Facilities = 10;
constexpr int TestsPerLocation = 20;
constexpr int Queries = 200000;

struct Query {
    QString facility;
    QString location;
    QString test;
};

// Each facility has locations with TestsPerLocation tests; one variable per location and test,
// and every 50th pair also has a second variable, as happens when two units take one result.
std::vector<Query> fill(VariableCatalogue& catalogue, int variables) {
    const bool ignoreCase = catalogue.IgnoreCase();
    catalogue.Reset(variables);
    std::vector<Query> pairs;
    int id = 1;
    while (id <= variables) {
        const int pair = static_cast<int>(pairs.size());
        const QString facility = u"PLANT"_s + QString::number(pair % Facilities);
        const QString location = u"LOC"_s + QString::number(pair / (Facilities * TestsPerLocation));
        const QString test = u"T"_s + QString::number((pair / Facilities) % TestsPerLocation);
        const int copies = pair % 50 == 0 ? 2 : 1;
        for (int copy = 0; copy < copies && id <= variables; ++copy, ++id) {
            auto record = std::make_shared<VariableRecord>();
            record->FacilID(facility);
            record->id(id);
            record->VarType(u"P"_s);
            // With the switch on, stored codes differ from the searched ones in case.
            record->LimsLocation(ignoreCase ? location.toLower() : location);
            record->LimsTest(test);
            catalogue.AddRecord(std::move(record));
        }
        pairs.push_back({facility, location, test});
    }
    return pairs;
}

struct Figures {
    double loadMs = 0;
    double firstSearchMs = 0;
    double matchesPerSecond = 0;
    double microsecondsPerMatch = 0;
    int found = 0;
    double walkSearchesPerSecond = 0;
    bool walkDiffers = false;
};

// For comparison: one search as a walk over every key, comparing each variable of the facility.
QString walkSearch(const VariableCatalogue& catalogue, const QStringList& keys, const Query& query) {
    QStringList found;
    const QString location = catalogue.IgnoreCase() ? query.location.toUpper() : query.location;
    const QString test = catalogue.IgnoreCase() ? query.test.toUpper() : query.test;
    for (const QString& key : keys) {
        const QString facility = key.section(u'~', 0, 0);
        if (facility != query.facility)
            continue;
        const auto record = catalogue.GetVarRecord(facility, key.section(u'~', 1, 1));
        const auto fold = [&](const QString& field) {
            return catalogue.IgnoreCase() ? field.toUpper() : field;
        };
        if (fold(record->gLimsLocation()) == location && fold(record->gLimsTest()) == test)
            found << key;
    }
    return found.join(u'\t');
}

Figures measure(int variables, bool ignoreCase) {
    Figures figures;
    VariableCatalogue catalogue(ignoreCase);
    QElapsedTimer timer;
    timer.start();
    const std::vector<Query> pairs = fill(catalogue, variables);
    figures.loadMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    // Every tenth query asks for a test no variable has.
    QRandomGenerator random(47105);
    std::vector<Query> queries;
    queries.reserve(Queries);
    for (int i = 0; i < Queries; ++i) {
        Query query = pairs[random.bounded(static_cast<quint32>(pairs.size()))];
        if (i % 10 == 9)
            query.test = u"NOTEST"_s;
        queries.push_back(std::move(query));
    }

    timer.restart();
    catalogue.GetVarFromLocTest(queries[0].facility, queries[0].location, queries[0].test);
    figures.firstSearchMs = static_cast<double>(timer.nsecsElapsed()) / 1e6; // builds the index

    timer.restart();
    for (const Query& query : queries) {
        if (!catalogue.GetVarFromLocTest(query.facility, query.location, query.test).isEmpty())
            ++figures.found;
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    figures.matchesPerSecond = Queries / seconds;
    figures.microsecondsPerMatch = seconds * 1e6 / Queries;

    // The walk is slow at 100,000 variables: a few hundred searches tell its rate.
    const QStringList keys = catalogue.Keys();
    const std::vector<Query> walkQueries(queries.begin(), queries.begin() + 200);
    std::vector<QString> walked;
    timer.restart();
    for (const Query& query : walkQueries)
        walked.push_back(walkSearch(catalogue, keys, query));
    figures.walkSearchesPerSecond =
        static_cast<double>(walkQueries.size()) / (static_cast<double>(timer.nsecsElapsed()) / 1e9);
    for (std::size_t i = 0; i < walkQueries.size(); ++i) {
        const Query& query = walkQueries[i];
        if (walked[i] != catalogue.GetVarFromLocTest(query.facility, query.location, query.test))
            figures.walkDiffers = true;
    }
    return figures;
}

} // namespace

int main() {
    std::printf("GetVarFromLocTest, %d searches per run (90%% with a match)\n", Queries);
    std::printf("%-10s %10s %10s %16s %12s %10s %8s %14s\n", "mode", "variables", "load ms",
                "first search ms", "searches/s", "us/search", "found", "walk search/s");
    for (const bool ignoreCase : {false, true}) {
        for (const int variables : {1000, 100000}) {
            const Figures f = measure(variables, ignoreCase);
            std::printf("%-10s %10d %10.1f %16.1f %12.0f %10.3f %8d %14.0f\n",
                        ignoreCase ? "IgnoreCase" : "MatchCase", variables, f.loadMs, f.firstSearchMs,
                        f.matchesPerSecond, f.microsecondsPerMatch, f.found, f.walkSearchesPerSecond);
            if (f.walkDiffers) {
                std::fprintf(stderr, "the walk and the index answered differently\n");
                return 1;
            }
        }
    }
    return 0;
}
