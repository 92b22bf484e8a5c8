/*
 * Drives Configuration's file round trip and its bookkeeping. The fixture defines every start-up
 * key from a set start time, points the store at a file in a temporary directory, and copies every
 * logged line into lines, so tests compare exact messages. Tests parse written files with pugixml
 * to check their structure independently, and use freshStore, whose computed dates differ, to show
 * that values came back from the file and not from defaults. Covered are the default file written
 * on first read, hand-edited overlays, rejected shapes, encrypted data and decryption failures,
 * file modes, the change flag, key case, path trimming and secret masking.
 */
#include "config/Configuration.h"

#include "ConfigTestKeys.h"
#include "config/ConfigCipher.h"
#include "logging/LogWriter.h"
#include "support/AsOtherUser.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The start time shared by the fixture; the computed date defaults are derived from it.
const QDateTime StartTime(QDate(2026, 3, 1), QTime(0, 30, 15));
// The separator that opens and closes multi-line log blocks: three > signs, then 62 hyphens, 65
// characters in all.
const QString HyphenLine = u">>>"_s + QString(62, u'-');
const QString DecryptFailed = u"Failed to decrypt XML data in ZumConfiguration.ValidateXMLformat()"_s;
const QString Verbosity = u"OPTIONS\\LOG_VERBOSITY"_s;

// Wraps data content in a root holding a spec element and a data element. The attribute text is
// pasted in raw, so a case can close spec early and add a second one. Data content ending in
// '</data><data>' yields two data elements.
QByteArray configFile(const QByteArray& dataContent,
                      const QByteArray& versionAttributes = R"(version="1" encrypted="False")") {
    return "<zumconfigurationxml>\n  <spec " + versionAttributes + ">kb</spec>\n  <data>" + dataContent +
           "</data>\n</zumconfigurationxml>\n";
}

const QByteArray VerbosityFive = "<OPTIONS><LOG_VERBOSITY>5</LOG_VERBOSITY></OPTIONS>";

// Follows one child per backslash-separated segment. A missing child gives pugixml's empty node,
// and the children of an empty node stay empty, so a key with no element ends as a node that tests
// false.
pugi::xml_node elementAt(pugi::xml_node data, const QString& key) {
    for (const QString& segment : key.split(u'\\'))
        data = data.child(segment.toUtf8().constData());
    return data;
}

