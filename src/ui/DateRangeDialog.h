#pragma once

#include "util/OleDate.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QDateTimeEdit;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// Asks for the range of result dates an interactive import reads, entered in the workstation's
// local time; a shortcut fills both ends. Import (Enter) accepts; Cancel, Escape and the close box
// cancel.
class DateRangeDialog : public QDialog {
    Q_OBJECT
public:
    // The present time the shortcuts count from.
    using Clock = std::function<OleDate()>;

    explicit DateRangeDialog(Clock now, QWidget* parent = nullptr);

    OleDate start() const;
    OleDate end() const;

protected:
    // zoneList: a list of zones shown above the shortcuts, or none.
    DateRangeDialog(const QString& objectName, Clock now, QWidget* parent, QWidget* zoneList = nullptr);

    // The present time in the zone the entries are read in.
    virtual OleDate presentTime() const { return mNow(); }
    // After a shortcut or an edit changed either end.
    virtual void rangeChanged() {}
    // Fills both ends from the selected shortcut.
    void applyShortcut();

    const Clock mNow;
    QVBoxLayout* mLayout;
    QComboBox* mShortcuts;
    QDateTimeEdit* mStart;
    QDateTimeEdit* mEnd;
    QHBoxLayout* mStartRow;
    QHBoxLayout* mEndRow;
};

// The form for time-zone aware collectors: the entries are read in the zone chosen (UTC, the
// collector's or the workstation's), shown converted to UTC beside them and returned in UTC.
class DateRangeUtcDialog : public DateRangeDialog {
    Q_OBJECT
public:
    enum Zone { UtcZone, CollectorZone, InterfaceZone };
    struct Zones {
        double collectorOffsetMinutes = 0; // collector local time minus UTC
        double interfaceOffsetMinutes = 0; // workstation local time minus UTC
        QString collectorName;
        QString interfaceName;
    };

    // now: the present time of the workstation (the Tidewell server's clock).
    DateRangeUtcDialog(const Zones& zones, Clock now, QWidget* parent = nullptr);

    OleDate utcStart() const;
    OleDate utcEnd() const;

    // The standard name of the workstation's time zone, or "Local".
    static QString WorkstationZoneName();

protected:
    OleDate presentTime() const override;
    void rangeChanged() override;

private:
    static QComboBox* zoneList(const Zones& zones);
    OleDate toUtc(const OleDate& entered) const;
    QLabel* addUtcLabel(QHBoxLayout& row, const QString& name);

    Zones mZones;
    QComboBox* mZone;
    QLabel* mUtcStart = nullptr;
    QLabel* mUtcEnd = nullptr;
};
