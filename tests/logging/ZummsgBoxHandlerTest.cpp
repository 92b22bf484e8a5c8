/*
 * Applies the same checks to ZummsgBoxHandler with a ZumLoggerTXT log: silent answers derived from
 * the style, a preset from Answer that serves one box, and the framed log record. In interactive
 * mode the box goes to a callback set with setBoxShower, and ZumMsgBox passes that callback's
 * return value back.
 */
#include "logging/ZummsgBoxHandler.h"

#include "logging/ZumLoggerTXT.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(MsgBoxDefaults, SilentAnswerFollowsButtonSetAndDefaultFlag) {
    struct Case {
        int style;
        int answer;
    };
    // Same table as for the other handler; for example 3 gives 6, 3+256 gives 7 and 3+512 gives 2.
    const Case cases[] = {
        {0, 1},       {48, 1},      {1, 1}, {1 + 256, 2}, {1 + 512, 1}, {2, 3},
        {2 + 256, 4}, {2 + 512, 5}, {3, 6}, {3 + 256, 7}, {3 + 512, 2}, {36, 6},
        {292, 7},     {4 + 512, 6}, {5, 4}, {5 + 256, 2}, {6, 1},       {7 + 256, 1},
    };
    for (const Case& c : cases) {
        ZummsgBoxHandler handler;
        handler.SilentOperation(true);
        // A fresh handler per case, so a preset or earlier box cannot affect the next answer.
        EXPECT_EQ(handler.ZumMsgBox(u"?"_s, c.style), c.answer) << "style " << c.style;
    }
}

TEST(MsgBoxSilent, WritesTheBoxToTheLogAndPresetServesOneBox) {
    QTemporaryDir home;
    ZumLoggerTXT logger;
    logger.LogPath(home.path());
    logger.Enabled(true);
    logger.BufferLength(1);
    ZummsgBoxHandler handler;
    handler.LogHandler(&logger);
    handler.SilentOperation(true);

    EXPECT_EQ(handler.ZumMsgBox(u"Unable to read configuration at /x/k47105.xml"_s, 48,
                                u"Unable to start k47105"_s),
              1);
    handler.Answer(7);
    // Third argument empty, fourth the help file, fifth the context; the log shows HELPFILE and
    // CONTEXT but no TITLE for this box.
    EXPECT_EQ(handler.ZumMsgBox(u"Continue?"_s, 36, {}, u"help"_s, 12), 7);
    EXPECT_EQ(handler.ZumMsgBox(u"Again?"_s, 36), 6);

    QStringList lines;
    for (const QString& line : TestSupport::ReadLines(logger.CurrentFile()))
        lines << line.mid(11);
    // Both handlers write the same banner and closing rule, so the expected lines match the other
    // handler's word for word.
    const QString banner = QString(31, u'=') + u" SILENT ZUMMSGBOX "_s + QString(31, u'=');
    const QString closing(77, u'=');
    const QStringList expected{
        banner,
        u"PROMPT= Unable to read configuration at /x/k47105.xml"_s,
        u"BUTTONS= 48"_s,
        u"TITLE= Unable to start k47105"_s,
        u"ANSWER= OK"_s,
        closing,
        banner,
        u"PROMPT= Continue?"_s,
        u"BUTTONS= 36"_s,
        u"HELPFILE= help"_s,
        u"CONTEXT= 12"_s,
        u"ANSWER= NO"_s,
        closing,
        banner,
        u"PROMPT= Again?"_s,
        u"BUTTONS= 36"_s,
        u"ANSWER= YES"_s,
        closing,
    };
    EXPECT_EQ(lines, expected);
}

TEST(MsgBoxInteractive, ShowerGetsOnlyGivenPartsAndPresetIsIgnored) {
    ZummsgBoxHandler handler;
    // Seeded with values, so has_value() being false proves the shower ran and received empty
    // optionals for the title and context not passed.
    std::optional<QString> seenTitle = u"unset"_s;
    std::optional<int> seenContext = 99;
    handler.setBoxShower([&](const QString&, int, const std::optional<QString>& title,
                             const std::optional<QString>&, const std::optional<int>& context) {
        seenTitle = title;
        seenContext = context;
        // This return value, not the preset 6, is what ZumMsgBox yields.
        return 2;
    });
    handler.Answer(6);
    EXPECT_EQ(handler.ZumMsgBox(u"Sure?"_s, 1), 2);
    EXPECT_FALSE(seenTitle.has_value());
    EXPECT_FALSE(seenContext.has_value());
}

} // namespace
