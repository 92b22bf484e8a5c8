/*
 * Implements the configuration store. Defined keys live in a hash table alongside their defaults.
 * ReadConfig overlays the values of an XML file onto that table, and SaveConfig builds a fresh XML
 * document from the table and writes it back. A read runs in order: an existence check that writes
 * a default file when the file is missing, LoadXML with re-encoding to UTF-8, ValidateXMLformat
 * with optional decryption of the data element, then XMLtoTreeHash, which maps each
 * backslash-separated key onto nested elements. The typed readers check each key's kind, then
 * refuse a bad value or fall back to the default, reporting each bad text once.
 */
#include "config/Configuration.h"

#include "config/ConfigKeyDefinitions.h"
#include "logging/LogWriter.h"
#include "sql/DbConnectionString.h"
#include "util/NumberText.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// Bucket count given to the key table once, in the constructor, before any key is defined.
constexpr qint32 KeyTableBuckets = 4096;
const char* const RootName = "zumconfigurationxml";
const char* const VersionElementName = "spec"; // the name stored files use
const char* const DataName = "data";
const char* const ArticleAddress = "https://support.k47105.example/kb/10781";

// Three '>' followed by 62 hyphens, 65 characters in all; it frames both the dump and the failure
// blocks.
QString hyphenLine() {
    return u">>>"_s + QString(62, u'-');
}

// The ten characters of the cipher key are set one by one and joined out of order, so the key
// never stands as one literal in the program.
QString cipherKeyText() {
    const std::array<QChar, 10> parts{u'q', u'7', u'M', u'x', u'2', u'R', u'w', u'9', u'e', u'T'};
    constexpr std::array<std::size_t, 10> order{4, 0, 9, 2, 7, 5, 1, 8, 3, 6};
    QString key;
    for (const std::size_t index : order)
        key += parts[index];
    return key;
}

// Collects pugixml output in memory so the same bytes can go to QSaveFile in SaveXML or to the
// cipher in EncyptTree.
class ByteWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override {
        mBytes.append(static_cast<const char*>(data), size);
    }
    const QByteArray& bytes() const { return mBytes; }

private:
    QByteArray mBytes;
};

// A segment becomes an element name, so it must be a name an XML reader accepts back.
bool isElementName(QStringView segment) {
    // The first character must be a letter or underscore, so a segment such as "2ND" or an empty
    // one (from a doubled backslash) is refused, and TreeHashToXML then fails the whole save.
    if (segment.isEmpty() || !(segment.front().isLetter() || segment.front() == u'_'))
        return false;
    for (const QChar c : segment)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'))
            return false;
    return true;
}

// pugixml takes names as char strings; UTF-8 matches the encoding the documents are parsed and
// saved in.
QByteArray nameOf(QStringView segment) {
    return segment.toUtf8();
}

// Windows-1252 differs from Latin-1 in 0x80..0x9F only; five of those bytes are unassigned.
QString fromWindows1252(const QByteArray& bytes) {
    // Indexed by byte minus 0x80; U+FFFD marks the bytes that have no character. Bytes outside
    // 0x80..0x9F keep their code point as in Latin-1, so 0xE9 becomes U+00E9.
    static constexpr std::array<char16_t, 32> high{
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        text += code >= 0x80 && code < 0xA0 ? QChar(high[code - 0x80]) : QChar(char16_t(code));
    }
    return text;
}

// The file's bytes as UTF-8. XML without a declared encoding is UTF-8 (or carries a BOM), which
// pugixml detects; a declared single-byte encoding (hand-written files) is converted here.
std::optional<QByteArray> asUtf8(const QByteArray& content, QString& error) {
    // Only the first 200 bytes are searched, read as Latin-1, which is enough for a declaration;
    // both quote styles match. For example, encoding='Windows-1252' yields "windows-1252" once
    // trimmed and lowered.
    static const QRegularExpression declaration(
        u"^\\s*<\\?xml[^>]*\\sencoding\\s*=\\s*[\"']([^\"']+)[\"']"_s);
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(content.left(200)));
    if (!match.hasMatch())
        return content;
    const QString name = match.captured(1).trimmed().toLower();
    // UTF-16 is passed through unchanged: its zero bytes make LoadXML let pugixml detect the
    // encoding.
    if (name == u"utf-8"_s || name == u"utf8"_s || name.startsWith(u"utf-16"_s))
        return content;
    if (name == u"windows-1252"_s || name == u"cp1252"_s)
        return fromWindows1252(content).toUtf8();
    if (name == u"iso-8859-1"_s || name == u"latin1"_s || name == u"us-ascii"_s)
        return QString::fromLatin1(content).toUtf8();
    // Any other name is tried with QStringDecoder; a name it does not know gives an invalid
    // decoder, and the load fails with the message set here.
    QStringDecoder decoder(qPrintable(name));
    if (!decoder.isValid()) {
        error = u"The file declares the encoding '"_s + match.captured(1) + u"', which cannot be read."_s;
        return std::nullopt;
    }
    const QString text = decoder(content);
    return text.toUtf8();
}

