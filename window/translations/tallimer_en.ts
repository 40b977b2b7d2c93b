<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>TForm1</name>
    <message>
        <source>学生成绩</source>
        <translation>Student score</translation>
    </message>
    <message>
        <source>输入一个成绩，按回车加入成绩列表；可粘贴一列或一行成绩</source>
        <translation>Type a score and press Enter to add it to the list; a column or a row of scores can be pasted</translation>
    </message>
    <message>
        <source>单位名称</source>
        <translation>Unit name</translation>
    </message>
    <message>
        <source>保存时写入记录的单位（班级）名称</source>
        <translation>The unit (class) name that a save writes into the record</translation>
    </message>
    <message>
        <source>成绩列表</source>
        <translation>Score list</translation>
    </message>
    <message>
        <source>清除数据</source>
        <translation>Clear data</translation>
    </message>
    <message>
        <source>清空成绩列表，录入下一个单位；清除后立即按撤销最近可恢复</source>
        <translation>Empties the score list for the next unit; 撤销最近 right after it brings the list back</translation>
    </message>
    <message>
        <source>撤销最近</source>
        <translation>Take back last</translation>
    </message>
    <message>
        <source>撤销最近一次改动（录入、粘贴、删除、清除或满分），再按一次撤销更早的（Ctrl+Z）</source>
        <translation>Takes back the last change (a typed score, a paste, a deletion, a clear or the full mark); press it again to go further back (Ctrl+Z)</translation>
    </message>
    <message>
        <source>保存数据</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>把当前统计结果追加到记录文件</source>
        <translation>Appends the current results to the record file</translation>
    </message>
    <message>
        <source>统计结果</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>使用说明</source>
        <translation>Instructions</translation>
    </message>
    <message>
        <source>Brisquell下载</source>
        <translation>Download Brisquell</translation>
    </message>
    <message>
        <source>已跳过标题行 %1</source>
        <translation>Header row skipped: %1</translation>
    </message>
    <message>
        <source>其他…</source>
        <translation>Other…</translation>
    </message>
    <message>
        <source>满分（%1 到 %2 的整数）：</source>
        <translation>Full mark (a whole number from %1 to %2):</translation>
    </message>
    <message>
        <source>保存数据：追加到 %1</source>
        <translation>Save data: appends to %1</translation>
    </message>
    <message>
        <source>录入 %1</source>
        <translation>typed %1</translation>
    </message>
    <message numerus="yes">
        <source>粘贴的 %n 个成绩</source>
        <translation>
            <numerusform>%n pasted score</numerusform>
            <numerusform>%n pasted scores</numerusform>
        </translation>
    </message>
    <message>
        <source>删除 %1</source>
        <translation>deleted %1</translation>
    </message>
    <message numerus="yes">
        <source>清除 %n 个成绩</source>
        <translation>
            <numerusform>clear of %n score</numerusform>
            <numerusform>clear of %n scores</numerusform>
        </translation>
    </message>
    <message>
        <source>满分改为 %1</source>
        <translation>full mark set to %1</translation>
    </message>
    <message>
        <source>已撤销：%1</source>
        <translation>Taken back: %1</translation>
    </message>
    <message>
        <source>这次的成绩已留在记录中，下次保存时写入记录文件。</source>
        <translation>These results stay in the record; the next save writes them to the record file.</translation>
    </message>
    <message>
        <source>单位名称中的“%1”无法写入 GBK 记录文件，保存时将写成“?”</source>
        <translation>The unit name’s “%1” cannot be written to the GBK record file; a save writes “?” for it</translation>
    </message>
    <message>
        <source>已导出到 %1</source>
        <translation>Exported to %1</translation>
    </message>
    <message numerus="yes">
        <source>已跳过 %n 个缺考</source>
        <translation>
            <numerusform>Skipped %n absent student</numerusform>
            <numerusform>Skipped %n absent students</numerusform>
        </translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>无法显示窗口：%1</source>
        <translation>cannot show the window: %1</translation>
    </message>
    <message>
        <source>用法：tallimer [Qt 选项]
打开 Tallimer 窗口：精确统计录入的考试成绩，并保存到记录文件。

  -h, --help     显示本说明，然后退出
  --version      显示版本和许可，然后退出
  -platform 名称、-display 显示器，以及每个 Qt 程序都有的其他选项

退出状态：关闭窗口后为 0；没有可以显示窗口的显示器时为 1。
</source>
        <translation>Usage: tallimer [Qt options]
Opens the Tallimer window: exact statistics of the exam scores typed in,
saved to a record file.

  -h, --help     this text, then exit
  --version      the version and the licence, then exit
  -platform NAME, -display DISPLAY, and the other options of every Qt program

Exit status: 0 when the window is closed; 1 when there is no display to
show it on.
</translation>
    </message>
    <message>
        <source>没有可以显示窗口的显示器（未设置 DISPLAY）</source>
        <translation>no display to show the window on (DISPLAY is not set)</translation>
    </message>
</context>
<context>
    <name>tallimer::BandBars</name>
    <message>
        <source>各分数段人数比例图</source>
        <translation>Share of the scores in each band</translation>
    </message>
