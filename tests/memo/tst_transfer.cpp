/*
 * Runs memos through MemoExport and MemoImport and compares the resulting records, bytes and
 * problem lists with exact expectations. An import takes two steps: fromCsv() or fromTextFiles()
 * parses the input into an object holding the memos and the problems found, then write() puts the
 * memos into an open Database. Input without usable columns already fails in the first step, while
 * a bad record is collected as a problem and makes the second step refuse. The tests share no
 * state; those that need files make their own. A Database sits in its own scope, so that it is
 * closed before the file is compared or opened again.
 */
#include "CsvReader.h"
#include "CsvWriter.h"
#include "DataFile.h"
#include "DataFixture.h"
#include "MemoExport.h"
#include "MemoImport.h"

#include <QBuffer>
#include <QtTest>
#include <sys/stat.h>

using namespace fixture;

// QTest carries data columns as meta types, and textLayoutRoundTrip_data() has a column that holds
// a whole vector of memos.
Q_DECLARE_METATYPE(MemoRecord)
Q_DECLARE_METATYPE(std::vector<MemoRecord>)

// Export and import: memos written out of a data file as CSV, Markdown or plain text, and CSV or
// text files read back, checked first and added in one transaction.
class tst_transfer : public QObject {
    Q_OBJECT

    static std::vector<MemoRecord> memosIn(const QString& path)
    {
        // The Database lives for this call only, so a caller must have closed its own before it
        // reads the file back through here.
        Database db(path, key());
        return MemoExport::read(db);
    }

    // Collects an export in memory, for the tests that compare its exact bytes. save() is the way
    // to a real file and is tested separately.
    static QByteArray exported(MemoExport::Format format, const std::vector<MemoRecord>& memos)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        MemoExport::write(buffer, format, memos);
        return buffer.data();
    }