// "True" or "False" in any case, or a number (non-zero is true).
std::optional<bool> booleanText(const QString& text) {
    // Examples: " true " gives true, "0" gives false, "-1" gives true; text that is neither word
    // nor number gives no value, and the callers decide what happens next.
    const QString trimmed = text.trimmed();
    if (trimmed.compare("True"_L1, Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare("False"_L1, Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<double> number = NumberText::ToNumber(trimmed))
        return *number != 0;
    return std::nullopt;
}

// Removes every child, text nodes included, so the data element can take new content in either
// cipher direction.
void removeChildren(pugi::xml_node node) {
    while (pugi::xml_node child = node.first_child())
        node.remove_child(child);
}

} // namespace

// The cipher gets the assembled key, and the table is sized before any DefineTree call.
Configuration::Configuration()
    : mCipher(cipherKeyText()) {
    mTable.SetSize(KeyTableBuckets);
}

// An empty key is never found. There is no case folding here; DefineTree stores keys in upper
// case, so callers must pass upper-case keys.
bool Configuration::ItemExists(const QString& key) const {
    return !key.isEmpty() && mTable.Exists(key);
}

// Folding here lets callers name a key in any case.
QString Configuration::item(const QString& key) const {
    const QString upper = key.toUpper();
    if (!ItemExists(upper))
        throw CodedError(10781, u"Key does not exist in TreeHash (KB10781): "_s + upper);
    return mTable.item(upper);
}

// The change flag is set even when the new value equals the old one.
void Configuration::item(const QString& key, const QString& value) {
    const QString upper = key.toUpper();
    if (!ItemExists(upper))
        throw CodedError(10781, u"Key does not exist in TreeHash (KB10781): "_s + upper);
    mTable.item(upper, value);
    mChangeWasMade = true;
}

// The first definition wins: a later call keeps both the value and the default recorded first.
void Configuration::DefineTree(const QString& key, const QString& defaultValue) {
    const QString upper = key.toUpper().trimmed();
    if (!mTable.Exists(upper)) {
        mTable.Add(upper, defaultValue);
        mDefaults.insert(upper, defaultValue);
    }
}

// nearbyint in the default rounding mode sends halves to even: 2.5 becomes 2 and 3.5 becomes 4.
qint32 Configuration::Integer(const QString& key) const {
    return static_cast<qint32>(std::nearbyint(Number(key)));
}

// Only keys whose rule is Integer can be read here; the range comes from that rule. item runs
// first, so an undefined key raises 10781 before the kind is checked.
double Configuration::Number(const QString& key) const {
    const QString upper = key.toUpper();
    const QString text = item(upper);
    const ConfigKeyKind rule = requireKind(upper, ConfigKeyKind::Integer);
    std::optional<double> number = NumberText::ToNumber(text);
    if (rule.refuseBadValue) {
        const QString refusal = ConfigValueRefusal(upper, text);
        if (!refusal.isEmpty())
            throw CodedError(13, refusal);
    } else if (!number) {
        // Example: with range 1..60, text "abc" and default "15", the result is 15. A default that
        // is not a number leaves no value, and the result becomes 0 before clamping.
        ReportFallback(upper, text, u"a number"_s);
        number = NumberText::ToNumber(mDefaults.value(upper));
    }
    // Clamped before any rounding, so nothing beyond the range overflows.
    const double clamped = std::clamp(number.value_or(0.0), double(rule.low), double(rule.high));
    // Told as `config set` refuses it: a value that rounds into the range is in it.
    const double rounded = std::nearbyint(number.value_or(0.0));
    // With range 0..100, "100.4" rounds to 100, so nothing is reported and the clamp returns 100;
    // "100.6" rounds to 101, is reported, and 100 is used. After a fallback the default's number
    // is tested, but the original text is what gets logged.
    if (rounded < rule.low || rounded > rule.high)
        ReportClamped(upper, text, rule, clamped);
    return clamped;
}

// The kind is checked before the item, so an undefined key without a TrueFalse rule raises 13, not
// 10781.
bool Configuration::Boolean(const QString& key) const {
    const QString upper = key.toUpper();
    const ConfigKeyKind rule = requireKind(upper, ConfigKeyKind::TrueFalse);
    const QString text = item(upper);
    if (const std::optional<bool> value = booleanText(text))
        return *value;
    if (rule.refuseBadValue)
        throw CodedError(13, ConfigValueRefusal(upper, text));
    ReportFallback(upper, text, u"TRUE or FALSE"_s);
    // When the default is not a boolean either, false is returned.
    return booleanText(mDefaults.value(upper)).value_or(false);
}

// No fallback applies here: refuseBadValue is not consulted, and every unparsable date raises
// error 13.
OleDate Configuration::Date(const QString& key) const {
    const QString upper = key.toUpper();
    requireKind(upper, ConfigKeyKind::Date);
    const QString text = item(upper);
    const std::optional<OleDate> date = OleDate::parse(text, OleDate::Config);
    if (!date)
        throw CodedError(13, ConfigValueRefusal(upper, text));
    return *date;
}

// Example: reading a YesNo key with Boolean raises 13, because YesNo and TrueFalse are separate
// kinds.
ConfigKeyKind Configuration::requireKind(const QString& key, ConfigKeyKind::Kind kind) {
    const ConfigKeyKind rule = KindOfKey(key);
    if (rule.kind != kind)
        throw CodedError(13, key + u" is not read as this kind of setting."_s);
    return rule;
}

// Only the last text for each key is kept. Changing a value from "x" to "y" and back to "x"
// therefore reports "x" a second time.
bool Configuration::alreadyReported(const QString& key, const QString& text) const {
    const auto reported = mReportedFallbacks.constFind(key);
    if (reported != mReportedFallbacks.cend() && *reported == text)
        return true;
    mReportedFallbacks.insert(key, text);
    return false;
}

void Configuration::ReportFallback(const QString& key, const QString& text, const QString& expected) const {
    if (alreadyReported(key, text))
        return;
    Log(key + u" = '"_s + text + u"' is not "_s + expected + u": "_s + mDefaults.value(key) + u" is used."_s,
        0);
}

void Configuration::ReportClamped(const QString& key, const QString& text, const ConfigKeyKind& rule,
                                  double used) const {
    if (alreadyReported(key, text))
        return;
    Log(key + u" = '"_s + text + u"' is outside "_s + QString::number(rule.low) + u".."_s +
            QString::number(rule.high) + u": "_s + NumberText::ToText(used) + u" is used."_s,
        0);
}

// item folds the key first, so the masking checks below see the folded key only when the caller
// passed it that way.
QString Configuration::Printable(const QString& key) const {
    return MaskedValue(key, item(key));
}

// Static, so values not yet in the table can be masked too. Secret keys become "###" whatever the
// value, empty included; customization keys keep their text with only the secret pairs masked.
QString Configuration::MaskedValue(const QString& key, const QString& value) {
    if (IsSecretKey(key))
        return u"###"_s;
    // Connection-string customizations may carry a Password=, PWD= or other secret pair.
    if (key.endsWith(u"_CUSTOMIZATION"_s, Qt::CaseInsensitive) ||
        key.endsWith(u"_CUSTOMIZATIONS"_s, Qt::CaseInsensitive))
        return DbConnectionString::Masked(value);
    return value;
}

// A missing file is first written from the current table and then read back, so a first run ends
// with a file of defaults. The change flag is cleared only when every step succeeds.
bool Configuration::ReadConfig() {
    if (!ConfigFileExists(mPath)) {
        Log(u"Configuration file does not exist at "_s + mPath, 0);
        Log(u"Attempting to create a default configuration file..."_s, 0);
        if (!CreateDefaultConfigFile()) {
            Log(u"Unable to create default configuration file in ZumConfiguration.ReadConfig()."_s, 0);
            return false;
        }
        Log(u"Default configuration file successfully created."_s, 0);
    }
    if (!LoadXML(mPath)) {
        Log(u"LoadXML() failed in ZumConfiguration.ReadConfig()."_s, 0);
        return false;
    }
    // Validation passes even when decryption fails; the data element then holds only ciphertext,
    // no key element is found, and every key keeps its current value.
    if (!ValidateXMLformat(mDocument.document_element())) {
        Log(u"ValidateXMLFormat failed in ZumConfiguration.ReadConfig()."_s, 0);
        return false;
    }
    if (!XMLtoTreeHash(mDocument.document_element().child(DataName))) {
        Log(u"XMLtoTreeHash() failed in ZumConfiguration.ReadConfig()."_s, 0);
        return false;
    }
    mChangeWasMade = false;
    return true;
}

// The document is built from the table, not from mDocument, so elements the file holds for
// undefined keys are dropped on save.
bool Configuration::SaveConfig() {
    if (mUndecryptedData) {
        Log(u"The configuration at "_s + mPath +
                u" holds encrypted data that could not be decrypted; it is not overwritten."_s,
            0);
        return false;
    }
    pugi::xml_document document;
    if (!BuildDocument(document))
        return false;
    pugi::xml_node root = document.document_element();
    bool encrypted = false;
    if (mEncryptData) {
        encrypted = EncyptTree(root.child(DataName));
        if (!encrypted)
            Log(u"EncyptTree() failed in ZumConfiguration.SaveConfig(). Will have to save without requested encyption."_s,
                2);
    }
    // The attribute records what actually happened, so a later read decrypts only data that was
    // encrypted.
    root.child(VersionElementName).attribute("encrypted").set_value(encrypted ? "True" : "False");
    // Unsaved changes stay flagged when the file could not be written.
    const bool saved = SaveXML(document, mPath);
    if (saved)
        mChangeWasMade = false;
    return saved;
}

// Only runs when a logger is set and its verbosity exceeds 1. Keys and values are paired by index,
// and each value is masked.
void Configuration::dumpConfiguration() const {
    if (mLogger == nullptr || mLogger->Verbosity() <= 1)
        return;
    Log(hyphenLine(), 2);
    Log(u"Configuration Settings :"_s, 2);
    const QStringList keys = mTable.Keys();
    const QList<QString> values = mTable.Values();
    for (qsizetype i = 0; i < keys.size(); ++i)
        Log(keys[i] + u" : "_s + MaskedValue(keys[i], values[i]), 2);
    Log(hyphenLine(), 2);
}

bool Configuration::ConfigFileExists(const QString& filePath) const {
    const QString trimmed = filePath.trimmed();
    // Surrounding spaces are ignored, and a directory does not count as a file.
    return !trimmed.isEmpty() && QFileInfo(trimmed).isFile();
}

bool Configuration::CreateDefaultConfigFile() {
    // A file deleted while the program runs is written again from the table, which may hold
    // passwords: the same save as any other, encryption included. The file that could not be
    // decrypted is gone, so nothing is left to protect from being overwritten.
    mUndecryptedData = false;
    return SaveConfig();
}

bool Configuration::LoadXML(const QString& filePath) {
    // Why a file cannot be read ("Permission denied") is what an administrator needs to mend it: it
    // is logged at every verbosity.
    const auto logFailure = [this](const QString& details) {
        LogFailureBlock(u"DocumentRoot.LoadXmlFile returned 0 in ZumConfiguration.LoadXML()"_s, details, 0);
    };
    // Cleared first, so a failed load leaves no document from an earlier read.
    mDocument.reset();
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        logFailure(file.errorString());
        return false;
    }
    QString encodingError;
    const std::optional<QByteArray> content = asUtf8(file.readAll(), encodingError);
    if (!content) {
        logFailure(encodingError);
        return false;
    }
    // Converted text keeps its old declaration, so the encoding is named; zero bytes mean UTF-16 or
    // UTF-32, which pugixml detects itself.
    const pugi::xml_parse_result result =
        mDocument.load_buffer(content->constData(), static_cast<size_t>(content->size()), pugi::parse_default,
                              content->contains('\0') ? pugi::encoding_auto : pugi::encoding_utf8);
    if (!result) {
        logFailure(QString::fromUtf8(result.description()) + u" at offset "_s +
                   QString::number(result.offset));
        // Cleared again so nothing of the failed parse stays for validation to see.
        mDocument.reset();
        return false;
    }
    return true;
}