// True when the element directly holds a text or CDATA node, which an element written for an empty
// value must not.
bool hasOwnText(pugi::xml_node element) {
    for (const pugi::xml_node child : element.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            return true;
    return false;
}

// Element path -> names of its child elements in document order.
void collectChildren(pugi::xml_node element, const QString& path, QMap<QString, QStringList>& childrenOf) {
    for (const pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString name = QString::fromUtf8(child.name());
        childrenOf[path].append(name);
        // Paths are built with backslashes like configuration keys, starting from the empty path
        // for the node passed in, so the map can be looked up with keys.
        collectChildren(child, path.isEmpty() ? name : path + u'\\' + name, childrenOf);
    }
}

// If stat fails, the zeroed struct reports mode 0. The mask keeps the nine permission bits, so
// 0600 means read and write for the owner only.
mode_t fileMode(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

class ConfigurationTest : public ::testing::Test {
protected:
    ConfigurationTest() {
        logger.LogPath(dir.filePath(u"log"_s));
        logger.Enabled(true);
        // Verbosity 9 lets every message reach lines, so tests see the full log of each call.
        logger.Verbosity(9);
        logger.setLineListener([this](const QString& line) { lines << line; });
        cfg.LogHandler(&logger);
        cfg.path(configPath());
        DefineStartupKeys(cfg, StartTime);
    }

    QString configPath() const { return dir.filePath(u"k47105.xml"_s); }

    void writeConfig(const QByteArray& content) const {
        QFile file(configPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QByteArray readConfigBytes() const {
        QFile file(configPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A second store, defined with other computed dates, reading the same file.
    std::unique_ptr<Configuration> freshStore() const {
        auto store = std::make_unique<Configuration>();
        // Forty days later shifts each computed date default, so a date equal to cfg's after
        // ReadConfig can only have come from the file.
        DefineStartupKeys(*store, StartTime.addDays(40));
        store->path(configPath());
        return store;
    }

    QTemporaryDir dir;
    QStringList lines;
    LogWriter logger;
    Configuration cfg;
};

} // namespace

// Reading with no file on disk writes a default file and logs exactly three lines. It leaves the
// change flag clear, and the new file is readable by its owner only.
TEST_F(ConfigurationTest, FirstReadWritesDefaultFileWithEveryKeyInTableOrder) {
    ASSERT_TRUE(cfg.ReadConfig());
    EXPECT_EQ(lines, QStringList({u"Configuration file does not exist at "_s + configPath(),
                                  u"Attempting to create a default configuration file..."_s,
                                  u"Default configuration file successfully created."_s}));
    EXPECT_FALSE(cfg.ChangeWasMade());
    EXPECT_EQ(fileMode(configPath()), 0600u);

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(QFile::encodeName(configPath()).constData()));
    const pugi::xml_node root = document.document_element();
    EXPECT_STREQ(root.name(), "zumconfigurationxml");
    QMap<QString, QStringList> childrenOf;
    collectChildren(root, {}, childrenOf);
    EXPECT_EQ(childrenOf.value({}), QStringList({u"spec"_s, u"data"_s}));
    const pugi::xml_node versionElement = root.child("spec");
    EXPECT_STREQ(versionElement.attribute("version").value(), "1");
    EXPECT_STREQ(versionElement.attribute("encrypted").value(), "False");
    // The spec element carries text; only that it is not empty is checked.
    EXPECT_STRNE(versionElement.child_value(), "");

    const pugi::xml_node data = root.child("data");
    const QStringList keys = cfg.Keys();
    // Worked: if keys A\X, B and A\Y come at indexes 0, 1 and 2, then A and A\X map to 0, B to 1
    // and A\Y to 2. So data's children must be A then B, and A's children X then Y.
    QHash<QString, qsizetype> firstUse; // element path -> first key reaching it
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString& key = keys[i];
        const pugi::xml_node element = elementAt(data, key);
        ASSERT_TRUE(element) << key.toStdString();
        const QString value = cfg.item(key);
        EXPECT_EQ(QString::fromUtf8(element.child_value()), value) << key.toStdString();
        // An empty value must leave the element with no text node at all.
        if (value.isEmpty()) {
            EXPECT_FALSE(hasOwnText(element)) << key.toStdString();
        }
        const auto reached = [&firstUse, i](const QString& path) {
            if (!firstUse.contains(path))
                firstUse.insert(path, i);
        };
        // Each prefix ending before a backslash is an element the key passes through.
        for (qsizetype at = key.indexOf(u'\\'); at != -1; at = key.indexOf(u'\\', at + 1))
            reached(key.left(at));
        reached(key);
    }

    // One element per key path segment, no more; siblings in the order the table walk meets them.
    QMap<QString, QStringList> dataChildren;
    collectChildren(data, {}, dataChildren);
    qsizetype elementCount = 0;
    // Each parent's children must have strictly rising first-use indexes. Together with the count
    // check, this rules out repeated and unreached elements.
    for (auto it = dataChildren.cbegin(); it != dataChildren.cend(); ++it) {
        qsizetype previous = -1;
        for (const QString& name : it.value()) {
            const QString path = it.key().isEmpty() ? name : it.key() + u'\\' + name;
            ASSERT_TRUE(firstUse.contains(path)) << path.toStdString();
            EXPECT_GT(firstUse.value(path), previous) << path.toStdString();
            previous = firstUse.value(path);
            ++elementCount;
        }
    }
    // Equal sizes mean the file holds no element that no key reaches.
    EXPECT_EQ(elementCount, firstUse.size());

    // Every value, the computed dates and the micro sign included, comes back from the file.
    const auto reread = freshStore();
    ASSERT_TRUE(reread->ReadConfig());
    for (const QString& key : keys)
        EXPECT_EQ(reread->item(key), cfg.item(key)) << key.toStdString();
    EXPECT_EQ(reread->item(u"OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE"_s), u"03-01-2026 00:30:15"_s);
    EXPECT_EQ(reread->item(u"TARGET\\UNITCONVERT\\UNIT4\\FROMUNIT"_s), u"\u00B5g/l"_s);
}

TEST_F(ConfigurationTest, HandWrittenFileOverlaysDefinedKeysOnly) {
    // The hand-made file mixes tabs, a comment, a self-closing spec with no text, an unknown
    // element, an empty element, escaped entities and a lower-case copy of a key. Only element
    // names that exactly match a defined key are taken.
    writeConfig(R"(<?xml version="1.0"?>
<zumconfigurationxml>
	<spec version="1" encrypted="False"/>
	<data>
		<!-- edited by hand -->
		<OPTIONS>
			<LOG_VERBOSITY>5</LOG_VERBOSITY>
			<NOT_A_KEY>x</NOT_A_KEY>
			<KEEP_LOGS_FOR/>
		</OPTIONS>
		<TIDEWELL><TIDEWELL_CONNECTION_CUSTOMIZATIONS>;A=1 &amp; &lt;b&gt; </TIDEWELL_CONNECTION_CUSTOMIZATIONS></TIDEWELL>
		<log_verbosity>7</log_verbosity>
	</data>
</zumconfigurationxml>
)");
    // Set before reading, to show that a key the file lacks keeps its in-memory value and does not
    // fall back to the default.
    cfg.item(u"OPTIONS\\REFRESH_LOGSIZE"_s, u"1"_s);

    ASSERT_TRUE(cfg.ReadConfig());
    EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
    // A successful read clears the change flag that the assignment above had set.
    EXPECT_FALSE(cfg.ChangeWasMade());
    EXPECT_EQ(cfg.item(Verbosity), u"5"_s);
    EXPECT_EQ(cfg.item(u"OPTIONS\\KEEP_LOGS_FOR"_s), QString()) << "a present empty element empties the key";
    EXPECT_EQ(cfg.item(u"TIDEWELL\\TIDEWELL_CONNECTION_CUSTOMIZATIONS"_s), u";A=1 & <b> "_s);
    EXPECT_EQ(cfg.item(u"OPTIONS\\REFRESH_LOGSIZE"_s), u"1"_s) << "a key the file lacks keeps its value";
    EXPECT_EQ(cfg.item(u"OPTIONS\\ENCRYPT_PROTECT_CONFIG"_s), u"NO"_s);
    EXPECT_FALSE(cfg.ItemExists(u"OPTIONS\\NOT_A_KEY"_s));

    // Saving writes from the key table, so the unknown and lower-case elements are gone from the
    // new file.
    ASSERT_TRUE(cfg.SaveConfig());
    const QByteArray saved = readConfigBytes();
    EXPECT_FALSE(saved.contains("NOT_A_KEY"));
    EXPECT_FALSE(saved.contains("log_verbosity"));
    const auto reread = freshStore();
    ASSERT_TRUE(reread->ReadConfig());
    EXPECT_EQ(reread->item(Verbosity), u"5"_s);
    EXPECT_EQ(reread->item(u"TIDEWELL\\TIDEWELL_CONNECTION_CUSTOMIZATIONS"_s), u";A=1 & <b> "_s);
}

TEST_F(ConfigurationTest, EmptyDataKeepsEveryValue) {
    cfg.item(Verbosity, u"3"_s);
    const QStringList before = cfg.Keys();
    QStringList values;
    for (const QString& key : before)
        values << cfg.item(key);

    // configFile({}) writes an empty data element. Reading it succeeds and adds, drops, reorders
    // or changes no key.
    writeConfig(configFile({}));
    ASSERT_TRUE(cfg.ReadConfig());
    EXPECT_FALSE(cfg.ChangeWasMade());
    ASSERT_EQ(cfg.Keys(), before);
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(cfg.item(before[i]), values[i]);
}

// Each case sets the change flag first, then expects ReadConfig to fail, verbosity to stay 0
// although each file sets it to 5, and the flag to stay set.
TEST_F(ConfigurationTest, RejectedFilesChangeNothing) {
    const QString validateFailed = u"ValidateXMLFormat failed in ZumConfiguration.ReadConfig()."_s;
    const QString loadFailed = u"LoadXML() failed in ZumConfiguration.ReadConfig()."_s;
    const struct {
        const char* name;
        QByteArray content;
        QString lastLine;
    } cases[] = {
        {"upper-case root",
         "<ZUMCONFIGURATIONXML><spec version=\"1\" encrypted=\"False\"/><data>" + VerbosityFive +
             "</data></ZUMCONFIGURATIONXML>",
         validateFailed},
        {"other root", "<config><spec version=\"1\"/><data>" + VerbosityFive + "</data></config>",
         validateFailed},
        {"two data", configFile(VerbosityFive + "</data><data>"), validateFailed},
        {"two version elements",
         configFile(VerbosityFive, "version=\"1\" encrypted=\"False\"/><spec version=\"1\""), validateFailed},
        {"missing version element",
         "<zumconfigurationxml><data>" + VerbosityFive + "</data></zumconfigurationxml>", validateFailed},
        {"missing data", "<zumconfigurationxml><spec version=\"1\"/></zumconfigurationxml>", validateFailed},
        {"version 2", configFile(VerbosityFive, "version=\"2\" encrypted=\"False\""), validateFailed},
        {"no version", configFile(VerbosityFive, "encrypted=\"False\""), validateFailed},
        {"not well-formed", configFile(VerbosityFive).chopped(10), loadFailed},
        {"empty file", "", loadFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig(c.content);
        cfg.ChangeWasMade(true);
        lines.clear();

        EXPECT_FALSE(cfg.ReadConfig());
        EXPECT_EQ(cfg.item(Verbosity), u"0"_s);
        EXPECT_TRUE(cfg.ChangeWasMade());
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last(), c.lastLine);
        // Parse failures log a six-line block: separator, the loader message, a details heading,
        // the parser's non-empty reason, separator, then the failure line. Shape failures log the
        // failure line alone.
        if (c.lastLine == loadFailed) {
            ASSERT_EQ(lines.size(), 6);
            EXPECT_EQ(lines.mid(0, 3),
                      QStringList({HyphenLine,
                                   u"DocumentRoot.LoadXmlFile returned 0 in ZumConfiguration.LoadXML()"_s,
                                   u"    Details:"_s}));
            EXPECT_FALSE(lines[3].isEmpty());
            EXPECT_EQ(lines[4], HyphenLine);
        } else {
            EXPECT_EQ(lines.size(), 1);
        }
    }
}

TEST_F(ConfigurationTest, EncryptedSaveHidesDataAndReadsBack) {
    // The password holds an ampersand, angle brackets and a space, which a plain save writes as
    // entities and a literal space.
    cfg.item(u"K47105\\DB_CONN_PASSWORD"_s, u"s3cr&t <pw>"_s);
    cfg.item(Verbosity, u"4"_s);
    cfg.EncryptData(true);
    ASSERT_TRUE(cfg.SaveConfig());
    EXPECT_FALSE(cfg.ChangeWasMade());
    EXPECT_TRUE(lines.isEmpty());

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(QFile::encodeName(configPath()).constData()));
    const pugi::xml_node root = document.document_element();
    EXPECT_STREQ(root.child("spec").attribute("encrypted").value(), "True");
    // With encryption on, data holds no element children, and neither key names nor the escaped
    // password appear anywhere in the file.
    EXPECT_FALSE(
        root.child("data").find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; }));
    const QByteArray file = readConfigBytes();
    EXPECT_FALSE(file.contains("LOG_VERBOSITY"));
    // The password as a plain save writes it; its space and entity are outside base64's alphabet.
    const QByteArray plainPassword = "s3cr&amp;t &lt;pw&gt;";
    EXPECT_FALSE(file.contains(plainPassword));

    const auto reread = freshStore();
    ASSERT_TRUE(reread->ReadConfig());
    EXPECT_EQ(reread->item(u"K47105\\DB_CONN_PASSWORD"_s), u"s3cr&t <pw>"_s);
    EXPECT_EQ(reread->item(Verbosity), u"4"_s);
    EXPECT_EQ(reread->item(u"TARGET\\UNITCONVERT\\UNIT7\\TOUNIT"_s), u"\u00B5g/l"_s);
    // This is cfg's computed date, not the one the later-defined reread store would compute, so it
    // was decrypted from the file.
    EXPECT_EQ(reread->item(u"OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"_s), u"02-28-2026 00:00:00"_s);

    // The earlier encryption does not matter to the next save.
    ASSERT_TRUE(reread->SaveConfig());
    // reread never turned EncryptData on, so its save is plain and marked encrypted="False".
    EXPECT_TRUE(readConfigBytes().contains("<LOG_VERBOSITY>4</LOG_VERBOSITY>"));
    EXPECT_TRUE(readConfigBytes().contains("encrypted=\"False\""));
    EXPECT_TRUE(readConfigBytes().contains(plainPassword));
}

