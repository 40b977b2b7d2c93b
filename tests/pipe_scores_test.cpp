// A score list from a pipe is copied, as it is read, into an unnamed file
// in the folder for temporary files, and read twice from there: the
// figures are the ones of the same text in a file, and a folder that
// cannot take the copy is named in a message that says so.

#include "cli/input.h"
#include "cli/score_lines.h"
#include "sheet/statistics.h"
#include "tests/folder_test.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <variant>
#include <vector>

namespace tallimer {
namespace {

class PipeScoresTest : public FolderTest {
protected:
    // The texts of the figures of the inputs (files by name, and "|TEXT"
    // for TEXT written through a pipe), or the message of the run's error.
    static std::variant<ResultTexts, std::string> Texts(const std::vector<std::string>& names)
    {
        std::vector<int> ends;
        std::vector<std::thread> writers;
        std::deque<cli::Input> inputs;
        for (const std::string& name : names) {
            if (!name.starts_with('|')) {
                inputs.emplace_back(name);
                continue;
            }
            int fds[2];
            EXPECT_EQ(pipe(fds), 0);
            inputs.emplace_back("/dev/fd/" + std::to_string(fds[0]));
            ends.push_back(fds[0]);
            writers.emplace_back([fd = fds[1], text = name.substr(1)] {
                for (std::size_t at = 0; at < text.size();) {
                    const ssize_t wrote = write(fd, text.data() + at, text.size() - at);
                    if (wrote <= 0)
                        break;
                    at += static_cast<std::size_t>(wrote);
                }
                close(fd);
            });
        }
        // The writers block until each pipe is read, in order.
        std::variant<ResultTexts, std::string> texts;
        try {
            cli::Scores scores(inputs, '.');
            texts = FormatFigures(ComputeFigures(scores), '.');
        } catch (const std::exception& e) {
            texts = e.what();
        }
        // A run that stopped early leaves writers blocked on their pipes:
        // with every read end closed, their writes fail and they end.
        std::signal(SIGPIPE, SIG_IGN);
        inputs.clear();
        for (int fd : ends)
            close(fd);
        for (std::thread& writer : writers)
            writer.join();
        return texts;
    }
};

// Scores of every form: whole and one-decimal short ones, ones past a
// log word (7000.5, 12.25, -3), blank lines and CR LF, over several pieces
// with lines cut at the pieces' ends.
std::string Scores(std::size_t count, bool lastLineEnds)
{
    static const char* const forms[] = {"85", "90.5", "7000.5", "12.25", "-3", "", "  60 ", "100\r", "0.1"};
    std::string text = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < count; ++i)
        text += std::string(forms[(i * 7 + i / 3) % std::size(forms)]) + '\n';
    if (!lastLineEnds)
        text += "59.9";
    return text;
}

TEST_F(PipeScoresTest, APipeGivesWhatTheSameFileGives)
{
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"many pieces, the last line without its end", Scores(600000, false)}, // about 3.5 MiB
        {"the last line ends", Scores(1000, true)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        const std::string file = Write("s.txt", c.text).string();
        const auto fromFile = Texts({file});
        ASSERT_EQ(fromFile.index(), 0u) << c.name << ": " << std::get<1>(fromFile);
        EXPECT_EQ(Texts({"|" + c.text}), fromFile) << c.name;
        // Pipes and files in one run keep their order.
        const std::string half = Write("half.txt", Scores(999, true)).string();
        EXPECT_EQ(Texts({"|" + c.text, half, "|" + c.text}), Texts({file, half, file})) << c.name;
    }
}

// The copy of a pipe goes to $TMPDIR: a full disk there, or a folder that
// is not there, is an error that names it, and no copy is left behind.
TEST_F(PipeScoresTest, APipesCopyGoesToTheFolderForTemporaryFiles)
{
    const std::filesystem::path full = dir_ / "full";
    SmallDisk disk(full, "1m");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.reason();
    const char* const before = std::getenv("TMPDIR");
    const std::string text = Scores(600000, true); // about 3.5 MiB

    setenv("TMPDIR", full.c_str(), 1);
    const auto onFull = Texts({"|" + text});
    setenv("TMPDIR", (dir_ / "gone").c_str(), 1);
    const auto onGone = Texts({"|" + text});
    setenv("TMPDIR", full.c_str(), 1);
    const auto small = Texts({"|" + Scores(1000, true)});
    if (before)
        setenv("TMPDIR", before, 1);
    else
        unsetenv("TMPDIR");

    ASSERT_EQ(onFull.index(), 1u);
    EXPECT_TRUE(std::get<1>(onFull).starts_with("/dev/fd/")) << std::get<1>(onFull);
    EXPECT_TRUE(std::get<1>(onFull).ends_with(": cannot keep a copy in " + full.string() +
                                              ", the folder for temporary files (TMPDIR): No space left on device"))
        << std::get<1>(onFull);
    ASSERT_EQ(onGone.index(), 1u);
    EXPECT_NE(std::get<1>(onGone).find("cannot keep a copy in " + (dir_ / "gone").string() +
                                       ", the folder for temporary files (TMPDIR): No such file or directory"),
              std::string::npos)
        << std::get<1>(onGone);
    const std::string smallFile = Write("small.txt", Scores(1000, true)).string();
    EXPECT_EQ(small, Texts({smallFile})); // what fits is read
    EXPECT_TRUE(std::filesystem::is_empty(full));
}

} // namespace
} // namespace tallimer
