// The report tool's words: its messages in the user's language and in the
// English that scripts read, and its standard options.

#include "base/build_settings.h"
#include "tests/folder_test.h"
#include "tests/process.h"
#include "tests/zip_part.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace tallimer {
namespace {

namespace fs = std::filesystem;

// The zh_CN.UTF-8 locale, generated once into a folder of the test's own
// (a machine need not have it): empty when localedef failed.
class ChineseLocale {
public:
    // The first call runs localedef, and later calls get the same answer, a failure included, so
    // nothing is tried twice. The reference stays good until the program ends, when the static
    // object's destructor removes the folder.
    static const fs::path& Folder()
    {
        static const ChineseLocale locale;
        return locale.folder_;
    }

private:
    ChineseLocale()
    {
        // mkdtemp writes the real name over the six X's, so this must be a writable array and not
        // a pointer to a literal.
        char templ[] = "/tmp/tallimer-locale-XXXXXX";
        if (!mkdtemp(templ))
            return;
        const fs::path folder = templ;
        ProcessOptions options;
        options.folder = folder;
        options.env = {"PATH=/usr/bin:/bin"};
        // localedef exits 1 for warnings about the locale's source; the
        // locale is made all the same.
        const Outcome made =
            RunProcess({"/usr/bin/localedef", "-i", "zh_CN", "-f", "UTF-8", (folder / "zh_CN.UTF-8").string()}, options);
        // Both signs are needed: a compiled LC_CTYPE on disk and an exit status of 0 or 1.
        // Otherwise folder_ stays empty, which is how Chinese() learns that there is no locale.
        if (fs::exists(folder / "zh_CN.UTF-8" / "LC_CTYPE") && (made.status == 0 || made.status == 1))
            folder_ = folder;
    }
    ~ChineseLocale()
    {
        // The overload with an error code does not throw for a file that cannot be removed. An
        // exception leaving a destructor would end the test program.
        std::error_code ignored;
        if (!folder_.empty())
            fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
};

class MessagesTest : public FolderTest {
protected:
    // The tool run in the test folder with only the given variables.
    Outcome Run(std::vector<std::string> args, std::vector<std::string> env, const std::string& input = "")
    {
        // The program's path goes in front, so the cases below list only what a user types after
        // the command's name.
        args.insert(args.begin(), TALLIMER_REPORT);
        ProcessOptions options;
        options.folder = dir_;
        options.env = std::move(env);
        // Added to whatever the case passes, so the machine's own time zone plays no part in the
        // output.
        options.env.push_back("TZ=UTC");
        options.input = input;
        return RunProcess(std::move(args), options);
    }