// A file deleted while the program runs is written again from what the program holds, passwords
// included: as encrypted as any other save.
TEST_F(ConfigurationTest, MissingFileIsWrittenAgainEncryptedWhenEncryptionIsOn) {
    // ReadConfig finds no file, so it writes one from the values held, password included, with the
    // same encryption and owner-only mode as SaveConfig.
    cfg.item(u"K47105\\DB_CONN_PASSWORD"_s, u"s3cret-pw"_s);
    cfg.EncryptData(true);
    ASSERT_TRUE(cfg.SaveConfig());
    ASSERT_TRUE(QFile::remove(configPath()));

    ASSERT_TRUE(cfg.ReadConfig());
    const QByteArray file = readConfigBytes();
    EXPECT_TRUE(file.contains("encrypted=\"True\"")) << file.toStdString();
    EXPECT_FALSE(file.contains("s3cret-pw"));
    EXPECT_EQ(fileMode(configPath()), 0600u);
    const auto reread = freshStore();
    ASSERT_TRUE(reread->ReadConfig());
    EXPECT_EQ(reread->item(u"K47105\\DB_CONN_PASSWORD"_s), u"s3cret-pw"_s);
}

// The log is read at verbosity 0: why the file could not be read must be in it.
TEST_F(ConfigurationTest, FileThatCannotBeOpenedLogsWhyAtEveryVerbosity) {
    logger.Verbosity(0);
    logger.WriteLog(u"opened"_s, 0); // the log is open before the reading user changes
    writeConfig(configFile(VerbosityFive));
    // The file gets no permission bits, and its directory lets other users only pass through, so
    // another user can reach the file but not open it.
    ASSERT_TRUE(QFile::setPermissions(configPath(), {}));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                      QFileDevice::ExeOther));
    lines.clear();
    {
        const AsOtherUser nobody;
        // The read happens while nobody exists; leaving the block destroys it before the log is
        // checked.
        EXPECT_FALSE(cfg.ReadConfig());
    }
    // At verbosity 0 the whole six-line block still appears, with the system's reason as its
    // detail, and the value stays at its default.
    EXPECT_EQ(lines,
              (QStringList{HyphenLine, u"DocumentRoot.LoadXmlFile returned 0 in ZumConfiguration.LoadXML()"_s,
                           u"    Details:"_s, u"Permission denied"_s, HyphenLine,
                           u"LoadXML() failed in ZumConfiguration.ReadConfig()."_s}));
    EXPECT_EQ(cfg.item(Verbosity), u"0"_s);
}

