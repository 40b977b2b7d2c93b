// A score list from a pipe is read once: its second pass replays the
// scores the first kept in a log, and when the log cannot take them all,
// the pipe's text from where it filled up. Either way the figures are the
// ones of the same text read twice from a file.

#include "cli/input.h"
#include "cli/score_lines.h"
#include "cli/score_log.h"
#include "sheet/statistics.h"
#include "tests/folder_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tallimer {
namespace {

class PipeScoresTest : public FolderTest {
protected:
    // The texts of the figures of the inputs: files by name, and "|TEXT"
    // for TEXT written through a pipe.
    static ResultTexts Texts(const std::vector<std::string>& names, std::uint64_t logLimit)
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
        ResultTexts texts;
        try {
            cli::Scores scores(inputs, '.', logLimit);
            texts = FormatFigures(ComputeFigures(scores), '.');
        } catch (...) {
            ADD_FAILURE() << "the scores could not be read";
        }
        for (std::thread& writer : writers)
            writer.join();
        for (int fd : ends)
            close(fd);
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
    constexpr std::uint64_t kChunk = cli::ListLog::kChunkBytes;
    const std::string many = Scores(600000, false); // about 3.5 MiB
    // As many short scores as one chunk of the log holds, and a last line
    // without its end that the log cannot take.
    std::string oneChunkAndOne;
    for (std::size_t i = 0; i < kChunk / 2; ++i)
        oneChunkAndOne += "7\n";
    oneChunkAndOne += "8";
    const struct {
        const char* name;
        std::string text;
        std::uint64_t logLimit;
    } cases[] = {
        {"all in the log", many, UINT64_MAX},
        {"no room in the log: the whole text is kept", many, 0},
        {"the log fills up in the first piece", many, kChunk},
        {"the log fills up in a later piece", many, 5 * kChunk},
        {"the log fills up at the last line", oneChunkAndOne, kChunk},
        {"the last line ends", Scores(1000, true), 0},
        {"empty", "", UINT64_MAX},
    };
    for (const auto& c : cases) {
        const std::string file = Write("s.txt", c.text).string();
        const ResultTexts fromFile = Texts({file}, UINT64_MAX);
        EXPECT_EQ(Texts({"|" + c.text}, c.logLimit), fromFile) << c.name;
        // Pipes and files in one run keep their order and their own logs.
        const std::string half = Write("half.txt", Scores(999, true)).string();
        EXPECT_EQ(Texts({"|" + c.text, half, "|" + c.text}, c.logLimit), Texts({file, half, file}, UINT64_MAX))
            << c.name;
    }
}

} // namespace
} // namespace tallimer
