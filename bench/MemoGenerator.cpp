/*
 * Fills a new encrypted data file with made-up memos that come out the same on each run. create()
 * makes the file, opens it and works in one transaction: it replaces the groups, stores the start
 * settings, inserts the memos, gives them ids and commits. Texts, dates and groups are drawn in
 * turn from one generator with a fixed seed, so adding, removing or reordering a draw changes what
 * follows it. sampleContent() uses the same content() with a generator of its own.
 */
#include "MemoGenerator.h"

#include "DataFile.h"
#include "DataKey.h"
#include "Database.h"
#include "MemoIdentity.h"
#include "PasswordDigest.h"
#include "Statement.h"
#include "Transaction.h"

#include <QDate>
#include <QStringList>
#include <array>

const QString MemoGenerator::titleNeedle = QStringLiteral("年终盘点");
const QString MemoGenerator::contentNeedle = QStringLiteral("deadline");
const QString MemoGenerator::titlePinyin = QStringLiteral("nzpd");

namespace {

// splitmix64: small, fast, and the same sequence on every platform and library.
class Random {
public:
    explicit Random(quint64 seed)
        : m_state(seed)
    {
    }
    // The state moves on by a fixed odd step with unsigned wraparound. The mixing works on a copy,
    // so it shapes the result without feeding back into the sequence.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (the slight bias of a modulo does not matter here).
    int below(int n) { return int(next() % quint64(n)); }
    // Uses up one draw whatever the odds. With 150, the draws 0 to 149 out of 0 to 999 are hits.
    bool chance(int perThousand) { return below(1000) < perThousand; }

private:
    quint64 m_state;
};

// Everyday words of a memo keeper. None contains a character of the title needle, and the Latin
// words never spell the content needle, so the needles appear only where they are put.
const QStringList kChinese = QString::fromUtf8("今天 明天 工作 会议 项目 计划 安排 客户 需求 文档 测试 发布 "
                                               "版本 问题 解决 方案 讨论 确认 更新 记录 学习 阅读 "
                                               "笔记 生活 购物 电话 邮件 朋友 家人 周末 旅行 天气 健康 锻炼 "
                                               "早餐 午饭 晚饭 超市 银行 账单 预算 报销 合同 采购 "
                                               "设计 开发 代码 服务器 数据库 备份 网络 系统 用户 界面 功能 "
                                               "性能 优化 部署 培训 面试 招聘 团队 经理 领导 同事 "
                                               "公司 部门 财务 市场 销售 产品 质量 进度 风险 目标 总结 报告 "
                                               "季度 月底 下午 上午 晚上 早上 重要 紧急 注意 提醒 "
                                               "检查 修改 完成 开始 准备 联系 回复 通知 资料 图书馆 医院 "
                                               "学校 孩子 作业 考试 音乐 电影 运动 跑步 游泳 咖啡 "
                                               "茶叶 水果 蔬菜 菜谱 搬家 装修 租房 车辆 保险 维修 快递 礼物 "
                                               "生日 节日 春节 中秋 假期 机票 酒店 签证 护照 "
                                               "我们 他们 已经 需要 可以 应该 如果 因为 所以 但是 还是 一下 "
                                               "一些 这个 那个 什么 为什么 怎么 非常 比较")
                                 .split(QLatin1Char(' '));
// The pieces are joined before the split, so a piece that another follows must end in a space;
// without it "server" and "client" would become one word.
const QStringList kLatin =
    QStringLiteral(
        "meeting plan review todo bug fix release email call budget report Qt SQL API test build server "
        "client "
        "backup draft note TODO v2 OK PDF Excel Word Linux update sync login issue ticket merge branch "
        "commit "
        "invoice agenda slides demo beta alpha check list week month Monday Friday project sprint notes")
        .split(QLatin1Char(' '));
// create() reads entry g - 1 for group g, up to groupCount, so the list needs at least 20 names.
const QStringList kGroups =
    QString::fromUtf8("工作 生活 学习 项目 家庭 财务 健康 旅行 读书 会议 购物 想法 日记 技术 "
                      "朋友 工具 食谱 运动 杂项 归档")
        .split(QLatin1Char(' '));

QString needleVariant(const QString& needle, Random& random)
{
    switch (random.below(3)) {
    case 0:
        return needle;
    case 1:
        return needle.left(1).toUpper() + needle.mid(1);
    default:
        return needle.toUpper();
    }
}

// Keeps a running count of UTF-8 bytes instead of encoding the text to measure it. The target is
// checked between sentences, so the text ends with a whole one and may run past targetBytes.
QString content(Random& random, int targetBytes)
{
    QString text;
    text.reserve(targetBytes);
    int bytes = 0;
    int sentences = 0;
    while (bytes < targetBytes) {
        const int words = 5 + random.below(8);
        for (int w = 0; w < words; ++w) {
            QString word;
            if (random.chance(800)) {
                word = kChinese[random.below(int(kChinese.size()))];
                // These characters take three bytes in UTF-8 but one QChar: 服务器 adds 3 * 3 = 9.
                bytes += int(word.size()) * 3;
            } else {
                word = QLatin1Char(' ') + kLatin[random.below(int(kLatin.size()))] + QLatin1Char(' ');
                // About one Latin word in seven gives way to a number from 0 to 9999. The bytes
                // are counted after the swap.
                if (random.chance(150))
                    word = QStringLiteral(" %1 ").arg(random.below(10000));
                bytes += int(word.size());
            }
            text += word;
        }
        if (random.chance(2)) {
            text += QLatin1Char(' ') + needleVariant(MemoGenerator::contentNeedle, random) + QLatin1Char(' ');
            // Eight letters and two spaces, whichever spelling was drawn.
            bytes += 10;
        }
        if (random.chance(1)) {
            text += MemoGenerator::titleNeedle;
            bytes += 12;
        }
        text += random.chance(700) ? QStringLiteral("，") : QStringLiteral("。");
        bytes += 3;
        if (++sentences % 3 == 0) {
            text += QLatin1Char('\n');
            ++bytes;
        }
    }
    return text;
}

// The title needle goes in first and has 4 characters, while the length is 5 to 30, so truncate()
// can't cut into it. Another last word may be cut: "meeting" at length 5 leaves "meeti".
QString title(Random& random)
{
    const int length = 5 + random.below(26);
    QString text;
    if (random.chance(10))
        text += MemoGenerator::titleNeedle;
    while (text.size() < length) {
        if (random.chance(850))
            text += kChinese[random.below(int(kChinese.size()))];
        else
            text += kLatin[random.below(int(kLatin.size()))];
    }
    text.truncate(length);
    return text;
}

} // namespace