TEST_F(ConfigurationTest, UndecryptableDataIsLoggedAndReadingGoesOn) {
    cfg.EncryptData(true);
    ASSERT_TRUE(cfg.SaveConfig());
    QByteArray tampered = readConfigBytes();
    // Flips one byte 40 bytes past the start of the <data> tag; switching between A and B ensures
    // the byte really differs.
    const qsizetype middle = tampered.indexOf("<data>") + 40;
    tampered[middle] = tampered[middle] == 'A' ? 'B' : 'A';

    const QByteArray encrypted = R"(version="1" encrypted="True")";
    const struct {
        const char* name;
        QByteArray content;
        QString verbosity;
    } cases[] = {
        {"not base64", configFile("#not base64#", encrypted), u"0"_s},
        {"other key", configFile(*ConfigCipher(u"otherkey12"_s).Encrypt(VerbosityFive), encrypted), u"0"_s},
        {"altered text", tampered, u"0"_s},
        {"plain elements marked encrypted", configFile(VerbosityFive, encrypted), u"5"_s},
    };
    // Each case still reads successfully and logs one line. Unreadable ciphertext leaves the
    // default verbosity. Plain elements under encrypted="True" fail decryption, yet their values
    // are taken, giving 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig(c.content);
        lines.clear();
        EXPECT_TRUE(cfg.ReadConfig());
        EXPECT_EQ(lines, QStringList{DecryptFailed});
        EXPECT_EQ(cfg.item(Verbosity), c.verbosity);
        // Saving would put defaults over the settings that could not be read.
        EXPECT_FALSE(cfg.SaveConfig());
        EXPECT_EQ(readConfigBytes(), c.content);
    }
    // A clean read makes saving possible again after the refused saves above.
    writeConfig(configFile(VerbosityFive));
    ASSERT_TRUE(cfg.ReadConfig());
    EXPECT_TRUE(cfg.SaveConfig());
}

