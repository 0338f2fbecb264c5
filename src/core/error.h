#pragma once
// The program's one error value. Whatever fails (a file written, a recording
// opened, a scan, a snapshot, an export) answers with an SError; empty means
// it went well. It says why in the user's words and keeps for the log what
// the user does not need to read. The code that knows what the user asked for
// adds what failed and the area, and hands the error to the window, which
// decides where the user reads it (see ui/frame/error_report.h); the
// command-line tool prints UserText().

#include <QString>

#include <cstdint>

namespace wendax {

// What the user was doing when it failed; the window shows each area in its
// own way (a box, or the status bar for what came from outside).
enum class EErrorArea : std::uint8_t {
    Unsaid,     // not said yet: the code that asked has not added it
    Playback,   // opening or playing a recording
    Command,    // a command that needs something first ("choose a recording")
    Recordings, // listed recordings that are gone or unreadable
    Copy,       // saving a copy of a recording
    Snapshot,   // a snapshot taken, named, geotagged and filed
    Export,     // a clip exported
    Request,    // a path handed in from the command line or a second start
    Settings,   // settings that could not be kept
    Library,    // the drive library: its catalog, keeping recordings in it
    Program,    // the program's own files (pictures, pages) missing
};

struct SError {
    EErrorArea area = EErrorArea::Unsaid;
    QString what;   // what failed, for the user: "The copy was not saved."; may stay empty when `why` says it all
    QString why;    // why, for the user: "Cannot write /a/b.jpg: No space left on device"
    QString detail; // for the log only: the system's or the pipeline's own words, element names
    int number = 0; // the system's errno when it gave one; EEXIST for "already exists"

    // The reason of a low layer; the caller adds what failed and where.
    static SError Because(QString why, int number = 0, QString detail = {})
    {
        SError e;
        e.why = std::move(why);
        e.number = number;
        e.detail = std::move(detail);
        return e;
    }

    bool ok() const { return what.isEmpty() && why.isEmpty(); }

    // Says what failed and where, keeping why.
    SError In(EErrorArea inArea, QString whatFailed) const
    {
        SError e = *this;
        e.area = inArea;
        e.what = std::move(whatFailed);
        return e;
    }

    // What the user reads: what failed, then why on a line of its own.
    QString UserText() const
    {
        if (what.isEmpty())
            return why;
        if (why.isEmpty())
            return what;
        return what + u'\n' + why;
    }

    // One line for the log: the area, the user's text and the detail.
    QString LogText() const;
};

const char* AreaName(EErrorArea area);

} // namespace wendax
