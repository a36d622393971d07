#pragma once

#include <QString>
#include <functional>

// The wrong passwords typed in a row for one data file, counted for every program on it: the
// window's login and the command line's export and import alike, and across starts of the
// program, so starting it again gains a guesser nothing. After the third wrong password each
// further try waits longer than the one before: 1, 2, 4 ... seconds, at most 30, from the end of
// the last try. A right password clears the count, and so does an hour without a try.
//
// The count is kept in the user's runtime folder under a name made from the file's path (as the
// file's lock is), read and changed under a lock of its own, so programs trying at once each wait
// their turn. When the folder cannot be written nothing is counted and no try waits.
class PasswordTries {
public:
    // Milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    static constexpr int freeTries = 3;
    static constexpr qint64 longestWaitMs = 30000;
    static constexpr qint64 forgetAfterMs = 3600 * 1000;

    explicit PasswordTries(const QString& dataPath);

    // How long the next try must wait, in milliseconds; 0 when it may be made now.
    qint64 wait() const;
    // Wrong passwords in a row so far.
    int failures() const;

    // Starts a try, counting it as wrong until succeeded() says otherwise (so a try broken off, the
    // program ended while the key is derived, counts too). Returns 0 when the try may go ahead;
    // otherwise, having counted nothing, the milliseconds still to wait (another program on the
    // same file tried meanwhile).
    qint64 begin();
    // The try begun was wrong: the wait for the next one counts from now.
    void failed();
    // The try begun was right: the count is cleared.
    void succeeded();

    // The wait after the given number of wrong passwords in a row.
    static qint64 waitAfter(int failures);

    // The time the waits are measured by; a test sets a clock of its own, an empty one restores the
    // system's.
    static void setClock(Clock clock);
    static qint64 now();

private:
    struct Record {
        int failures = 0;
        qint64 last = 0; // when the last try ended (or began, while it runs)
    };
    Record read() const;
    void write(const Record& record) const;
    static qint64 remaining(const Record& record);

    QString m_path;
};