// Saving over a group- and world-readable file narrows it to owner read and write.
TEST_F(ConfigurationTest, SaveSetsOwnerOnlyModeOverAnExistingFile) {
    writeConfig(configFile(VerbosityFive));
    ASSERT_TRUE(QFile::setPermissions(configPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_EQ(fileMode(configPath()), 0644u);
    ASSERT_TRUE(cfg.SaveConfig());
    EXPECT_EQ(fileMode(configPath()), 0600u);
}

TEST_F(ConfigurationTest, FailedSaveKeepsOldFileAndChangeFlag) {
    ASSERT_TRUE(cfg.ReadConfig());
    const QByteArray before = readConfigBytes();

    // A key that cannot become an element stops the save before anything is written.
    cfg.DefineTree(u"OPTIONS\\NOT AN ELEMENT"_s, u"x"_s);
    cfg.item(Verbosity, u"6"_s);
    lines.clear();
    EXPECT_FALSE(cfg.SaveConfig());
    EXPECT_EQ(readConfigBytes(), before);
    EXPECT_TRUE(cfg.ChangeWasMade());
    EXPECT_TRUE(lines.isEmpty());

    // A path in a missing directory makes the save fail with five log lines, the second naming
    // SaveXML, and the change flag stays set.
    Configuration unwritable;
    unwritable.LogHandler(&logger);
    unwritable.DefineTree(Verbosity, u"0"_s);
    unwritable.path(dir.filePath(u"missing/k47105.xml"_s));
    unwritable.item(Verbosity, u"1"_s);
    EXPECT_FALSE(unwritable.SaveConfig());
    EXPECT_TRUE(unwritable.ChangeWasMade()) << "unsaved changes must stay flagged";
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[1], u"XMLTree.SaveXML returned 0 in ZumConfiguration.SaveXML()"_s);
    EXPECT_EQ(lines[2], u"    Details:"_s);

    lines.clear();
    // With neither file nor directory, ReadConfig tries to create the default, fails, logs that as
    // its last line, and keeps the assigned value 1.
    EXPECT_FALSE(unwritable.ReadConfig());
    EXPECT_EQ(lines.first(), u"Configuration file does not exist at "_s + unwritable.path());
    EXPECT_EQ(lines.last(),
              u"Unable to create default configuration file in ZumConfiguration.ReadConfig()."_s);
    EXPECT_EQ(unwritable.item(Verbosity), u"1"_s);
}

TEST_F(ConfigurationTest, ChangeFlagFollowsAssignmentsReadsAndSaves) {
    EXPECT_FALSE(cfg.ChangeWasMade());
    cfg.DefineTree(Verbosity, u"9"_s);
    // Definition trims the key and upper-cases it, so ' options\new_key ' becomes OPTIONS\NEW_KEY.
    cfg.DefineTree(u" options\\new_key "_s, u"v"_s);
    EXPECT_FALSE(cfg.ChangeWasMade()) << "defining never counts as a change";
    EXPECT_EQ(cfg.item(Verbosity), u"0"_s) << "a second definition keeps the value";
    EXPECT_TRUE(cfg.ItemExists(u"OPTIONS\\NEW_KEY"_s));

    cfg.item(Verbosity, u"0"_s);
    EXPECT_TRUE(cfg.ChangeWasMade()) << "assigning the present value still counts";
    ASSERT_TRUE(cfg.ReadConfig());
    EXPECT_FALSE(cfg.ChangeWasMade());
    cfg.item(Verbosity, u"2"_s);
    ASSERT_TRUE(cfg.SaveConfig());
    EXPECT_FALSE(cfg.ChangeWasMade());
}

TEST_F(ConfigurationTest, ItemFoldsCaseButItemExistsDoesNot) {
    // item upper-cases the key it is given, but ItemExists compares the key as written, so the
    // lower-case form is not found there.
    EXPECT_EQ(cfg.item(u"options\\log_verbosity"_s), u"0"_s);
    EXPECT_FALSE(cfg.ItemExists(u"options\\log_verbosity"_s));
    EXPECT_TRUE(cfg.ItemExists(Verbosity));
    EXPECT_FALSE(cfg.ItemExists({}));
    cfg.item(u"Options\\Log_Verbosity"_s, u"7"_s);
    EXPECT_EQ(cfg.item(Verbosity), u"7"_s);

    cfg.ChangeWasMade(false);
    const qsizetype count = cfg.Keys().size();
    // An undefined or empty key throws CodedError 10781 with the key upper-cased in the text, on
    // reading and on assignment. It adds no key and does not set the change flag.
    for (const QString& key : {u"options\\nope"_s, QString()}) {
        try {
            cfg.item(key, u"x"_s);
            ADD_FAILURE() << "undefined key accepted";
        } catch (const CodedError& error) {
            EXPECT_EQ(error.number(), 10781);
            EXPECT_EQ(error.text(), u"Key does not exist in TreeHash (KB10781): "_s + key.toUpper());
        }
        EXPECT_THROW(cfg.item(key), CodedError);
    }
    EXPECT_FALSE(cfg.ChangeWasMade());
    EXPECT_EQ(cfg.Keys().size(), count);
}

TEST_F(ConfigurationTest, PathIsTrimmedAndBlankPathCannotBeCreated) {
    // Surrounding spaces are trimmed. A blank path becomes empty, so the missing-file message ends
    // with nothing.
    cfg.path(u"  "_s + configPath() + u" "_s);
    EXPECT_EQ(cfg.path(), configPath());
    cfg.path(u"   "_s);
    EXPECT_FALSE(cfg.ReadConfig());
    EXPECT_EQ(lines.first(), u"Configuration file does not exist at "_s);
}

TEST_F(ConfigurationTest, DumpListsEveryKeyWithPasswordsMaskedAlsoInsideCustomizations) {
    // At verbosity 1 the dump writes nothing. At 2 it writes a separator, a heading, one line per
    // key in Keys() order and a closing separator.
    logger.Verbosity(1);
    cfg.dumpConfiguration();
    EXPECT_TRUE(lines.isEmpty());

    logger.Verbosity(2);
    cfg.item(u"K47105\\DB_CONN_PASSWORD"_s, u"hunter2"_s);
    cfg.item(u"TIDEWELL\\TIDEWELL_CONNECTION_CUSTOMIZATIONS"_s, u"Encrypt=yes;PWD=s3cret;"_s);
    cfg.item(u"K47105\\DB_CONN_CUSTOMIZATION"_s, u"password=\"a;b\""_s);
    cfg.dumpConfiguration();
    const QStringList keys = cfg.Keys();
    ASSERT_EQ(lines.size(), keys.size() + 3);
    EXPECT_EQ(lines.first(), HyphenLine);
    EXPECT_EQ(lines[1], u"Configuration Settings :"_s);
    EXPECT_EQ(lines.last(), HyphenLine);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(lines[i + 2], keys[i] + u" : "_s + cfg.Printable(keys[i]));
    }
    const QString all = lines.join(u'\n');
    // None of the listed texts may appear anywhere in the dump; the quoted value a;b is masked
    // whole, semicolon included.
    for (const QString& secret :
         {u"hunter2"_s, u"40962"_s, u"kv8rdq3w"_s, u"mt4ghz2p"_s, u"s3cret"_s, u"a;b"_s})
        EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
    EXPECT_TRUE(lines.contains(u"TIDEWELL\\TIDEWELL_CONNECTION_CUSTOMIZATIONS : Encrypt=yes;PWD=###;"_s));
    EXPECT_TRUE(lines.contains(u"K47105\\DB_CONN_CUSTOMIZATION : password=###"_s));
    EXPECT_TRUE(lines.contains(u"OPTIONS\\PASSWORD_PROTECT_CONFIG : NO"_s));

    Configuration silent; // without a logger there is nowhere to write
    silent.DefineTree(Verbosity, u"0"_s);
    silent.dumpConfiguration();
}

