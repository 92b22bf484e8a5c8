/*
 * Matches one LIMS record against the catalogue's variables for a facility and exposes the matched
 * variables through a cursor. MatchExists asks the catalogue for a tab-separated list of
 * "facility~variable" entries and keeps only those it has not seen before. EOF_,
 * CurrentTypeVarRec, getCustomResult and MoveNext then walk that list. mSeen lasts as long as the
 * finder, so an entry taken for an earlier record is left out of later lists. Every step writes a
 * trace line at TraceLevel.
 */
#include "lims/LimsMatchFinder.h"

#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"

using namespace Qt::StringLiterals;

namespace {

bool tracing() {
    return gLogger && gLogger->Verbosity() >= LimsMatchFinder::TraceLevel;
}

// The text is made only when traced: the finder runs for every record of every facility.
template <typename Text> void trace(const Text& text) {
    if (tracing())
        gLogger->WriteLog(QString(text), LimsMatchFinder::TraceLevel);
}

} // namespace

bool LimsMatchFinder::MatchExists(const VariableCatalogue& catalogue, const LimsMatch& match,
                                  const QString& aFacilID, std::optional<std::size_t> codes) {
    trace(u"Begin MatchExists"_s);
    mCatalogue = &catalogue;
    // When codes are given, MayHaveLocTest can skip the lookup entirely; without codes the lookup
    // always runs.
    const bool maybe = !codes || catalogue.MayHaveLocTest(aFacilID, *codes);
    const QString result =
        maybe ? catalogue.GetVarFromLocTest(aFacilID, match.LimsLocation, match.LimsTest) : QString();
    const bool found = !result.isEmpty();
    if (found) {
        // Most records match none of a facility's variables: the result is taken only on a match.
        mResult = match.LimsResult;
        // On a match, mMatches is replaced and mCount is recounted; when nothing matches, both
        // keep their earlier values.
        mMatches.clear();
        for (const QString& entry : result.split(u'\t')) {
            if (mSeen.contains(entry))
                continue;
            mSeen.insert(entry);
            mMatches.append(entry);
        }
        // Only new entries are counted: if the catalogue returns "A~1\tA~2" and "A~1" was taken
        // before, mCount is 1.
        mCount = static_cast<qint32>(mMatches.size());
    }
    trace(u"MatchExists="_s + result);
    return found;
}

bool LimsMatchFinder::EOF_() const {
    trace(u"Begin EOF check"_s);
    const bool atEnd = mCursor >= mCount;
    trace(atEnd ? u"EOF=True"_s : u"EOF=False"_s);
    return atEnd;
}

void LimsMatchFinder::MoveNext() {
    trace(u"Begin MoveNext"_s);
    ++mCursor;
    // Dropping the current record makes getCustomResult return null until CurrentTypeVarRec is
    // called for the new position.
    mCurrent.reset();
    trace(u"MoveNext="_s + QString::number(mCursor));
}

VariableCatalogue::Record LimsMatchFinder::CurrentTypeVarRec() {
    trace(u"Begin CurrentTypeVarRec"_s);
    // A cursor outside the list returns null and leaves mCurrent as it was.
    if (mMatches.isEmpty() || mCursor < 0 || mCursor >= mMatches.size())
        return nullptr;
    const QString& entry = mMatches[mCursor];
    const qsizetype tilde = entry.indexOf(u'~');
    // "F1~V7" splits into "F1" and "V7"; without a '~', left(-1) returns the whole entry as the
    // facility id and the variable id is empty.
    const QString facilId = entry.left(tilde);
    const QString varId = tilde < 0 ? QString() : entry.mid(tilde + 1);
    mCurrent = mCatalogue->GetVarRecord(facilId, varId);
    trace(u"CurrentTypeVarRec="_s + facilId + u'~' + varId);
    return mCurrent;
}

qint32 LimsMatchFinder::RecordCount() const {
    trace(u"Begin RecordCount"_s);
    trace(u"RecordCount="_s + QString::number(mCount));
    return mCount;
}

QVariant LimsMatchFinder::getCustomResult() const {
    trace(u"Begin getCustomResult"_s);
    if (!mCurrent)
        return {};
    trace(u"getCustomResult="_s + mResult.toString());
    return mResult;
}