bool Configuration::SaveXML(const pugi::xml_document& document, const QString& filePath) const {
    ByteWriter writer;
    // Two-space indentation and UTF-8, matching the declaration BuildDocument writes.
    document.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);

    // A temporary file renamed over the old one: a failed write leaves the old file whole.
    QSaveFile file(filePath);
    // Only the owner may read or write the file, since it may hold passwords. A short write counts
    // as a failure; without commit, QSaveFile discards the temporary file and the old one stays.
    const bool saved = file.open(QIODevice::WriteOnly) &&
                       file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                       file.write(writer.bytes()) == writer.bytes().size() && file.commit();
    if (!saved)
        LogFailureBlock(u"XMLTree.SaveXML returned 0 in ZumConfiguration.SaveXML()"_s, file.errorString(), 2);
    return saved;
}

bool Configuration::ValidateXMLformat(pugi::xml_node root) const {
    if (std::string_view(root.name()) != RootName)
        return false;
    const auto count = [&root](const char* name) {
        const auto children = root.children(name);
        return std::distance(children.begin(), children.end());
    };
    // Example: a file with two data elements, or none, is rejected.
    if (count(VersionElementName) != 1 || count(DataName) != 1)
        return false;
    const pugi::xml_node versionElement = root.child(VersionElementName);
    const pugi::xml_attribute version = versionElement.attribute("version");
    if (!version || std::string_view(version.value()) != "1")
        return false;
    const pugi::xml_attribute encrypted = versionElement.attribute("encrypted");
    mUndecryptedData = false;
    // The comparison is case-sensitive, so "true" is read as plain data. mUndecryptedData is
    // mutable so this const check can set it for SaveConfig.
    if (encrypted && std::string_view(encrypted.value()) == "True" && !DecryptTree(root.child(DataName))) {
        Log(u"Failed to decrypt XML data in ZumConfiguration.ValidateXMLformat()"_s, 0);
        mUndecryptedData = true;
    }
    return true;
}