QString MemoGenerator::sampleContent(quint64 seed)
{
    Random random(seed);
    return content(random, 900 + random.below(250));
}

MemoGenerator::Result MemoGenerator::create(const QString& path, qint64 memos)
{
    const QByteArray key(kDataFileKey);
    DataFile::createFresh(path, key, QStringLiteral("Quorrin"), passwordDigest({}));
    Database db(path, key);
    Transaction transaction(db);
    db.exec("DELETE FROM \"分组\"");
    {
        Statement group(db, QStringLiteral("INSERT INTO \"分组\" (\"fz\", \"分组\") VALUES (?1, ?2)"));
        group.bindInt(1, 0);
        group.bindText(2, QStringLiteral("全部"));
        group.run();
        for (int g = 1; g <= groupCount; ++g) {
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            group.reset();
            group.bindInt(1, g);
            group.bindText(2, kGroups[g - 1]);
            group.run();
        }
    }
    {
        Statement settings(db, QStringLiteral("UPDATE \"初始化\" SET \"分组\" = ?1, \"索引\" = ?2"));
        settings.bindInt(1, 1);
        settings.bindText(2, QStringLiteral("日期 DESC"));
        settings.run();
    }
    Result result;
    Random random(20240601);
    const QDate first(2015, 1, 1);
    // Ten years with three leap days make 3653. below() stops at 3652, so the end date itself is
    // not drawn.
    const int days = int(first.daysTo(QDate(2025, 1, 1)));
    Statement insert(
        db, QStringLiteral("INSERT INTO \"Quorrin\" (\"日期\", \"标题\", \"内容\", \"分组\", \"筛选\") "
                           "VALUES (?1, ?2, ?3, ?4, 0)"));
    for (qint64 i = 0; i < memos; ++i) {
        const QByteArray date = first.addDays(random.below(days)).toString(Qt::ISODate).toLatin1();
        // Separate statements fix the order of the draws. As arguments of one call they could be
        // evaluated in another order by another compiler and give other memos.
        const QByteArray titleText = title(random).toUtf8();
        const QByteArray contentText = content(random, 900 + random.below(250)).toUtf8();
        insert.reset();
        insert.bindText(1, date);
        insert.bindText(2, titleText);
        insert.bindText(3, contentText);
        // Groups 1 to 20; number 0, inserted above as 全部, gets no memo.
        insert.bindInt(4, 1 + random.below(groupCount));
        insert.run();
        // The 16 is for the two integers, group and mark, at 8 bytes each.
        result.plaintextBytes += date.size() + titleText.size() + contentText.size() + 16;
    }
    // As the program keeps a file once it has written it: every memo and group with its ids.
    MemoIdentity::ensure(db);
    transaction.commit();
    result.memos = memos;
    return result;
}
