#include "core/reg_key.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <limits>
#include <memory>

namespace wendax {
namespace {

// A store object is made afresh for every operation: QSettings keeps the first
// error it met for its whole lifetime, and a fresh object also sees what other
// processes wrote to the file meanwhile. Objects on one file share Qt's cache.
std::unique_ptr<QSettings> openStore(bool machineWide, const QString& organisation, const QString& application)
{
    auto store = std::make_unique<QSettings>(QSettings::NativeFormat,
                                             machineWide ? QSettings::SystemScope : QSettings::UserScope,
                                             organisation, application);
    store->setFallbacksEnabled(false);
    return store;
}

// QSettings would take a separator as a group boundary, and an empty name as
// "everything" when removing.
bool isValidName(QStringView name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\');
}

// Checked before a write is taken: the file must open for writing (or be
// creatable), and its folder must take the new copy that replaces it.
bool storeWritable(QSettings& store)
{
    return store.isWritable() && QFileInfo(QFileInfo(store.fileName()).absolutePath()).isWritable();
}

// The pending entry of name in a key's list, or its end.
template <typename List>
auto findPending(List& pending, QStringView name)
{
    return std::find_if(pending.begin(), pending.end(), [&](const auto& p) { return p.first == name; });
}

} // namespace

Q_LOGGING_CATEGORY(lcRegKey, "wendax.settings", QtWarningMsg)

RegStatus StoredDWORD(const QVariant& stored, quint32& value)
{
    bool isNumber = false;
    const qlonglong number = StoredText(stored).trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return ERROR_INVALID_DATA;
    if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<quint32>::max())
        return ERROR_MORE_DATA;
    value = static_cast<quint32>(number);
    return ERROR_SUCCESS;
}

// The ini reader turns an unquoted text with commas into a list. Our own
// writes quote such texts, so only a hand-edited value arrives as a list.
QString StoredText(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList().join(u',');
    return stored.toString();
}

CERegKey::~CERegKey()
{
    flushOrWarn();
}

void CERegKey::flushOrWarn()
{
    if (Flush() != ERROR_SUCCESS)
        qCWarning(lcRegKey) << "settings could not be written to" << m_pendingFile;
}

RegStatus CERegKey::Open(RegHive parent, QStringView subkey, RegSam access)
{
    return openKey(parent, subkey, access, false, nullptr);
}

RegStatus CERegKey::Create(RegHive parent, QStringView subkey, RegSam access, quint32* disposition)
{
    return openKey(parent, subkey, access, true, disposition);
}

