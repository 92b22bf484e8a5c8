#pragma once

#include "config/ConfigCipher.h"
#include "config/ConfigKeyDefinitions.h"
#include "util/HashTable.h"
#include "util/OleDate.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <pugixml.hpp>

class LogWriter;

// The configuration store: key paths (upper case, segments joined by backslashes) to text values,
// backed by one XML file. Keys exist once defined with a default; reading overlays the file's
// values, saving writes every defined key back.
class Configuration {
public:
    Configuration();
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    void path(const QString& filePath) { mPath = filePath.trimmed(); }
    const QString& path() const { return mPath; }
    // Not owned; null logs nothing.
    void LogHandler(LogWriter* logger) { mLogger = logger; }
    void EncryptData(bool on) { mEncryptData = on; }
    bool EncryptData() const { return mEncryptData; }

    // Compared as given, without case folding.
    bool ItemExists(const QString& key) const;
    // Both fold the key to upper case and raise error 10781 for an undefined key.
    QString item(const QString& key) const;
    void item(const QString& key, const QString& value);

    bool ChangeWasMade() const { return mChangeWasMade; }
    void ChangeWasMade(bool changed) { mChangeWasMade = changed; }

    // The key as a whole number within its range (ConfigKeyKind), halves rounded to the even
    // neighbour. A bad value of a key that refuses one raises CodedError 13 naming the key; any other
    // key falls back to its default, logged once for each bad text, and numbers outside the range
    // are clamped, logged the same way.
    qint32 Integer(const QString& key) const;
    // The same without rounding, for the keys whose readers take fractions (schedule minutes).
    double Number(const QString& key) const;
    // "True"/"False" in any case or a number (non-zero is true); a bad value is refused or falls
    // back to the default as above.
    bool Boolean(const QString& key) const;
    // A date "MM-dd-yyyy HH:mm:ss"; anything else raises CodedError 13 naming the key.
    OleDate Date(const QString& key) const;
    // The value as it may be shown or logged: passwords, and those inside connection-string
    // customizations, become ###.
    QString Printable(const QString& key) const;

    bool ReadConfig();
    bool SaveConfig();
    // Adds the key with its default unless it is defined already.
    void DefineTree(const QString& key, const QString& defaultValue);
    void dumpConfiguration() const;

    // Every key in table order.
    QStringList Keys() const { return mTable.Keys(); }
    // The value with any secret in it masked (see Printable and IsSecretKey).
    static QString MaskedValue(const QString& key, const QString& value);

private:
    bool ConfigFileExists(const QString& filePath) const;
    bool CreateDefaultConfigFile();
    bool LoadXML(const QString& filePath);
    bool SaveXML(const pugi::xml_document& document, const QString& filePath) const;
    bool ValidateXMLformat(pugi::xml_node root) const;
    bool XMLtoTreeHash(pugi::xml_node data);
    bool TreeHashToXML(pugi::xml_node data) const;
    bool EncyptTree(pugi::xml_node data) const;
    bool DecryptTree(pugi::xml_node data) const;

    // Root, the version element of the file format (not yet marked encrypted) and data filled from the table;
    // false when a key cannot become elements.
    bool BuildDocument(pugi::xml_document& document) const;
    // The key's rule, which must be of the kind the caller reads.
    static ConfigKeyKind requireKind(const QString& key, ConfigKeyKind::Kind kind);
    void ReportFallback(const QString& key, const QString& text, const QString& expected) const;
    // Values outside the key's range, as for bad texts: logged at level 0, once for each text.
    void ReportClamped(const QString& key, const QString& text, const ConfigKeyKind& rule, double used) const;
    // False the first time a key's text is reported, true after.
    bool alreadyReported(const QString& key, const QString& text) const;
    void Log(const QString& text, qint16 level) const;
    void LogFailureBlock(const QString& headline, const QString& details, qint16 level) const;

    HashTable<QString> mTable;
    QHash<QString, QString> mDefaults;
    // Bad texts already reported for a key: a re-read before every scheduled run logs them once.
    mutable QHash<QString, QString> mReportedFallbacks;
    QString mPath;
    LogWriter* mLogger = nullptr;
    bool mEncryptData = false;
    bool mChangeWasMade = false;
    // The file read last held encrypted data that could not be decrypted: saving over it would
    // replace the real settings with defaults, so it is refused.
    mutable bool mUndecryptedData = false;
    pugi::xml_document mDocument;
    ConfigCipher mCipher;
};
