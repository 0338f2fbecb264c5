#include "core/reg_key.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>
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

// The ini reader turns an unquoted text with commas into a list. Our own
// writes quote such texts, so only a hand-edited value arrives as a list.
QString storedText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

} // namespace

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

    m_key = std::move(key);
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

RegStatus CERegKey::Close()
{
    m_key.reset();
    return ERROR_SUCCESS;
}

RegStatus CERegKey::checkAccess(QStringView name, RegSam right) const
{
    if (!m_key)
        return ERROR_INVALID_HANDLE;
    if (!(m_key->access & right))
        return ERROR_ACCESS_DENIED;
    return isValidName(name) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

RegStatus CERegKey::QueryDWORDValue(quint32& value, QStringView name) const
{
    if (const RegStatus status = checkAccess(name, KEY_QUERY_VALUE))
        return status;
    const auto store = openStore(m_key->machineWide, m_key->organisation, m_key->application);
    if (!store->contains(name))
        return ERROR_FILE_NOT_FOUND;

    bool isNumber = false;
    const qlonglong number = storedText(store->value(name)).trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return ERROR_INVALID_DATA;
    if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<quint32>::max())
        return ERROR_MORE_DATA;
    value = static_cast<quint32>(number);
    return ERROR_SUCCESS;
}

RegStatus CERegKey::QueryValue(QString& text, QStringView name, quint32& bytes) const
{
    if (const RegStatus status = checkAccess(name, KEY_QUERY_VALUE))
        return status;
    const auto store = openStore(m_key->machineWide, m_key->organisation, m_key->application);
    if (!store->contains(name))
        return ERROR_FILE_NOT_FOUND;

    QString stored = storedText(store->value(name));
    const qsizetype needed = (stored.size() + 1) * qsizetype(sizeof(char16_t));
    const quint32 available = bytes;
    bytes = static_cast<quint32>(qMin<qsizetype>(needed, std::numeric_limits<quint32>::max()));
    if (needed > available)
        return ERROR_MORE_DATA;
    text = std::move(stored);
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

// Stores value under name, or removes name when value is null.
RegStatus CERegKey::write(QStringView name, const QVariant* value)
{
    if (const RegStatus status = checkAccess(name, KEY_SET_VALUE))
        return status;
    const auto store = openStore(m_key->machineWide, m_key->organisation, m_key->application);
    // Checked first: a change QSettings cannot write stays pending in its
    // shared cache, where later reads in this process would still see it.
    if (!store->isWritable())
        return ERROR_ACCESS_DENIED;
    if (value) {
        store->setValue(name, *value);
    } else {
        if (!store->contains(name))
            return ERROR_FILE_NOT_FOUND;
        store->remove(name);
    }
    store->sync();
    // A FormatError only says that malformed lines of a hand-edited file were
    // dropped while the file was rewritten; the change itself was written.
    return store->status() == QSettings::AccessError ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

} // namespace wendax