</context>
<context>
    <name>tallimer::QuestionBoxes</name>
    <message>
        <source>%1 低于 0，仍然加入吗？</source>
        <translation>%1 is below 0. Add it anyway?</translation>
    </message>
    <message>
        <source>%1 超过满分 %2，仍然加入吗？</source>
        <translation>%1 is above the full mark of %2. Add it anyway?</translation>
    </message>
    <message numerus="yes">
        <source>%n 个成绩超过满分 %1 或低于 0：</source>
        <translation>
            <numerusform>%n score is above the full mark of %1 or below 0:</numerusform>
            <numerusform>%n scores are above the full mark of %1 or below 0:</numerusform>
        </translation>
    </message>
    <message>
        <source>第 %1 行：%2</source>
        <translation>Line %1: %2</translation>
    </message>
    <message>
        <source>……</source>
        <translation>…</translation>
    </message>
    <message numerus="yes">
        <source>仍然全部加入吗？</source>
        <translation>
            <numerusform>Add it anyway?</numerusform>
            <numerusform>Add them all anyway?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>列表中有 %n 个成绩超过满分 %1，仍然改为 %1 吗？</source>
        <translation>
            <numerusform>%n score in the list is above a full mark of %1. Change the full mark to %1 all the same?</numerusform>
            <numerusform>%n scores in the list are above a full mark of %1. Change the full mark to %1 all the same?</numerusform>
        </translation>
    </message>
    <message>
        <source>单位名称中的“%1”无法写入 GBK 记录文件，将写成“?”，仍然保存吗？</source>
        <translation>The unit name’s “%1” cannot be written to the GBK record file and would be written as “?”. Save all the same?</translation>
    </message>
    <message>
        <source>单位名称仍是“%1”，已用于上一份成绩，仍然保存吗？</source>
        <translation>The unit name is still “%1”, already used for the previous scores. Save all the same?</translation>
    </message>
    <message>
        <source>单位名称“%1”只是一个数字，它是单位名称吗？仍然保存吗？</source>
        <translation>The unit name “%1” is only a number. Is it meant as the unit name? Save all the same?</translation>
    </message>
    <message>
        <source>“%1”不是成绩记录文件：%2。仍然把成绩追加到它的末尾吗？</source>
        <translation>“%1” is not a record file: %2. Append the results to its end all the same?</translation>
    </message>
    <message>
        <source>它是 UTF-8 编码的文本，记录文件是 GBK 编码</source>
        <translation>it is UTF-8 text, and record files are GBK</translation>
    </message>
    <message>
        <source>它不以成绩记录块结尾</source>
        <translation>it does not end in a block of results</translation>
    </message>
    <message>
        <source>是</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>&amp;No</translation>
    </message>
</context>
<context>
    <name>tallimer::RecordFileDialog</name>
    <message>
        <source>成绩记录.txt</source>
        <translation>score record.txt</translation>
    </message>
</context>
<context>
    <name>tallimer::ReportActions</name>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>打印…</source>
        <translation>Print…</translation>
    </message>
    <message>
        <source>导出 PDF…</source>
        <translation>Export PDF…</translation>
    </message>
    <message>
        <source>导出 PDF</source>
        <translation>Export PDF</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>打印功能无法载入</source>
        <translation>Printing cannot be loaded</translation>
    </message>
    <message>
        <source>无法打印：%1</source>
        <translation>Cannot print: %1</translation>
    </message>
    <message>
        <source>成绩</source>
        <translation>Scores</translation>
    </message>
</context>
<context>
    <name>tallimer::RestoreOffer</name>
    <message>
        <source>无法读取的恢复文件已改名保留：
%1</source>
        <translation>Recovery files that could not be read were kept under new names:
%1</translation>
    </message>
    <message>
        <source>M月d日 HH:mm</source>
        <extracomment>The date and time a list was last typed at, as QDateTime formats it.</extracomment>
        <translation>MMM d, HH:mm</translation>
    </message>
    <message>
        <source>%1，%2</source>
        <comment>when a list was typed, and for which unit</comment>
        <translation>%1, %2</translation>
    </message>
    <message numerus="yes">
        <source>上次（%1）的 %n 个成绩在保存后又有改动，尚未保存，是否恢复？</source>
        <translation>
            <numerusform>The %n score from last time (%1) was changed after it was saved and is not saved yet. Restore it?</numerusform>
            <numerusform>The %n scores from last time (%1) were changed after they were saved and are not saved yet. Restore them?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>上次（%1）有 %n 个成绩未保存，是否恢复？</source>
        <translation>
            <numerusform>%n score from last time (%1) was not saved. Restore it?</numerusform>
            <numerusform>%n scores from last time (%1) were not saved. Restore them?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>另有 %n 份未保存的成绩</source>
        <translation>
            <numerusform>%n more list of unsaved scores</numerusform>
            <numerusform>%n more lists of unsaved scores</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tallimer::StatusBar</name>
    <message>
        <source>日期和时间</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>版权信息和保存结果</source>
        <translation>Copyright and save result</translation>
    </message>
    <message>
        <source>联系邮箱</source>
        <translation>Contact e-mail</translation>
    </message>
    <message>
        <source>试卷满分（Alt+M）：分数段和及格线按满分的百分比划分</source>
        <translation>Full mark of the paper (Alt+M): the score bands and the pass line are shares of it</translation>
    </message>
    <message>
        <source>满分：%1</source>
        <translation>Full mark: %1</translation>
    </message>
    <message>
        <source>已保存到 %1</source>
        <translation>Saved to %1</translation>
    </message>
</context>
</TS>
