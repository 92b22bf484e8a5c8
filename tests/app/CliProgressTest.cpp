// The import's progress on a terminal (one line redrawn in place) and in a file (plain lines).
#include "app/CliProgress.h"

#include <QRegularExpression>
#include <cstdio>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// What the progress wrote into a stream of its own.
class ProgressOutput {
public:
    // open_memstream hands out a FILE* writing into a buffer it allocates and grows; buffer and
    // size are updated on fflush and fclose.
    ProgressOutput() { stream = open_memstream(&buffer, &size); }
    ~ProgressOutput() {
        if (stream)
            std::fclose(stream);
        // The buffer stays owned by the caller after fclose and must be freed with free.
        std::free(buffer);
    }
    QString text() {
        // Without the flush, buffer and size would not yet hold the latest writes.
        std::fflush(stream);
        return QString::fromUtf8(buffer, static_cast<qsizetype>(size));
    }

    FILE* stream = nullptr;

private:
    char* buffer = nullptr;
    size_t size = 0;
};

// Facility 1 writes three values and facility 2 writes one, so four are written in all.
void RunTwoFacilities(CliProgress& progress) {
    progress.FacilityStarted(1, 2, u"PLANT1"_s);
    progress.RecordsLoaded(40);
    for (int i = 0; i < 3; ++i)
        progress.ValueWritten();
    progress.FacilityStarted(2, 2, u"PLANT2"_s);
    progress.RecordsLoaded(40);
    progress.ValueWritten();
    progress.Finish();
}

TEST(CliProgress, OnATerminalOneLineIsRedrawnInPlace) {
    ProgressOutput output;
    // True selects terminal mode: each update starts with \r to return to the line start and ends
    // with \033[K, which clears the rest of the line.
    CliProgress progress(output.stream, true);
    progress.FacilityStarted(1, 2, u"PLANT1"_s);
    EXPECT_EQ(output.text(), u"\rfacility 1 of 2 (PLANT1): loading records ...\033[K"_s);
    // Other output on the terminal: the line goes away and comes back.
    progress.Hide();
    EXPECT_TRUE(output.text().endsWith(u"\r\033[K"_s));
    progress.Show();
    EXPECT_TRUE(output.text().endsWith(u"\rfacility 1 of 2 (PLANT1): loading records ...\033[K"_s));

    RunTwoFacilities(progress);
    const QString text = output.text();
    // Redraws never end a line, so the one newline is the one Finish writes after the last state.
    EXPECT_EQ(text.count(u'\n'), 1) << text.toStdString();
    EXPECT_TRUE(QRegularExpression(u"\rfacility 2 of 2 \\(PLANT2\\): 40 records, 1 values written, \\d+ "
                                   u"values/s\033\\[K\n$"_s)
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    EXPECT_EQ(progress.ValuesWritten(), 4);
}

TEST(CliProgress, ElsewhereEachFacilityGetsAStartAndAnEndLine) {
    ProgressOutput output;
    // False selects plain mode, where Hide and Show write nothing.
    CliProgress progress(output.stream, false);
    RunTwoFacilities(progress);
    progress.Hide();
    progress.Show();
    const QStringList lines = output.text().split(u'\n');
    // Two lines per facility, plus the empty string after the final newline, make 5.
    ASSERT_EQ(lines.size(), 5) << output.text().toStdString();
    EXPECT_EQ(lines[0], u"facility 1 of 2 (PLANT1): loading records ..."_s);
    EXPECT_TRUE(lines[1].startsWith(u"facility 1 of 2 (PLANT1): 40 records, 3 values written, "_s))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], u"facility 2 of 2 (PLANT2): loading records ..."_s);
    EXPECT_TRUE(lines[3].startsWith(u"facility 2 of 2 (PLANT2): 40 records, 1 values written, "_s))
        << lines[3].toStdString();
    EXPECT_EQ(lines[4], u""_s);
    EXPECT_FALSE(output.text().contains(u'\r'));
}

} // namespace
