#pragma once

#include "config/ConfigCipher.h"
#include "config/HashTable.h"

#include <QString>
#include <QStringList>
#include <pugixml.hpp>

class ZumLoggerTXT;

// The configuration store: key paths (upper case, segments joined by backslashes) to text values,
// backed by one XML file. Keys exist once defined with a default; reading overlays the file's
// values, saving writes every defined key back.
class ZumConfiguration {
public:
    ZumConfiguration();
    ZumConfiguration(const ZumConfiguration&) = delete;
    ZumConfiguration& operator=(const ZumConfiguration&) = delete;

    void path(const QString& filePath) { mPath = filePath.trimmed(); }
    const QString& path() const { return mPath; }
    // Not owned; null logs nothing.
    void LogHandler(ZumLoggerTXT* logger) { mLogger = logger; }
    void EncryptData(bool on) { mEncryptData = on; }
    bool EncryptData() const { return mEncryptData; }

    // Compared as given, without case folding.
    bool ItemExists(const QString& key) const;
    // Both fold the key to upper case and raise error 10781 for an undefined key.
    QString item(const QString& key) const;
    void item(const QString& key, const QString& value);

    bool ChangeWasMade() const { return mChangeWasMade; }
    void ChangeWasMade(bool changed) { mChangeWasMade = changed; }

    bool ReadConfig();
    bool SaveConfig();
    // Adds the key with its default unless it is defined already.
    void DefineTree(const QString& key, const QString& defaultValue);
    void dumpConfiguration() const;

    // Every key in table order.
    QStringList Keys() const { return mTable.Keys(); }
    // Keys whose value is a password; their values never reach a log.
    static bool IsPasswordKey(const QString& key);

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
    void Log(const QString& text, qint16 level) const;
    void LogFailureBlock(const QString& headline, const QString& details) const;

    HashTable<QString> mTable;
    QString mPath;
    ZumLoggerTXT* mLogger = nullptr;
    bool mEncryptData = false;
    bool mChangeWasMade = false;
    // The file read last held encrypted data that could not be decrypted: saving over it would
    // replace the real settings with defaults, so it is refused.
    mutable bool mUndecryptedData = false;
    pugi::xml_document mDocument;
    ConfigCipher mCipher;
};
