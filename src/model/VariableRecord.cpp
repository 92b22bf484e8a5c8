/*
 * Holds one variable's fields, filled by setters that turn raw database values into text or a
 * 16-bit number through LooseValue. It also keeps a symbol vector and an allowed-text table made
 * on the first load. LoadTextListHash and GetTextListHashIndex both pass texts through normalised,
 * so a lookup matches whatever case or padding was stored.
 */
#include "model/VariableRecord.h"

#include "model/LooseValue.h"
#include "util/CodedError.h"

#include <QStringList>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Used when the stored decimals cannot be read as a 16-bit number.
constexpr qint16 DefaultDecimals = 5;

QString normalised(const QString& text) {
    return text.trimmed().toUpper();
}

} // namespace

VariableRecord::VariableRecord() = default;
VariableRecord::~VariableRecord() = default;

void VariableRecord::SymbolCount(qint16 count) {
    if (count < 0)
        throw CodedError(9, u"Subscript out of range"_s);
    // Growing appends default entries (empty text, false, 0, 0); shrinking drops entries from the
    // end.
    mSymbols.resize(static_cast<std::size_t>(count));
}

void VariableRecord::LoadTextListHash(const QString& what) {
    const QStringList pieces = what.split(u'\t');
    if (!mTextList) {
        mTextList = std::make_unique<HashTable<QString>>();
        const auto size = static_cast<qint32>(pieces.size());
        // The table's size comes from the first call's piece count; later calls add to the same
        // table.
        mTextList->SetSize(2 * size, size, 16);
    }
    qint32 position = 0;
    for (const QString& piece : pieces) {
        const QString text = normalised(piece);
        // Empty pieces and repeats use no position. For example, "a\tB\t a \t\tc" gives A=1, B=2,
        // C=3.
        if (text.isEmpty() || mTextList->Exists(text))
            continue;
        ++position;
        mTextList->Add(text, QString::number(position));
    }
}

qint16 VariableRecord::GetTextListHashIndex(const QString& what) const {
    const QString text = normalised(what);
    if (text.isEmpty() || !mTextList)
        return 0;
    bool ok = false;
    const qint16 position = mTextList->item(text).toShort(&ok);
    // A stored value that does not convert to a 16-bit number gives 0 instead of raising.
    return ok ? position : 0;
}

void VariableRecord::AddSymbol(const QString& Symbol, bool AllowNumeric, qint16 Rule, double factor) {
    // Capped at 32767 entries, so the qint16 cast in SymbolCount stays exact.
    if (mSymbols.size() >= static_cast<std::size_t>(std::numeric_limits<qint16>::max()))
        throw CodedError(6, u"Overflow"_s);
    mSymbols.push_back({Symbol, AllowNumeric, Rule, factor});
}

void VariableRecord::GetSymbolByIndex(qint16 Index, QString& Symbol, bool& AllowNumeric, qint16& Rule,
                                      double& factor) const {
    // Callers must preset the out-arguments, since a bad index writes none of them.
    if (Index < 0 || static_cast<std::size_t>(Index) >= mSymbols.size())
        return;
    const auto& entry = mSymbols[static_cast<std::size_t>(Index)];
    Symbol = entry.text;
    AllowNumeric = entry.allowNumeric;
    Rule = entry.rule;
    factor = entry.factor;
}

void VariableRecord::Desc(const QVariant& value) {
    mDesc = LooseValue::ToText(value);
}

void VariableRecord::DecPlaces(const QVariant& value) {
    try {
        mDecPlaces = LooseValue::ToInt16(value);
    } catch (const CodedError&) {
        // Only CodedError is turned into the default; any other exception from the conversion
        // passes on.
        mDecPlaces = DefaultDecimals;
    }
}

void VariableRecord::Name(const QVariant& value) {
    mName = LooseValue::ToText(value);
}

void VariableRecord::Units(const QVariant& value) {
    mUnits = LooseValue::ToText(value);
}

void VariableRecord::LimsLocation(const QVariant& value) {
    mLimsLocation = LooseValue::ToText(value);
}

void VariableRecord::LimsTest(const QVariant& value) {
    mLimsTest = LooseValue::ToText(value);
}

void VariableRecord::LimsUD1(const QVariant& value) {
    mLimsUd1 = LooseValue::ToText(value);
}

void VariableRecord::LimsUD2(const QVariant& value) {
    mLimsUd2 = LooseValue::ToText(value);
}

void VariableRecord::LimsUD3(const QVariant& value) {
    mLimsUd3 = LooseValue::ToText(value);
}