private slots:
    // What the export writes, read back into an empty file, is the memos the file held.
    void csvRoundTrip()
    {
        // Each memo brings something a CSV field can lose: line breaks and commas inside a field,
        // doubled quotes, an empty content, an empty date, a trailing CRLF, a lone CR, a title
        // that looks like a formula, and spaces at both ends.
        const std::vector<Memo> memos = {
            {"2024-01-15", "年终总结", "第一行\n第二行，有逗号", 1, false},
            {"2024-02-29", "引号 \"说\" 与 , 逗号", "\"整段引号\"", 2, false},
            {"2023-12-31", "空内容", "", 1, false},
            {"", "没有日期", "末尾换行\r\n", 2, false},
            {"2025-03-01", "", "CR\r只有", 7, false}, // a number no group holds
            {"2025-03-02", "=1+1", " 前后空格 ", 1, false},
        };
        MemoFile source(memos);
        QTemporaryDir out;
        const QString csv = out.filePath(QStringLiteral("备忘.csv"));
        const std::vector<MemoRecord> before = memosIn(source.path);
        QVERIFY(MemoExport::save(csv, MemoExport::Format::Csv, before));
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(csv).constData(), &status), 0);
        // The mask drops the file type bits, leaving the permissions: the exported memos may be
        // read and written by their owner and by nobody else.
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
        const QByteArray bytes = fileBytes(csv);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF日期,标题,内容,分组\r\n"));
        // The title holds quotes and a comma, so the whole field is put in quotes and each inner
        // quote is doubled: \"说\" becomes \"\"说\"\".
        QVERIFY(bytes.contains("\"引号 \"\"说\"\" 与 , 逗号\""));

        QTemporaryDir target;
        const QString empty = freshFile(target);
        const MemoImport import = MemoImport::fromCsv(bytes);
        QCOMPARE(import.summary(), QStringLiteral("将导入 6 条备忘，0 行有误"));
        {
            Database db(empty, key());
            // The braces give the fallback group for memos that name none: here the existing group
            // number 1, with no name for a new group. csvColumnsByName() uses the other form.
            QVERIFY(import.write(db, {1, {}}));
        }
        // Index 4 is the memo with group number 7. The other five must come back equal in every
        // field and in the same order.
        std::vector<MemoRecord> expected = before;
        expected[4].group = QStringLiteral("工作"); // no group name: the fallback group
        QCOMPARE(memosIn(empty), expected);
    }

    // Only the first character decides. A cell starting with =, +, -, @, tab or CR gets a "'", and
    // so does one that already starts with "'", since otherwise a title '=1+1 would lose its own
    // mark on import. It is written as ''=1+1, and taking one off restores it.
    void csvFormulaGuard_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QByteArray>("written"); // the cell as the export writes it
        QTest::newRow("=") << "=SUM(A1:A9)" << QByteArray("'=SUM(A1:A9)");
        QTest::newRow("+") << "+86 10 1234" << QByteArray("'+86 10 1234");
        QTest::newRow("-") << "-2+3" << QByteArray("'-2+3");
        QTest::newRow("@") << "@SUM(1)" << QByteArray("'@SUM(1)");
        QTest::newRow("tab") << "\t=1" << QByteArray("'\t=1");
        // The guard is part of the cell's text, so it stands inside the quotes that the CR makes
        // necessary. The next row shows the same order: guard first, then quoting and doubling.
        QTest::newRow("CR, quoted") << "\r=1" << QByteArray("\"'\r=1\"");
        QTest::newRow("formula with quotes and a comma")
            << "=HYPERLINK(\"http://x\",\"点\")"
            << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"点\"\")\"");
        QTest::newRow("' before =") << "'=1+1" << QByteArray("''=1+1");
        QTest::newRow("' before ' before -") << "''-" << QByteArray("'''-");
        QTest::newRow("' before text") << "'abc" << QByteArray("''abc");
        QTest::newRow("' alone") << "'" << QByteArray("''");
        QTest::newRow("= inside") << "a=b" << QByteArray("a=b");
        QTest::newRow("- inside") << "1-2" << QByteArray("1-2");
        // A leading space already makes the cell plain text for this rule, although = follows. The
        // full-width sign below is another character than = and is left alone as well.
        QTest::newRow("space before =") << " =1" << QByteArray(" =1");
        QTest::newRow("full-width =") << "＝1" << QByteArray("＝1");
        QTest::newRow("empty") << "" << QByteArray("");
    }
    // A cell a spreadsheet program would run as a formula is written with a "'" before it, and the
    // import takes exactly that "'" off again: the memo comes back as it was.
    void csvFormulaGuard()
    {
        QFETCH(QString, cell);
        QFETCH(QByteArray, written);
        // The same cell serves as title and content, so both columns are checked for guarding and
        // for reading back.
        const std::vector<MemoRecord> memos = {{"2024-01-15", cell, cell, "工作"}};
        const QByteArray bytes = exported(MemoExport::Format::Csv, memos);
        QCOMPARE(bytes,
                 "\xEF\xBB\xBF日期,标题,内容,分组\r\n2024-01-15," + written + "," + written + ",工作\r\n");
        const MemoImport import = MemoImport::fromCsv(bytes);
        QCOMPARE(import.problemList(), QString());
        QCOMPARE(import.memos(), memos);
    }

    // Of a file another program saved, a "'" is taken off only where the export would have put it:
    // before a formula's first character or before another "'".
    void csvQuoteReadBack_data()
    {
        // The character after the "'" decides: in ' =1 it is a space, so the mark stays, while in
        // '=1 it goes. At most one is removed, so ''x becomes 'x and not x.
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("title");
        QTest::newRow("' before text stays") << QByteArray("'abc") << "'abc";
        QTest::newRow("' alone stays") << QByteArray("'") << "'";
        QTest::newRow("' before a space stays") << QByteArray("' =1") << "' =1";
        QTest::newRow("' before = goes") << QByteArray("'=1") << "=1";
        QTest::newRow("one of two goes") << QByteArray("''x") << "'x";
        // CSV quotes come off before the "'" is looked at: the field becomes '@a,b first and then
        // @a,b.
        QTest::newRow("quoted, ' before @ goes") << QByteArray("\"'@a,b\"") << "@a,b";
    }
    void csvQuoteReadBack()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, title);
        // The file has no content or group column. Both are optional, so their absence gives no
        // problem.
        const MemoImport import = MemoImport::fromCsv("日期,标题\n2024-01-15," + field + "\n");
        QCOMPARE(import.problemList(), QString());
        QCOMPARE(import.memos().size(), size_t(1));
        QCOMPARE(import.memos()[0].title, title);
    }

    void csvColumnsByName()
    {
        // The columns stand in another order than the export's, one of them (备注) is unknown and
        // ignored, and the content column is missing, which leaves contents empty. Dates with
        // slashes or dots and without leading zeros are brought to the form 2024-01-05. The blank
        // last line is not a record.
        const QByteArray csv = "\xEF\xBB\xBF"
                               "备注,分组,标题,日期\n"
                               "x,新组,甲,2024/1/5\n"
                               "y,,乙,2024.12.31\n"
                               "\n";
        QTemporaryDir dir;
        const QString path = freshFile(dir);
        const MemoImport import = MemoImport::fromCsv(csv);
        QCOMPARE(import.problems().size(), size_t(0));
        {
            Database db(path, key());
            // The fallback is given as a name here, so the group 导入 is created for 乙, whose group
            // field is empty. 甲 names 新组, which is created too.
            QVERIFY(import.write(db, {std::nullopt, QStringLiteral("导入")}));
        }
        const std::vector<MemoRecord> expected = {{"2024-01-05", "甲", "", "新组"},
                                                  {"2024-12-31", "乙", "", "导入"}};
        QCOMPARE(memosIn(path), expected);
        // The new groups take the smallest free numbers, after the fresh file's 0, 1 and 2.
        QCOMPARE(columnInFile(path, DataFile::groupTable, QStringLiteral("fz")),
                 QStringList({"0", "1", "2", "3", "4"}));
    }

    void malformedCsv_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("problems");
        QTest::newRow("bad date") << QByteArray("日期,标题\n2024-01-01,a\n2024-13-01,b\n")
                                  << QStringLiteral("第 3 行：日期无法识别：2024-13-01");
        QTest::newRow("field count, after a record of two lines")
            << QByteArray("日期,标题,内容\n2024-01-01,a,\"x\ny\"\n2024-01-02,b\n")
            << QStringLiteral("第 4 行：应有 3 列，实有 2 列");
        QTest::newRow("quote in a bare field") << QByteArray("日期,标题\r\n2024-01-01,a\"b\r\n")
                                               << QStringLiteral("第 2 行：不带引号的字段中有引号");
        // Reading goes on after the faulty record: the good one on the next line adds no second
        // problem.
        QTest::newRow("text after a closing quote")
            << QByteArray("日期,标题\n2024-01-01,\"a\"b\n2024-01-02,ok\n")
            << QStringLiteral("第 2 行：引号后面应是逗号或换行");
        // The open quote swallows the rest of the file, yet the line named is 3, where the record
        // starts, and not the last one.
        QTest::newRow("unclosed quote") << QByteArray("日期,标题\n2024-01-01,ok\n2024-01-01,\"open\n\n")
                                        << QStringLiteral("第 3 行：引号没有结束");
    }
    // Any fault refuses the whole file, naming the line where its record starts; nothing is written.
    void malformedCsv()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, problems);
        const MemoImport import = MemoImport::fromCsv(csv);
        QCOMPARE(import.problemList(), problems);
        QVERIFY(import.summary().endsWith(QStringLiteral("，1 行有误")));
        QTemporaryDir dir;
        const QString path = freshFile(dir);
        // Taken before the Database is opened and compared after it is closed, so opening the file
        // and refusing the import together must leave every byte as it was.
        const QByteArray before = fileBytes(path);
        {
            Database db(path, key());
            QVERIFY(errorOf([&] { import.write(db, {1, {}}); }).contains(problems));
        }
        QCOMPARE(fileBytes(path), before);
    }

    // These inputs leave no records to report on, so fromCsv() itself fails instead of returning
    // an import with problems. A file with nothing but a byte order mark counts as empty.
    void unusableCsv_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("error");
        QTest::newRow("no title column") << QByteArray("日期,内容\n") << QStringLiteral("缺少“标题”列");
        QTest::newRow("empty") << QByteArray("\xEF\xBB\xBF") << QStringLiteral("文件是空的");
        // CSV has to be UTF-8. Text files are read more leniently, as textFiles() shows with a
        // GB18030 file.
        QTest::newRow("not UTF-8") << QByteArray("\xC8\xD5\xC6\xDA,\xB1\xEA\xCC\xE2\n")
                                   << QStringLiteral("UTF-8");
        QTest::newRow("twice") << QByteArray("日期,标题,日期\n") << QStringLiteral("出现了两次");
    }
    void unusableCsv()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, error);
        QVERIFY2(errorOf([&] { MemoImport::fromCsv(csv); }).contains(error), qPrintable(error));
    }

    // A stop asked for by the progress leaves the file as it was, and no export file behind.
    void stopLeavesNothing()
    {
        QTemporaryDir dir;
        const QString path = freshFile(dir);
        const QByteArray before = fileBytes(path);
        const MemoImport import = MemoImport::fromCsv("日期,标题\n2024-01-01,a\n2024-01-02,b\n");
        {
            Database db(path, key());
            // The progress function returns true to go on. It does so only while done is 0, so the
            // stop comes once work is counted; two memos are imported so that there is something
            // to interrupt. write() reports the stop by returning false, not by an error.
            QVERIFY(!import.write(db, {1, {}}, [](qsizetype done, qsizetype) { return done == 0; }));
        }
        QCOMPARE(fileBytes(path), before);
        const QString csv = dir.filePath(QStringLiteral("out.csv"));
        QVERIFY(!MemoExport::save(csv, MemoExport::Format::Csv, import.memos(),
                                  [](qsizetype done, qsizetype) { return done == 0; }));
        // The listing covers the whole directory, so a partly written out.csv or a temporary file
        // beside it would fail the test as well.
        QCOMPARE(entriesOf(dir), QStringList({"quorrin.dat"}));
    }

    void markdownAndText()
    {
        // The second memo has neither title, content nor group. Both formats leave out its group
        // line, but only Markdown puts （无标题） where the title would be; plain text keeps the title
        // line empty, so that it can be read back as empty.
        const std::vector<MemoRecord> memos = {{"2024-01-15", "# 不是标题 *粗*", "正文\n第二行", "工作"},
                                               {"2024-01-16", "", "", ""}};
        QCOMPARE(
            QString::fromUtf8(exported(MemoExport::Format::Markdown, memos)),
            QStringLiteral("# Quorrin 备忘\n\n"
                           "## \\# 不是标题 \\*粗\\*\n\n日期：2024-01-15\n\n分组：工作\n\n正文\n第二行\n\n"
                           "## （无标题）\n\n日期：2024-01-16\n\n"));
        // After the headers come a blank line, the content, one line break, and a blank line
        // before the dashes. An empty content still gets its line break, hence the run of three
        // after the second date.
        QCOMPARE(QString::fromUtf8(exported(MemoExport::Format::Text, memos)),
                 QStringLiteral("标题：# 不是标题 *粗*\n日期：2024-01-15\n分组：工作\n\n正文\n第二行\n"
                                "\n----------------------------------------\n\n"
                                "标题：\n日期：2024-01-16\n\n\n"
                                "\n----------------------------------------\n\n"));
    }

    void textLayoutRoundTrip_data()
    {
        QTest::addColumn<std::vector<MemoRecord>>("memos");
        QTest::newRow("plain") << std::vector<MemoRecord>{
            {"2024-01-15", "年终总结", "第一段\n第二段", "工作"}, {"2024-01-16", "买菜", "", ""}};
        // Line breaks at the ends of a content must be told from those the layout adds: a content
        // of one line break may not come back empty, nor the other way round.
        QTest::newRow("line breaks at the ends") << std::vector<MemoRecord>{
            {"2024-02-01", " 前后有空格 ", "\n\n中间\n\n", "生活"}, {"2024-02-02", "一个换行", "\n", ""}};
        // Lines that read as the layout's own: headers, the separator and escaped separators.
        QTest::newRow("layout inside a content") << std::vector<MemoRecord>{
            {"2024-03-01", "抄来的导出",
             "标题：别的\n日期：2024-01-01\n\n----------------------------------------\n\n"
             "\\----------------------------------------\n-----",
             "工作"},
            {"", "没有日期", "----------------------------------------", ""}};
    }
    // A text export read back as a text import gives the same memos.
    void textLayoutRoundTrip()
    {
        QFETCH(std::vector<MemoRecord>, memos);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("备忘.txt"));
        QVERIFY(MemoExport::save(path, MemoExport::Format::Text, memos));
        // The date passed is for files that are not in the layout. The memo 没有日期 has an empty date
        // and must come back with it empty, not as 2024-05-06.
        const MemoImport import = MemoImport::fromTextFiles({path}, QDate(2024, 5, 6));
        QVERIFY2(import.problems().empty(), qPrintable(import.problemList()));
        QCOMPARE(import.memos(), memos);
    }

    // Text that is not all in the export's layout is one memo, as any text file.
    void textNotInTheLayout_data()
    {
        // The layout is accepted for the whole file or not at all. In the last row a complete
        // section is followed by 附言, and the file becomes a single memo titled with its first
        // line, header word included.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain text") << QByteArray("周报\n第一段") << "周报";
        QTest::newRow("headers without a separator")
            << QByteArray("标题：周报\n日期：2024-01-01\n\n正文\n") << "标题：周报";
        QTest::newRow("no date line")
            << QByteArray("标题：周报\n\n正文\n\n----------------------------------------\n") << "标题：周报";
        QTest::newRow("text after the last section")
            << QByteArray(
                   "标题：周报\n日期：2024-01-01\n\n正文\n\n----------------------------------------\n\n"
                   "附言")
            << "标题：周报";
    }
    void textNotInTheLayout()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, title);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("笔记.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        const MemoImport import = MemoImport::fromTextFiles({path}, QDate(2024, 5, 6));
        QCOMPARE(import.memos().size(), size_t(1));
        QCOMPARE(import.memos().front().title, title);
        // The memo takes the date passed in. The 2024-01-01 in some of the rows is then ordinary
        // text.
        QCOMPARE(import.memos().front().date, QString("2024-05-06"));
    }

    // A file in the layout with a date that cannot be read names the line, as a CSV file does.
    void textLayoutDateProblem()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("导出.txt"));
        QVERIFY(MemoExport::save(path, MemoExport::Format::Text,
                                 {{"2024-01-01", "好的", "", ""}, {"2024-02-30", "坏的", "正文", ""}}));
        const MemoImport import = MemoImport::fromTextFiles({path}, QDate(2024, 5, 6));
        QCOMPARE(import.summary(), QStringLiteral("将导入 1 条备忘，1 行有误"));
        QCOMPARE(import.problemList(), QStringLiteral("第 9 行：导出.txt：日期无法识别：2024-02-30"));
    }

    void formatFromEnding_data()
    {
        QTest::addColumn<QString>("path");
        // The format is carried as a number, so that -1 can stand for an ending that gives no
        // format.
        QTest::addColumn<int>("format");
        QTest::newRow("csv") << "a.CSV" << int(MemoExport::Format::Csv);
        QTest::newRow("md") << "/x/备忘.md" << int(MemoExport::Format::Markdown);
        QTest::newRow("txt") << "b.txt" << int(MemoExport::Format::Text);
        QTest::newRow("none") << "c" << -1;
        QTest::newRow("other") << "d.xlsx" << -1;
    }
    void formatFromEnding()
    {
        QFETCH(QString, path);
        QFETCH(int, format);
        const auto found = MemoExport::formatFor(path);
        QCOMPARE(found ? int(*found) : -1, format);
    }

    void textFiles()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("甲.txt"));
        const QString b = dir.filePath(QStringLiteral("乙.txt"));
        QFile fa(a);
        QVERIFY(fa.open(QIODevice::WriteOnly));
        // The byte order mark and the spaces around the title are dropped, and CRLF becomes a
        // plain line break. The first line is the title, the rest the content.
        fa.write("\xEF\xBB\xBF  周报 \r\n第一段\r\n第二段");
        fa.close();
        QFile fb(b);
        QVERIFY(fb.open(QIODevice::WriteOnly));
        fb.write("\xC4\xEA\xD6\xD5"); // 年终 in GB18030, one line only
        fb.close();
        const MemoImport import = MemoImport::fromTextFiles({a, b}, QDate(2024, 5, 6));
        const std::vector<MemoRecord> expected = {{"2024-05-06", "周报", "第一段\n第二段", ""},
                                                  {"2024-05-06", "年终", "", ""}};
        QCOMPARE(import.memos(), expected);
        // Text files name no group, so write() has to be given one for these memos.
        QVERIFY(import.needsFallback());
    }
};

QTEST_GUILESS_MAIN(tst_transfer)
#include "tst_transfer.moc"