    // The variables of a Chinese desktop; skips the test where the locale
    // cannot be made.
    std::vector<std::string> Chinese()
    {
        // The empty list is only a signal. GTEST_SKIP returns from the function it stands in
        // without a value, so it cannot be used here, and NEED_CHINESE does the skipping in the
        // test body.
        if (ChineseLocale::Folder().empty())
            return {};
        // LOCPATH makes the C library look for the locale in the test's folder. The order matters:
        // FailuresInEnglishAndChinese takes LOCPATH by its index, 1.
        return {"LANG=zh_CN.UTF-8", "LOCPATH=" + ChineseLocale::Folder().string()};
    }
};

// A macro and not a function, because the return inside GTEST_SKIP has to leave the test itself.
// Use it before the list is indexed or passed to Run.
#define NEED_CHINESE(env)                                                                                     \
    if ((env).empty())                                                                                        \
    GTEST_SKIP() << "localedef could not make zh_CN.UTF-8 (the locales package and its zh_CN source needed)"

TEST_F(MessagesTest, FailuresInEnglishAndChinese)
{
    const std::vector<std::string> chinese = Chinese();
    NEED_CHINESE(chinese);
    // The bad cell stands in the file's second line, under the header, which is why the message
    // expected below says t.csv:2.
    Write("t.csv", "班级,数学\n一班,8x\n");
    Write("short.csv", "班级,数学\n一班\n");
    Write("cut.xlsx", "PK\3\4junkjunkjunkjunkjunkjunkjunkjunk"); // a workbook cut short
    // The .xls reader's reasons are its own: said in Chinese too.
    Write("cut.xls", std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + "junkjunkjunkjunkjunkjunkjunkjunk");
    // Its first sheet hidden, its second of instructions (make_fixtures.py).
    fs::copy_file(TALLIMER_SOURCE_DIR "/tests/fixtures/workbook/hidden.xlsx", dir_ / "h.xlsx");
    // LibreOffice's workbook with an entity of HTML in its shared strings,
    // which expat finds in its own English words.
    fs::copy_file(TALLIMER_SOURCE_DIR "/tests/fixtures/workbook/school.xlsx", dir_ / "part.xlsx");
    // The function edits the part's text in place, and RewritePart puts the result back into the
    // copied workbook; the fixture itself is not touched.
    tests::RewritePart(dir_ / "part.xlsx", "xl/sharedStrings.xml", [](std::string& text) {
        // A failed ASSERT leaves only this lambda, not the test. It still keeps the next line from
        // calling replace with npos, which would throw.
        ASSERT_NE(text.find("缺考"), std::string::npos);
        text.replace(text.find("缺考"), 0, "&nbsp;");
    });
    // Each row is one failure with a single exit status and its text in both languages; the
    // language may change the words but not the status.
    const struct {
        std::vector<std::string> args;
        // Standard input for the tool. Only the first row, which names no file, depends on it, and
        // the message then calls the input "-".
        std::string input;
        // In these rows 1 means the data could not be read as scores, 2 a file that is not there,
        // and 64 a mistake in the command line, which includes naming a column the file lacks.
        int status;
        std::string english;
        std::string chinese;
    } cases[] = {
        {{}, "85\nabc\n", 1, "-:2: 'abc' is not a valid floating point value.\n", "-:2: “abc”不是有效的数值。\n"},
        {{"--column", "数学", "t.csv"}, "", 1, "t.csv:2: column 数学: '8x' is not a valid floating point value.\n",
         "t.csv:2: 列 数学：“8x”不是有效的数值。\n"},
        {{"--column", "数学", "short.csv"}, "", 1, "short.csv:2: column 数学: the row has only 1 cell\n",
         "short.csv:2: 列 数学：该行只有 1 个单元格\n"},
        {{"missing.txt"}, "", 2, "tallimer-report: missing.txt: No such file or directory\n",
         "tallimer-report: missing.txt: 没有那个文件或目录\n"},
        {{"--jsn"}, "", 64, "tallimer-report: unknown option --jsn\nTry 'tallimer-report --help'.\n",
         "tallimer-report: 未知选项 --jsn\n请用 “tallimer-report --help” 查看用法。\n"},
        {{"--c"}, "", 64,
         "tallimer-report: option --c is ambiguous: it could be --csv, --column\nTry 'tallimer-report --help'.\n",
         "tallimer-report: 选项 --c 有歧义：可能是 --csv, --column\n请用 “tallimer-report --help” 查看用法。\n"},
        {{"--column", "物理", "t.csv"}, "", 64,
         "tallimer-report: no column '物理' in t.csv; its columns are: 班级, 数学\nTry 'tallimer-report --help'.\n",
         "tallimer-report: t.csv 中没有列“物理”；其所有列为：班级, 数学\n请用 “tallimer-report --help” 查看用法。\n"},
        // A message of the workbook reader, a module of the tool's own,
        // which says libzip's reasons in its own words.
        {{"--column", "数学", "cut.xlsx"}, "", 1,
         "cut.xlsx: the workbook is damaged: it is no ZIP archive, or one cut short; open it in a spreadsheet program "
         "and save it again\n",
         "cut.xlsx: 工作簿 已损坏：其不是 ZIP 压缩包，或已被截断；请在电子表格程序中打开并重新保存\n"},
        {{"--column", "数学", "cut.xls"}, "", 1,
         "cut.xls: the workbook is damaged: its container's header is not valid; open it in a spreadsheet program and "
         "save it again\n",
         "cut.xls: 工作簿 已损坏：其容器的文件头无效；请在电子表格程序中打开并重新保存\n"},
        {{"--column", "数学", "part.xlsx"}, "", 1,
         "part.xlsx: the workbook's part xl/sharedStrings.xml is damaged: its XML refers to an entity it does not "
         "define at line 2, column 1996; open it in a spreadsheet program and save it again\n",
         "part.xlsx: 工作簿的部件 xl/sharedStrings.xml 已损坏：其 XML 引用了未定义的实体（第 2 行第 1996 列）；"
         "请在电子表格程序中打开并重新保存\n"},
        {{"--column", "物理", "--verbose", "h.xlsx"}, "", 64,
         "tallimer-report: h.xlsx: sheet 说明\ntallimer-report: no column '物理' in h.xlsx; its columns are: 填写说明\n"
         "Try 'tallimer-report --help'.\n",
         "tallimer-report: h.xlsx：工作表 说明\ntallimer-report: h.xlsx 中没有列“物理”；其所有列为：填写说明\n"
         "请用 “tallimer-report --help” 查看用法。\n"},
        {{"--full-mark", "5"}, "", 64,
         "tallimer-report: --full-mark needs a whole number from 10 to 1000, or a list such as 语文=150,数学=150,100\n"
         "Try 'tallimer-report --help'.\n",
         "tallimer-report: --full-mark 需要 10 到 1000 之间的整数，或如 语文=150,数学=150,100 的列表\n"
         "请用 “tallimer-report --help” 查看用法。\n"},
    };
    // C and English keep the tool's English word for word, whatever
    // LANGUAGE asks for, as scripts expect.
    const std::vector<std::vector<std::string>> englishes = {
        {"LANG=C"}, {"LANG=C", "LANGUAGE=zh_CN"}, {"LANG=en_US.UTF-8"}, {"LC_ALL=C", "LANG=zh_CN.UTF-8"}};
    // Every case runs five times: once under each of the four English settings and once in
    // Chinese.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        for (const std::vector<std::string>& english : englishes) {
            std::vector<std::string> env = english;
            // The Chinese locale can be found in the English runs too, so English has to come from
            // the language settings and not from the locale being absent.
            env.push_back(chinese[1]);
            const Outcome outcome = Run(c.args, env, c.input);
            EXPECT_EQ(outcome.status, c.status);
            // The last variable differs in all four settings, so it is enough to tell which one
            // failed. LOCPATH was added to the copy, not to this list.
            EXPECT_EQ(outcome.err, c.english) << english.back();
            // A failure writes to the error stream alone, so a script reading standard output gets
            // nothing it could mistake for a result.
            EXPECT_EQ(outcome.out, "");
        }
        const Outcome outcome = Run(c.args, chinese, c.input);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.chinese);
        EXPECT_EQ(outcome.out, "");
    }
}