RegStatus CERegKey::openKey(RegHive parent, QStringView subkey, RegSam access, bool create, quint32* disposition)
{
    // SOFTWARE\<organisation>\<application>; deeper keys have no QSettings store.
    const QList<QStringView> parts = subkey.split(u'\\', Qt::SkipEmptyParts);
    if (parts.size() != 3 || parts[0].compare(u"SOFTWARE", Qt::CaseInsensitive) != 0)
        return ERROR_BAD_PATHNAME;

    Handle key{parent == RegHive::LocalMachine, parts[1].toString(), parts[2].toString(), access};
    const auto store = openStore(key.machineWide, key.organisation, key.application);
    const QString fileName = store->fileName();

    bool created = false;
    if (!QFileInfo::exists(fileName)) {
        if (!create)
            return ERROR_FILE_NOT_FOUND;
        // An empty file makes the key exist before it holds any value.
        QFile file(fileName);
        if (!QDir().mkpath(QFileInfo(fileName).absolutePath()) || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return ERROR_ACCESS_DENIED;
        created = true;
    }
    if ((access & KEY_QUERY_VALUE) && !QFileInfo(fileName).isReadable())
        return ERROR_ACCESS_DENIED;
    if ((access & KEY_SET_VALUE) && !store->isWritable())
        return ERROR_ACCESS_DENIED;

    // The key held before writes what it has pending; the new one replaces it.
    flushOrWarn();
    m_key = std::move(key);
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

RegStatus CERegKey::Close()
{
    const RegStatus status = Flush();
    m_key.reset();
    return status;
}

RegStatus CERegKey::Flush()
{
    if (m_pending.empty())
        return ERROR_SUCCESS;
    const std::vector<Pending> changes = std::exchange(m_pending, {});
    QSettings store(m_pendingFile, QSettings::NativeFormat);
    // Checked again: a change QSettings cannot write would stay pending in its
    // shared cache, where later reads in this process would still see it.
    if (!storeWritable(store))
        return ERROR_ACCESS_DENIED;
    for (const auto& [name, value] : changes) {
        if (value)
            store.setValue(name, *value);
        else
            store.remove(name);
    }
    store.sync();
    // A FormatError only says that malformed lines of a hand-edited file were
    // dropped while the file was rewritten; the changes themselves were written.
    return store.status() == QSettings::AccessError ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

RegStatus CERegKey::checkAccess(QStringView name, RegSam right) const
{
    if (!m_key)
        return ERROR_INVALID_HANDLE;
    if (!(m_key->access & right))
        return ERROR_ACCESS_DENIED;
    return isValidName(name) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

std::optional<QVariant> CERegKey::read(QStringView name) const
{
    if (const auto it = findPending(m_pending, name); it != m_pending.end())
        return it->second;
    const auto store = openStore(m_key->machineWide, m_key->organisation, m_key->application);
    if (!store->contains(name))
        return std::nullopt;
    return store->value(name);
}

RegStatus CERegKey::QueryDWORDValue(quint32& value, QStringView name) const
{
    if (const RegStatus status = checkAccess(name, KEY_QUERY_VALUE))
        return status;
    const std::optional<QVariant> stored = read(name);
    return stored ? StoredDWORD(*stored, value) : ERROR_FILE_NOT_FOUND;
}

RegStatus CERegKey::QueryValue(QString& text, QStringView name, quint32& bytes) const
{
    if (const RegStatus status = checkAccess(name, KEY_QUERY_VALUE))
        return status;
    const std::optional<QVariant> stored = read(name);
    if (!stored)
        return ERROR_FILE_NOT_FOUND;

    QString value = StoredText(*stored);
    const qsizetype needed = (value.size() + 1) * qsizetype(sizeof(char16_t));
    const quint32 available = bytes;
    bytes = static_cast<quint32>(qMin<qsizetype>(needed, std::numeric_limits<quint32>::max()));
    if (needed > available)
        return ERROR_MORE_DATA;
    text = std::move(value);
    return ERROR_SUCCESS;
}

RegStatus CERegKey::SetDWORDValue(quint32 value, QStringView name)
{
    const QVariant number(value);
    return write(name, &number);
}

RegStatus CERegKey::SetStringValue(const QString& text, QStringView name)
{
    const QVariant stored(text);
    return write(name, &stored);
}

RegStatus CERegKey::DeleteValue(QStringView name)
{
    return write(name, nullptr);
}

// Sets value under name, or removes name when value is null, once the key is
// flushed; what would keep it from being written is answered now.
RegStatus CERegKey::write(QStringView name, const QVariant* value)
{
    if (const RegStatus status = checkAccess(name, KEY_SET_VALUE))
        return status;
    // A fresh store object names the file as the scope is set up now, and
    // costs no write: the pending values are kept here, not in Qt's cache.
    const auto store = openStore(m_key->machineWide, m_key->organisation, m_key->application);
    const QString file = store->fileName();
    if (file != m_pendingFile) {
        flushOrWarn(); // the scope moved: what is pending goes where it was meant to
        m_pendingFile = file;
    }
    if (!storeWritable(*store))
        return ERROR_ACCESS_DENIED;
    if (!value && !read(name))
        return ERROR_FILE_NOT_FOUND;

    // One entry per name, where it was first set.
    std::optional<QVariant> change = value ? std::optional<QVariant>(*value) : std::nullopt;
    if (const auto it = findPending(m_pending, name); it != m_pending.end())
        it->second = std::move(change);
    else
        m_pending.emplace_back(name.toString(), std::move(change));
    return ERROR_SUCCESS;
}

} // namespace wendax
