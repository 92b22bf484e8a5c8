#pragma once

#include "util/HashTable.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// One Tidewell variable (a vardesc row) in the form the import needs: identity, display fields,
// type code, decimals, approval level, LIMS cross-references, symbols and allowed texts.
// The catalogue fills it once; afterwards it is only read.
class VariableRecord {
public:
    // DecPlaces value that means "keep the decimals of the source value".
    static constexpr qint16 DecimalsNotFixed = 9999;

    VariableRecord();
    ~VariableRecord();
    VariableRecord(const VariableRecord&) = delete;
    VariableRecord& operator=(const VariableRecord&) = delete;

    qint16 SymbolCount() const { return static_cast<qint16>(mSymbols.size()); }
    // Grows the symbol lists with empty entries or cuts them; a negative count raises CodedError 9.
    void SymbolCount(qint16 count);

    // Tab-separated allowed texts; each distinct non-empty one (trimmed, upper case) gets the
    // next 1-based position.
    void LoadTextListHash(const QString& what);
    // 1-based position of the text (trimmed, any case) in the list; 0 when absent. Never raises.
    qint16 GetTextListHashIndex(const QString& what) const;

    void AddSymbol(const QString& Symbol, bool AllowNumeric, qint16 Rule, double factor);
    // An index outside 0 .. SymbolCount - 1 leaves the out-arguments as they were.
    void GetSymbolByIndex(qint16 Index, QString& Symbol, bool& AllowNumeric, qint16& Rule,
                          double& factor) const;

    void AllowSymbol(bool on) { mAllowSymbol = on; }
    void LimitToLIST(bool on) { mLimitToList = on; }
    void DataApproval(qint32 level) { mDataApproval = level; }
    void Desc(const QVariant& value);
    // A value that is no 16-bit number (null, empty, text, out of range) gives 5.
    void DecPlaces(const QVariant& value);
    void Name(const QVariant& value);
    void Units(const QVariant& value);
    void VarType(const QString& code) { mVarType = code; }
    void FacilID(const QString& key) { mFacilID = key; }
    void id(qint32 varId) { mId = varId; }
    void Number(qint32 number) { mNumber = number; }
    void LimsLocation(const QVariant& value);
    void LimsTest(const QVariant& value);
    void LimsUD1(const QVariant& value);
    void LimsUD2(const QVariant& value);
    void LimsUD3(const QVariant& value);

    const QString& gFacilID() const { return mFacilID; }
    qint32 gID() const { return mId; }
    qint32 gNumber() const { return mNumber; }
    const QString& gName() const { return mName; }
    const QString& gUnits() const { return mUnits; }
    const QString& gVarType() const { return mVarType; }
    qint16 gDecPlaces() const { return mDecPlaces; }
    const QString& gDesc() const { return mDesc; }
    qint32 gDataApproval() const { return mDataApproval; }
    const QString& gLimsLocation() const { return mLimsLocation; }
    const QString& gLimsTest() const { return mLimsTest; }
    const QString& gLimsUd1() const { return mLimsUd1; }
    const QString& gLimsUd2() const { return mLimsUd2; }
    const QString& gLimsUd3() const { return mLimsUd3; }
    bool gAllowSymbol() const { return mAllowSymbol; }
    bool gLimitToLIST() const { return mLimitToList; }

private:
    struct Symbol {
        QString text;
        bool allowNumeric = false;
        qint16 rule = 0;
        double factor = 0;
    };

    QString mFacilID;
    qint32 mId = 0;
    qint32 mNumber = 0;
    QString mName;
    QString mUnits;
    QString mVarType;
    qint16 mDecPlaces = 0;
    QString mDesc;
    qint32 mDataApproval = 0;
    bool mLimitToList = false;
    QString mLimsLocation;
    QString mLimsTest;
    QString mLimsUd1;
    QString mLimsUd2;
    QString mLimsUd3;
    bool mAllowSymbol = false;
    std::vector<Symbol> mSymbols;
    // Made on the first load: a catalogue holds many records, most of them without a list.
    std::unique_ptr<HashTable<QString>> mTextList;
};
