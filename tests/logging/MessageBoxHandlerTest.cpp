/*
 * Checks MessageBoxHandler in its two modes. In silent mode Show never asks the prompt object; it
 * returns an answer derived from the style value, or one preset with Answer, and writes a framed
 * record of the box to the attached LogWriter. In interactive mode it hands the box to the object
 * set with setPrompt and returns that object's answer, ignoring any preset.
 */
#include "logging/MessageBoxHandler.h"

#include "logging/LogWriter.h"
#include "support/RecordingBoxes.h"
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
    // Traced from the table: style 1 gives 1, 1+256 gives 2, 1+512 stays 1; style 2 gives 3, 4 or
    // 5 as 0, 256 or 512 is added; 36 and 292 (36+256) give 6 and 7.
    const Case cases[] = {
        {0, 1},       {48, 1},      {1, 1}, {1 + 256, 2}, {1 + 512, 1}, {2, 3},
        {2 + 256, 4}, {2 + 512, 5}, {3, 6}, {3 + 256, 7}, {3 + 512, 2}, {36, 6},
        {292, 7},     {4 + 512, 6}, {5, 4}, {5 + 256, 2}, {6, 1},       {7 + 256, 1},
    };
    for (const Case& c : cases) {
        // A fresh handler per case, so no preset answer or earlier state carries over.
        MessageBoxHandler handler;
        handler.SilentOperation(true);
        EXPECT_EQ(handler.Show(u"?"_s, c.style), c.answer) << "style " << c.style;
    }
}

TEST(MsgBoxSilent, WritesTheBoxToTheLogAndPresetServesOneBox) {
    QTemporaryDir home;
    LogWriter logger;
    logger.LogPath(home.path());
    logger.Enabled(true);
    logger.BufferLength(1);
    MessageBoxHandler handler;
    handler.LogHandler(&logger);
    handler.SilentOperation(true);

    EXPECT_EQ(
        handler.Show(u"Unable to read configuration at /x/k47105.xml"_s, 48, u"Unable to start k47105"_s), 1);
    // The preset answers only the next box: "Continue?" returns 7, and the box after it falls back
    // to the style's answer, 6.
    handler.Answer(7);
    EXPECT_EQ(handler.Show(u"Continue?"_s, 36, {}, u"help"_s, 12), 7);
    EXPECT_EQ(handler.Show(u"Again?"_s, 36), 6);

    QStringList lines;
    for (const QString& line : TestSupport::ReadLines(logger.CurrentFile()))
        lines << line.mid(11);
    // The opening banner is 31 '=' on each side of the 18-character label, 80 in all; the closing
    // rule is 77 '='.
    const QString banner = QString(31, u'=') + u" SILENT ZUMMSGBOX "_s + QString(31, u'=');
    const QString closing(77, u'=');
    // Only parts passed to Show get a line: the braced empty title writes no TITLE line, and
    // HELPFILE and CONTEXT appear only for the box that gave them; ANSWER shows the returned value
    // as a word.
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

TEST(MsgBoxInteractive, PromptGetsOnlyGivenPartsAndPresetIsIgnored) {
    MessageBoxHandler handler;
    RecordingBoxes prompt;
    prompt.answer = 2;
    // With a prompt set and silent mode off, Show returns the prompt's answer, 2, not the preset
    // 6.
    handler.setPrompt(&prompt);
    handler.Answer(6);
    EXPECT_EQ(handler.Show(u"Sure?"_s, 1), 2);
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].prompt, u"Sure?"_s);
    EXPECT_EQ(prompt.boxes[0].style, 1);
    // Parts not passed reach the prompt as empty optionals, not as empty strings or zero.
    EXPECT_FALSE(prompt.boxes[0].title.has_value());
    EXPECT_FALSE(prompt.boxes[0].context.has_value());
}

TEST(MsgBoxSilent, PromptIsNeverAsked) {
    MessageBoxHandler handler;
    RecordingBoxes prompt;
    handler.setPrompt(&prompt);
    handler.SilentOperation(true);
    // The style's answer, 7 here, still comes back while the recording prompt stays empty.
    EXPECT_EQ(handler.Show(u"Sure?"_s, 4 + 256), 7);
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

} // namespace