// The options a help text names, "--json" and the like, in order: a "-h"
// or "--" and letters after a blank, a bracket or a line's start.
std::vector<std::string> OptionsNamed(const std::string& help)
{
    std::vector<std::string> names;
    for (std::size_t i = help.find('-'); i != std::string::npos; i = help.find('-', i + 1)) {
        // A hyphen inside a word is no option: the one in "tallimer-report" follows a letter and
        // is passed over. One at the very start of the text counts.
        if (i > 0 && help[i - 1] != ' ' && help[i - 1] != '[' && help[i - 1] != '\n')
            continue;
        std::size_t end = i + 1;
        // Hyphens within the name are taken too, so "--full-mark" stays whole, while a blank, "="
        // or bracket ends it.
        if (help.compare(i, 2, "--") == 0)
            for (end = i + 2; end < help.size() && ((help[end] >= 'a' && help[end] <= 'z') || help[end] == '-');)
                ++end;
        else if (help.compare(i, 3, "-h,") == 0)
            end = i + 2;
        // A bare "--" ends at i + 2 and a lone "-" at i + 1, so both are dropped. "-h" also ends
        // at i + 2 and needs its own test, which asks for the comma after it.
        if (end > i + 2 || help.compare(i, 3, "-h,") == 0) {
            names.push_back(help.substr(i, end - i));
            // The search goes on right after the name. In "  -h, --help" the first find is at 2
            // and gives "-h"; the next starts at 4 and finds "--help" at 6.
            i = end - 1;
        }
    }
    return names;
}

TEST_F(MessagesTest, ChineseHelpNamesEveryOption)
{
    const std::vector<std::string> chinese = Chinese();
    NEED_CHINESE(chinese);
    const Outcome english = Run({"--help"}, {"LANG=C"});
    const Outcome translated = Run({"--help"}, chinese);
    ASSERT_EQ(english.status, 0);
    ASSERT_EQ(translated.status, 0);
    // A help text changed without its translation falls back to English.
    EXPECT_TRUE(translated.out.starts_with("用法: tallimer-report ")) << translated.out;
    EXPECT_NE(translated.out.find("tallimer-report --column 数学 --group 班级"), std::string::npos);
    // The English text sets the measure: as a list it fixes the order and the repeats, and as a
    // set below it fixes which options exist. A new option must be added to that set as well as to
    // both help texts.
    const std::vector<std::string> named = OptionsNamed(english.out);
    EXPECT_EQ(OptionsNamed(translated.out), named);
    // Every option the tool takes, each named at least once.
    EXPECT_EQ(std::set<std::string>(named.begin(), named.end()),
              (std::set<std::string>{"-h", "--help", "--version", "--json", "--csv", "--unit", "--record", "--column",
                                     "--group", "--header", "--tab", "--delimiter", "--full-mark", "--absent",
                                     "--sheet", "--skip", "--decimal-mark", "--verbose", "--subjects",
                                     "--total", "--xlsx", "--pdf", "--title", "--rates", "--step", "--one-point"}));
}

