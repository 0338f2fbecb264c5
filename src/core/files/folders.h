#pragma once
// Where the program and its private temporary folder are, and the path
// helpers every part uses: building and splitting paths, whether a file or
// folder can be reached, a file's time, a resource written out as a file.
//
// Paths use '/' internally; native separators are accepted on input.

#include <QLoggingCategory>
#include <QString>
#include <cstdint>

namespace wendax {

// Trace category of the file and media helpers (wendax.media).
Q_DECLARE_LOGGING_CATEGORY(lcMedia)

// Folder of the executable, without a trailing separator. Empty when Qt cannot
// tell (no application object yet) and no override is set.
QString GetProgramFolder();

// Makes GetProgramFolder() answer `folder` (tests, tools run from another
// folder than their helpers). An empty text restores the executable's folder.
void SetProgramFolderOverride(const QString& folder);

// The program's own files sit in the same tree as its folder (bin/): the
// helper programs (cmd.sh, wendax-probe, an ffmpeg of its own) and the codec
// folder in libexec/wendax/, the map page's files in share/wendax/. The build
// tree has the same layout, so a tree works wherever it is installed or moved
// to. Both are found from GetProgramFolder(), without a trailing separator;
// empty when it is.
QString GetHelperFolder();
QString GetDataFolder();

// The per-user private temporary folder, with a trailing '/':
// <base>/wendax-<uid>/, created with mode 0700. The base is, in this order,
// the one given to SetTempFolderBase(), the environment variable
// WENDAX_TEMP_DIR, or QDir::tempPath().
// An existing folder is used only when it is a real directory (not a symbolic
// link) owned by this user that nobody else can write to; otherwise, or when
// it cannot be created, the answer is empty and callers must not write
// anything (an empty folder would otherwise mean the current folder); `whyNot`
// (when given) then says why, in words for the user.
QString GetTempFolder(QString* whyNot = nullptr);

// Sets the base of GetTempFolder(); an empty text goes back to the default.
void SetTempFolderBase(const QString& base);

// Everything up to and including the last separator of `path` ("/a/b/c.mov"
// gives "/a/b/"); empty for a bare file name.
QString GetFolderOfPath(const QString& path);

// True when `folder` is a directory this process may enter.
bool IsFolderAccessible(const QString& folder);

// True when the folder of `path` can be entered and `path` exists (a file or
// a directory). A bare name refers to the current folder.
bool FileExists(const QString& path);

// folder + "/" + name + extension; the dot is added when `extension` does not
// begin with one, so ".mov" and "mov" give the same path. An empty extension
// adds nothing.
QString MakePath(const QString& folder, const QString& name, const QString& extension);

// Splits `path` into its directory (without a drive letter, with the trailing
// separator), its name without extension and its extension with the dot
// ("/a/b/c.tar.gz" gives "/a/b/", "c.tar", ".gz"). Any output may be null.
void SplitPath(const QString& path, QString* directory, QString* name, QString* extension);

// Writes the first `byteCount` bytes of the Qt resource `resourcePath`
// (":/..."; -1 = all of it) to `filePath`, replaced in one step once complete.
// False when the resource is missing or shorter than `byteCount`, or the file
// cannot be written; the file is not touched then.
bool WriteResourceToFile(const QString& filePath, const QString& resourcePath, qint64 byteCount = -1);

// Last-write time of `path` as local time in 100 ns units since 1601-01-01
// (the file-time scale the thumbnail names and records use); 0 when the file
// cannot be queried.
std::int64_t GetLocalFileTime(const QString& path);

} // namespace wendax
