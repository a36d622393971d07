#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// What the crash writer (crash_writer.cpp) does to the memos, step by step, and how its parent
// (tst_crashsafety.cpp) keeps track. Before each step the writer reports "begin <kind> <title>
// <tag>" and after it has been committed "done", each line flushed at once; so when it is killed
// every step reported done must be in the file, and the one begun but not done either entirely
// or not at all.
//
// A step without a memo (compaction, a change of the key) reports "-" as its title and tag.
//
// Memos are told apart by their titles; a memo's content is made from its tag, so a torn write
// shows as a content that is not the one its tag gives. Every kind of step is one row of
// kStepKinds; the writer and the parent both go by it.
namespace CrashSteps {

struct Step {
    QString kind;
    QString title;
    QString tag;
};

using Memos = QMap<QString, QString>; // title -> tag of the content it holds

// A content of 40 to 6000 bytes, so that a step writes from one page of the file up to several.
inline QByteArray contentFor(const QString& tag)
{
    const QByteArray unit = tag.toUtf8() + ' ';
    // FNV-1a: the same in every process, unlike qHash.
    quint32 hash = 2166136261u;
    for (const char c : unit)
        hash = (hash ^ quint8(c)) * 16777619u;
    const int size = 40 + int(hash % 5960);
    QByteArray content;
    content.reserve(size + unit.size());
    while (content.size() < size)
        content += unit;
    return content;
}

struct StepKind {
    const char* name;
    // How the memos are once the step is committed.
    void (*apply)(Memos& memos, const Step& step);
};

inline void setTag(Memos& memos, const Step& step)
{
    memos[step.title] = step.tag;
}

inline void remove(Memos& memos, const Step& step)
{
    memos.remove(step.title);
}

inline void keep(Memos&, const Step&) {}

inline const StepKind kStepKinds[] = {
    {"post", setTag},   // a memo's content changed and posted
    {"add", setTag},    // a new memo inserted and posted
    {"delete", remove}, // a memo deleted: it moves into the trash (trashTable) with its content
    {"compact", keep},  // the data file compacted (Compactor): the memos stay as they are
    {"rekey", keep},    // the file locked with kPassword or unlocked again (Rekey): the memos stay;
                        // locking it locks its backups too (BackupRekey)
    {"backup", keep},   // a backup made and rotated, as the start's backup does (BackupFolder)
};

// The crash writer's backups are dated as if the clock had once been ahead: the first twelve in
// 2038, month by month, the later ones on the real day a minute apart. Rotation must keep all of
// them: the newest real one, and every one dated ahead.
inline constexpr int kBackupsAhead = 12;

// Where a deleted memo is kept, in the same transaction as its delete.
inline const QString kTrashTable = QStringLiteral("回收站");

// The password the writer locks the file with, every other rekey step; the next one goes back to
// the built-in key.
inline const QString kPassword = QStringLiteral("锁pw");

inline const StepKind* kindNamed(const QString& name)
{
    for (const StepKind& kind : kStepKinds)
        if (name == QLatin1String(kind.name))
            return &kind;
    return nullptr;
}

inline QByteArray beginLine(const Step& step)
{
    return QStringLiteral("begin %1 %2 %3\n").arg(step.kind, step.title, step.tag).toUtf8();
}

inline bool parseBegin(const QByteArray& line, Step& step)
{
    const QStringList words = QString::fromUtf8(line.trimmed()).split(QLatin1Char(' '));
    if (words.size() != 4 || words[0] != QLatin1String("begin") || !kindNamed(words[1]))
        return false;
    step = {words[1], words[2], words[3]};
    return true;
}

} // namespace CrashSteps