TEST_F(MessagesTest, HelpAndVersionAnsweredAlone)
{
    const Outcome help = Run({"--help"}, {"LANG=C"});
    // These two checks stop the test early, since the cases below compare against this output and
    // an empty or wrong text would prove nothing.
    ASSERT_EQ(help.status, 0);
    ASSERT_TRUE(help.out.starts_with("Usage: tallimer-report ")) << help.out;
    const std::string version = std::string("tallimer-report (Tallimer) ") + build::kVersion + "\n" +
                                build::kRightsText + "\n" + build::kLicenseText + "\n";
    // The abbreviations are long enough to be unique: "--hel" rules out --header, and "--vers"
    // rules out --verbose. The rows with missing.txt show that help and version are answered
    // without the file being opened, as the status is 0 and not 2.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-h"}, help.out},
        {{"--hel"}, help.out},
        {{"--json", "-h", "missing.txt"}, help.out},
        {{"--version"}, version},
        {{"--vers"}, version},
        {{"missing.txt", "--versi"}, version},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Outcome outcome = Run(c.args, {"LANG=C"});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST_F(MessagesTest, OptionFormsAndAbbreviationsAgree)
{
    Write("a.txt", "85\n90.5\n");
    // A file whose name looks like an option, to be reached only after "--".
    Write("-x.txt", "77\n");
    // Goes to the tool's standard input, which is what the groups without a file name read.
    const std::string scores = "85\n90.5\n77\n";
    // Each group gives one output, however the options are written.
    const std::vector<std::vector<std::vector<std::string>>> groups = {
        {{"--json", "--unit", "一班", "--full-mark", "150"},
         {"--json", "--unit=一班", "--full-mark=150"},
         {"--js", "--un", "一班", "--fu=150"},
         {"--full", "150", "--jso", "--u=一班"}},
        {{"--json", "a.txt", "--", "-x.txt"}, {"a.txt", "--json", "--", "-x.txt"}, {"a.txt", "--js", "--", "-x.txt"}},
        {{"--csv", "--unit", "-"}, {"--cs", "--unit=-"}},
    };
    for (const auto& group : groups) {
        // The group's first form gives the output the others must match. The loop runs it again
        // too, so output that varied from run to run would also fail.
        const Outcome first = Run(group.front(), {"LANG=C"}, scores);
        EXPECT_EQ(first.status, 0);
        for (const std::vector<std::string>& args : group) {
            SCOPED_TRACE(args.front() + " " + args.back());
            const Outcome outcome = Run(args, {"LANG=C"}, scores);
            EXPECT_EQ(outcome.err, "");
            EXPECT_EQ(outcome.out, first.out);
        }
    }
    // "--" ends the options: what follows is a file, however it looks.
    const Outcome ended = Run({"--json", "--", "-x.txt"}, {"LANG=C"});
    EXPECT_EQ(ended.status, 0);
    // The comma is part of the search, so a count of 10 or 12 does not pass for 1.
    EXPECT_NE(ended.out.find("\"count\":1,"), std::string::npos) << ended.out;
    const Outcome named = Run({"--", "--json"}, {"LANG=C"});
    // After "--" even a real option's name is a file name. No such file exists in the test folder,
    // so this is status 2 and not a usage mistake.
    EXPECT_EQ(named.status, 2);
    EXPECT_EQ(named.err, "tallimer-report: --json: No such file or directory\n");
}

TEST_F(MessagesTest, UsageMistakesExit64)
{
    // Abbreviations are resolved before the other checks: "--uni" is reported as --unit, and
    // "--unit=a" with "--un" counts as the same option given twice. An option that takes no value
    // is unknown when written with one, as in "--json=yes".
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--he"}, "option --he is ambiguous: it could be --help, --header"},
        {{"--v"}, "option --v is ambiguous: it could be --version, --verbose"},
        {{"--json=yes"}, "unknown option --json=yes"},
        {{"-x"}, "unknown option -x"},
        {{"--unit"}, "--unit needs a value"},
        {{"--uni"}, "--unit needs a value"},
        {{"--record="}, "--record needs a file name"},
        {{"--unit=a", "--un", "b"}, "--unit is given twice"},
        {{"--col", ""}, "--column needs a column name or number"},
        {{"--delim=ab", "--column=1"}, "--delimiter needs one character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        // The input is a valid score, so the command line alone can be the reason for the failure.
        const Outcome outcome = Run(c.args, {"LANG=C"}, "85\n");
        EXPECT_EQ(outcome.status, 64);
        EXPECT_EQ(outcome.out, "");
        // The whole error text is compared, so each mistake gives one message and the pointer to
        // --help, with nothing before, between or after.
        EXPECT_EQ(outcome.err, "tallimer-report: " + c.message + "\nTry 'tallimer-report --help'.\n");
    }
}

} // namespace
} // namespace tallimer
