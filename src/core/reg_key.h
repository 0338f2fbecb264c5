#pragma once
// Registry-style keys over QSettings. A key path
// "SOFTWARE\<organisation>\<application>" ("SOFTWARE" in any case) in one of
// two scopes names the QSettings store of that organisation and application
// in the native format: machine-wide is QSettings::SystemScope, per-user is
// QSettings::UserScope. On Linux these are <system config>/<org>/<app>.conf
// and ~/.config/<org>/<app>.conf, and a key exists when its file exists. The
// scopes never fall back on each other: a per-user read sees per-user values only.
//
// Every operation answers a system error code, ERROR_SUCCESS (0) on success,
// so callers keep the registry's conventions: a missing value, a value too
// large for the caller's buffer and a store that cannot be written each have
// their own code, and a failed write is never reported as success.
//
// Writes through one open key are collected and the store file is rewritten
// once, when the key is flushed, closed or destroyed: a group of values costs
// one rewrite, not one per value. Each write still answers on its own call
// whether it can be stored (the file and its folder are checked then), and
// reads through the same key see its pending writes. Other keys and other
// processes see them once the key is flushed or closed.

#include <QString>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>
#include <optional>
#include <utility>
#include <vector>

namespace wendax {

// The system's error numbers. Core code never includes <windows.h>, whose
// macros of the same names would collide with these.
using RegStatus = long;
inline constexpr RegStatus ERROR_SUCCESS = 0;
inline constexpr RegStatus ERROR_FILE_NOT_FOUND = 2;     // key or value missing
inline constexpr RegStatus ERROR_ACCESS_DENIED = 5;      // store not readable or writable, or the key lacks that right
inline constexpr RegStatus ERROR_INVALID_HANDLE = 6;     // no key open
inline constexpr RegStatus ERROR_INVALID_DATA = 13;      // not a 4-byte number; store file malformed
inline constexpr RegStatus ERROR_INVALID_PARAMETER = 87; // empty value name or one with a path separator
inline constexpr RegStatus ERROR_BAD_PATHNAME = 161;     // key path not of the form SOFTWARE\org\app
inline constexpr RegStatus ERROR_MORE_DATA = 234;        // value larger than the caller's buffer

// Access rights, with the system's numbers.
using RegSam = quint32;
inline constexpr RegSam KEY_QUERY_VALUE = 0x0001;
inline constexpr RegSam KEY_SET_VALUE = 0x0002;
inline constexpr RegSam KEY_READ = 0x20019;
inline constexpr RegSam KEY_WRITE = 0x20006;
inline constexpr RegSam KEY_ALL_ACCESS = 0xF003F;

// Disposition reported by Create.
inline constexpr quint32 REG_CREATED_NEW_KEY = 1;
inline constexpr quint32 REG_OPENED_EXISTING_KEY = 2;

enum class RegHive {
    LocalMachine, // machine-wide
    CurrentUser,  // per-user
};

// How a value read back from a store file is taken, whatever wrote it.
// As a 4-byte number: any text that is a whole number in 32-bit range
// (negative ones as their two's complement); other texts give
// ERROR_INVALID_DATA, numbers beyond 32 bits ERROR_MORE_DATA, and value is
// then untouched.
RegStatus StoredDWORD(const QVariant& stored, quint32& value);
// As text: a hand-edited unquoted text with commas, which the ini reader
// hands back as a list, reads as it was written.
QString StoredText(const QVariant& stored);

class CERegKey {
public:
    CERegKey() = default;
    // Writes what is pending; a failure is logged, as there is no caller to tell.
    ~CERegKey();
    CERegKey(const CERegKey&) = delete;
    CERegKey& operator=(const CERegKey&) = delete;

    // Opens an existing key. Asking for KEY_SET_VALUE on a store that cannot
    // be written fails with ERROR_ACCESS_DENIED, as the registry does for a
    // machine-wide key without administrator rights. On success the key held
    // before is closed and replaced; on failure it stays.
    RegStatus Open(RegHive parent, QStringView subkey, RegSam access = KEY_READ | KEY_WRITE);
    // Opens the key, creating its (empty) store first when it is missing.
    // disposition, when given, receives REG_CREATED_NEW_KEY or
    // REG_OPENED_EXISTING_KEY. The registry's class, options and security
    // arguments have no meaning here: keys are always non-volatile.
    RegStatus Create(RegHive parent, QStringView subkey, RegSam access = KEY_READ | KEY_WRITE,
                     quint32* disposition = nullptr);
    // Writes the pending values and closes the key; ERROR_ACCESS_DENIED when
    // they could not be written after all (the key is closed either way).
    RegStatus Close();
    // Writes the pending values now; the key stays open.
    RegStatus Flush();
    bool IsOpen() const { return m_key.has_value(); }

    // Reads a value as a 4-byte number without regard to how it was written
    // (see StoredDWORD). value is untouched on failure.
    RegStatus QueryDWORDValue(quint32& value, QStringView name) const;
    // Reads a value of any type as text. bytes is the caller's buffer size in
    // bytes on entry and the value's size (UTF-16 with terminator) on return;
    // a value that does not fit gives ERROR_MORE_DATA and leaves text untouched.
    RegStatus QueryValue(QString& text, QStringView name, quint32& bytes) const;
    RegStatus SetDWORDValue(quint32 value, QStringView name);
    RegStatus SetStringValue(const QString& text, QStringView name);
    // ERROR_FILE_NOT_FOUND when there is no such value.
    RegStatus DeleteValue(QStringView name);

private:
    struct Handle {
        bool machineWide = false;
        QString organisation;
        QString application;
        RegSam access = 0;
    };

    // A value set (or removed, when empty) and not yet written.
    using Pending = std::pair<QString, std::optional<QVariant>>;

    RegStatus openKey(RegHive parent, QStringView subkey, RegSam access, bool create, quint32* disposition);
    RegStatus checkAccess(QStringView name, RegSam right) const;
    // The stored value of name: a pending write first, then the store file.
    // Empty when there is none.
    std::optional<QVariant> read(QStringView name) const;
    RegStatus write(QStringView name, const QVariant* value);
    // Flush, where no caller can be told of a failure: it is logged.
    void flushOrWarn();

    std::optional<Handle> m_key;
    QString m_pendingFile; // the store file the pending values go to
    std::vector<Pending> m_pending; // in the order they were set, one per name
};

} // namespace wendax