// The walk starts from the table's keys, not the file's, and takes the first child of each name.
bool Configuration::XMLtoTreeHash(pugi::xml_node data) {
    try {
        for (const QString& key : mTable.Keys()) {
            pugi::xml_node element = data;
            for (const QStringView segment : QStringView(key).split(u'\\')) {
                element = element.child(nameOf(segment).constData());
                if (!element)
                    break;
            }
            // Elements the file lacks leave the key as it is.
            if (element)
                mTable.item(key, QString::fromUtf8(element.child_value()));
        }
    } catch (const CodedError&) {
        // Any error raised while setting a value ends the read with false; values set before it
        // stay.
        return false;
    }
    return true;
}

// Shared prefixes reuse elements, so TARGET\AINFO\X and TARGET\UNITCONVERT\Y sit under a single
// TARGET element.
bool Configuration::TreeHashToXML(pugi::xml_node data) const {
    const QStringList keys = mTable.Keys();
    const QList<QString> values = mTable.Values();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        pugi::xml_node element = data;
        for (const QStringView segment : QStringView(keys[i]).split(u'\\')) {
            if (!isElementName(segment))
                return false;
            const QByteArray name = nameOf(segment);
            pugi::xml_node child = element.child(name.constData());
            element = child ? child : element.append_child(name.constData());
        }
        // An empty value leaves an empty element, which XMLtoTreeHash reads back as the empty
        // string.
        if (!values[i].isEmpty())
            element.text().set(values[i].toUtf8().constData());
    }
    return true;
}