// One rule says which keys are secrets; customizations may hold secret pairs of any name.
TEST(ConfigurationSecretTest, SecretKeysAndSecretPairsAreMasked) {
    // MaskedValue and IsSecretKey must agree: a key is secret exactly when its whole value shows
    // as ###, even when the value is empty. The cases match key names without regard to case and
    // leave PASSWORD_PROTECT_ settings visible, as well as a PASSWORD segment that is not last.
    // Pair masking applies only to customization keys, where pairs named Password, PASSWD,
    // sslpassword and pwd are masked.
    const struct {
        QString key;
        QString value;
        QString shown;
    } cases[] = {
        {u"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD"_s, u"40962"_s, u"###"_s},
        {u"K47105\\DB_CONN_PASSWORD"_s, u"pw"_s, u"###"_s},
        {u"K47105\\TEMPLATE2\\DB_CONN_PASSWORD"_s, u"pw"_s, u"###"_s},
        {u"k47105\\db_conn_password"_s, u"pw"_s, u"###"_s},
        {u"K47105\\DB_CONN_PWD"_s, u"pw"_s, u"###"_s},
        {u"K47105\\DB_PASSWD"_s, u""_s, u"###"_s},
        {u"OPTIONS\\PASSWORD_PROTECT_CONFIG"_s, u"YES"_s, u"YES"_s},
        {u"OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT"_s, u"NO"_s, u"NO"_s},
        {u"PASSWORD\\USERNAME"_s, u"u"_s, u"u"_s},
        {u"K47105\\DB_CONN_USERNAME"_s, u"ReadOnly"_s, u"ReadOnly"_s},
        {u"K47105\\DB_CONN_CUSTOMIZATION"_s, u"Jet OLEDB:Database Password=mdb;Mode=Read"_s,
         u"Jet OLEDB:Database Password=###;Mode=Read"_s},
        {u"K47105\\TEMPLATE1\\DB_CONN_CUSTOMIZATION"_s, u"PASSWD=x;sslpassword=y;Port=1"_s,
         u"PASSWD=###;sslpassword=###;Port=1"_s},
        {u"TIDEWELL\\TIDEWELL_CONNECTION_CUSTOMIZATIONS"_s, u"Encrypt=yes;pwd=z"_s, u"Encrypt=yes;pwd=###"_s},
        {u"K47105\\LIMS_LOC"_s, u"PWD=not a connection string"_s, u"PWD=not a connection string"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Configuration::MaskedValue(c.key, c.value), c.shown) << c.key.toStdString();
        EXPECT_EQ(IsSecretKey(c.key), c.shown == u"###"_s) << c.key.toStdString();
    }
}
