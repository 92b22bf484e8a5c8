#pragma once

#include <QList>
#include <QPair>
#include <QString>

// An OLE DB-style connection string "Key=Value;Key=Value;...". Keys are case-insensitive and
// trimmed; a value may be quoted with "...", '...' (a doubled quote stands for itself) or {...}.
// When a key repeats, the last value wins, so a customization appended at the end of a string
// overrides what came before; the pair keeps the place of its first occurrence.
class DbConnectionString {
public:
    DbConnectionString() = default;
    explicit DbConnectionString(const QString& text);

    QString Provider() const;
    QString DataSource() const;
    QString InitialCatalog() const;
    QString UserId() const;
    QString Password() const;

    // The value of any key; empty when the key is missing.
    QString value(const QString& key) const;
    bool contains(const QString& key) const;
    // Every pair in order, keys as first written.
    const QList<QPair<QString, QString>>& pairs() const { return mPairs; }
    // The pairs other than Provider, Data Source, Initial Catalog, User ID and Password.
    QList<QPair<QString, QString>> otherPairs() const;

    // A value to splice into a connection string: quoted when a semicolon, a leading quote or brace,
    // or surrounding blanks would otherwise end it early or change it.
    static QString QuotedValue(const QString& value);
    // True for a name that may stand for a secret: it holds PASSWORD, PWD or PASSWD in any case.
    static bool HoldsSecretName(QStringView name);
    // The text with the value of every pair whose key HoldsSecretName replaced by ###, for logs and
    // for showing settings.
    static QString Masked(const QString& text);

private:
    qsizetype indexOf(const QString& key) const;

    QList<QPair<QString, QString>> mPairs;
};