// Every child is serialized raw and encrypted as one block, then replaced by a single text node.
// On failure the data element is left untouched, so the plain save can go ahead.
bool Configuration::EncyptTree(pugi::xml_node data) const {
    ByteWriter writer;
    for (const pugi::xml_node child : data.children())
        child.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    const auto sealed = mCipher.Encrypt(writer.bytes());
    if (!sealed)
        return false;
    removeChildren(data);
    data.text().set(sealed->constData());
    return true;
}

// The inverse of EncyptTree. parse_fragment accepts several top-level elements; on any failure the
// data element is left as it was.
bool Configuration::DecryptTree(pugi::xml_node data) const {
    const auto plain = mCipher.Decrypt(QByteArray(data.child_value()));
    if (!plain)
        return false;
    pugi::xml_document fragment;
    if (!fragment.load_buffer(plain->constData(), plain->size(), pugi::parse_default | pugi::parse_fragment,
                              pugi::encoding_utf8))
        return false;
    removeChildren(data);
    for (const pugi::xml_node child : fragment.children())
        data.append_copy(child);
    return true;
}

bool Configuration::BuildDocument(pugi::xml_document& document) const {
    // Declaration, root, then the version element with version "1", encrypted "False" and
    // ArticleAddress as its text. SaveConfig relies on encrypted being present so it can overwrite
    // it.
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
    pugi::xml_node root = document.append_child(RootName);
    pugi::xml_node versionElement = root.append_child(VersionElementName);
    versionElement.append_attribute("version").set_value("1");
    versionElement.append_attribute("encrypted").set_value("False");
    versionElement.text().set(ArticleAddress);
    return TreeHashToXML(root.append_child(DataName));
}

void Configuration::Log(const QString& text, qint16 level) const {
    // With no logger the text is dropped.
    if (mLogger != nullptr)
        mLogger->WriteLog(text, level);
}

// Five lines at the same level: rule, headline, "Details:", details, rule.
void Configuration::LogFailureBlock(const QString& headline, const QString& details, qint16 level) const {
    Log(hyphenLine(), level);
    Log(headline, level);
    Log(u"    Details:"_s, level);
    Log(details, level);
    Log(hyphenLine(), level);
}
