#include "platform/registry.h"

#include "platform/platformlog.h"
#include "platform/readablefile.h"
#include "platform/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cerrno>
#include <functional>

// Each key is an INI group; a key's existence is kept by the marker value below so that empty
// keys survive. Values are stored with a type prefix: "s:" text, "d:" 32-bit number.
namespace {
const QString kKeyMarker = QStringLiteral(".key");

QString groupOf(const QString& keyPath)
{
    QStringList parts = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (QString& p : parts)
        p = p.toLower();  // key names are case-insensitive
    return parts.join(QLatin1Char('/'));
}

QString valueKey(const QString& keyPath, const QString& name)
{
    const QString g = groupOf(keyPath);
    // Value names are case-insensitive; the empty name is the key's default value.
    const QString n = name.isEmpty() ? QStringLiteral("@") : QStringLiteral("v_") + name.toLower();
    return g.isEmpty() ? n : g + QLatin1Char('/') + n;
}

// Parses a copy of the bytes with a reader of its own and hands it to `use`; returns the reader's
// status after every section was parsed, AccessError when the copy cannot be written. (Readers of
// one path share what was read and what is pending, and a section is parsed once; a reader of
// the same path would only repeat what the hive's object knows.)
QSettings::Status parseDetached(const QByteArray& bytes, const std::function<void(QSettings&)>& use = {})
{
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/kestavo-settings-check-XXXXXX.ini"));
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return QSettings::AccessError;
    QSettings reader(copy.fileName(), QSettings::IniFormat);
    reader.allKeys();  // parses every section
    if (use)
        use(reader);
    return reader.status();
}

QString defaultFile(int hive)
{
    if (hive == HKEY_LOCAL_MACHINE_IDX)
        return QCoreApplication::applicationDirPath() + QStringLiteral("/kestavo-machine.ini");
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config/kestavo");
    return dir + (hive == HKEY_CLASSES_ROOT_IDX ? QStringLiteral("/classes.ini") : QStringLiteral("/user.ini"));
}
} // namespace

RegistryStore::RegistryStore() = default;
RegistryStore::~RegistryStore() = default;

void RegistryStore::forget(int hive)
{
    m_hives[hive].reset();
    m_copies[hive].reset();
    m_pending[hive] = false;
    m_readFromFile[hive] = true;
}

RegistryStore& RegistryStore::instance()
{
    static RegistryStore store;
    return store;
}

void RegistryStore::setFiles(const QString& classesRoot, const QString& currentUser, const QString& localMachine)
{
    for (int hive = 0; hive < 3; ++hive)
        forget(hive);
    m_files[0] = classesRoot;
    m_files[1] = currentUser;
    m_files[2] = localMachine;
}

QString RegistryStore::file(int hive) const
{
    if (!isValidHive(hive))
        return {};
    return m_files[hive].isEmpty() ? defaultFile(hive) : m_files[hive];
}

QSettings* RegistryStore::settings(int hive) const
{
    if (!isValidHive(hive))
        return nullptr;
    auto& slot = const_cast<std::unique_ptr<QSettings>&>(m_hives[hive]);
    if (!slot) {
        const QString path = file(hive);
        // Every hive works on a private copy of its file, read within the size bound (a pipe in
        // its place is not read at all); only persist() writes a writable hive's file.
        auto* self = const_cast<RegistryStore*>(this);
        if (isWritable(hive))
            QDir().mkpath(QFileInfo(path).absolutePath());
        self->m_copies[hive] = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kestavo-settings-XXXXXX"));
        const QString copy = copyPath(hive);
        self->m_readFromFile[hive] = true;
        // A folder in its place holds no settings (and no write can replace it).
        if (QFileInfo::exists(path) && !QFileInfo(path).isDir()) {
            QByteArray bytes;
            const FileReadError refusal = readablefile::readAll(path, MaxFileBytes, bytes);
            bool copied = refusal.cause == FileReadError::Cause::NotFound;
            if (!refusal) {
                QFile out(copy);
                copied = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush();
            }
            if (!copied) {
                qCWarning(lcPlatform) << "settings file cannot be read:" << path;
                self->m_readFromFile[hive] = false;
            }
        }
        slot = std::make_unique<QSettings>(copy, QSettings::IniFormat);
    }
    return slot.get();
}

QString RegistryStore::copyPath(int hive) const
{
    const auto& copy = m_copies[hive];
    return copy && copy->isValid() ? copy->filePath(QStringLiteral("hive.ini")) : QString();
}

bool RegistryStore::persist(int hive)
{
    QSettings* s = settings(hive);
    m_pending[hive] = true;
    const QString path = file(hive);
    // A file that was there but could not be read is never replaced by what this run knows.
    if (!m_readFromFile[hive] && QFileInfo::exists(path)) {
        m_lastError = EACCES;
        return false;
    }
    s->sync();
    QFile copy(copyPath(hive));
    QByteArray bytes;
    const bool copyRead = copy.open(QIODevice::ReadOnly);
    if (copyRead)
        bytes = copy.readAll();
    // The copy must hold exactly what the object holds: a copy the object could not write in full
    // never reaches the file.
    bool same = copyRead && !copyPath(hive).isEmpty();
    const QSettings::Status onDisk = parseDetached(bytes, [&](QSettings& reader) {
        const QStringList keys = s->allKeys();
        same = same && reader.allKeys() == keys;
        for (const QString& k : keys)
            same = same && reader.value(k) == s->value(k);
    });
    if (onDisk == QSettings::AccessError || !same) {
        qCWarning(lcPlatform) << "settings not written: the working copy of" << path << "is incomplete";
        m_lastError = EIO;
        return false;
    }
    m_lastError = WriteFileSafely(path, bytes, SafeFile::Access::OwnerOnly);
    if (m_lastError != 0)
        return false;
    m_pending[hive] = false;
    return true;
}

bool RegistryStore::keyExists(int hive, const QString& keyPath) const
{
    QSettings* s = settings(hive);
    if (!s)
        return false;
    const QString g = groupOf(keyPath);
    if (g.isEmpty())
        return true;
    if (s->contains(g + QLatin1Char('/') + kKeyMarker))
        return true;
    // A key also exists where values or subkeys were written under it by hand.
    s->beginGroup(g);
    const bool any = !s->childKeys().isEmpty() || !s->childGroups().isEmpty();
    s->endGroup();
    return any;
}

bool RegistryStore::createKey(int hive, const QString& keyPath)
{
    if (!isWritable(hive))
        return false;
    QSettings* s = settings(hive);
    const QStringList parts = groupOf(keyPath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QList<std::pair<QString, QString>> markers;
    QString g;
    for (const QString& p : parts) {
        g = g.isEmpty() ? p : g + QLatin1Char('/') + p;
        if (!s->contains(g + QLatin1Char('/') + kKeyMarker))
            markers.append({g + QLatin1Char('/') + kKeyMarker, QString()});
    }
    return markers.isEmpty() || commit(hive, markers);
}

bool RegistryStore::deleteKey(int hive, const QString& keyPath)
{
    if (!isWritable(hive) || groupOf(keyPath).isEmpty())
        return false;
    QSettings* s = settings(hive);
    if (!keyExists(hive, keyPath))
        return false;
    s->remove(groupOf(keyPath));
    return persist(hive);
}

std::optional<RegValue> RegistryStore::readValue(int hive, const QString& keyPath, const QString& name) const
{
    QSettings* s = settings(hive);
    if (!s)
        return std::nullopt;
    const QVariant v = s->value(valueKey(keyPath, name));
    if (!v.isValid())
        return std::nullopt;
    const QString raw = v.toString();
    RegValue out;
    if (raw.startsWith(QLatin1String("d:"))) {
        bool ok = false;
        const qulonglong n = raw.mid(2).toULongLong(&ok);
        if (!ok || n > 0xFFFFFFFFull)
            return std::nullopt;
        out.type = RegValue::DWord;
        out.dword = static_cast<quint32>(n);
    } else {
        // Values written by hand without a prefix are texts.
        out.type = RegValue::String;
        out.text = raw.startsWith(QLatin1String("s:")) ? raw.mid(2) : raw;
    }
    return out;
}

bool RegistryStore::writeRaw(int hive, const QString& keyPath, const QString& name, const QString& encoded)
{
    if (!isWritable(hive) || !keyExists(hive, keyPath))
        return false;
    return commit(hive, {{valueKey(keyPath, name), encoded}});
}

bool RegistryStore::commit(int hive, const QList<std::pair<QString, QString>>& entries)
{
    // The entries stay in the object either way, so they apply for the rest of the run.
    QSettings* s = settings(hive);
    bool changed = false;
    for (const auto& [key, value] : entries) {
        const QVariant old = s->value(key);
        changed = changed || !old.isValid() || old.toString() != value;
        s->setValue(key, value);
    }
    // Nothing new: the file already holds it, unless an earlier write of this run failed or the
    // file is not (or no longer) as a write leaves it, private to its owner.
    if (!changed && !m_pending[hive]) {
        const QFileInfo info(file(hive));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::WriteOther | QFileDevice::ExeOther;
        if (info.isFile() && !info.isSymLink() && (info.permissions() & others) == 0)
            return true;
    }
    return persist(hive);
}

bool RegistryStore::writeString(int hive, const QString& keyPath, const QString& name, const QString& value)
{
    return writeRaw(hive, keyPath, name, QStringLiteral("s:") + value);
}

bool RegistryStore::writeDWord(int hive, const QString& keyPath, const QString& name, quint32 value)
{
    return writeRaw(hive, keyPath, name, QStringLiteral("d:") + QString::number(value));
}

bool RegistryStore::deleteValue(int hive, const QString& keyPath, const QString& name)
{
    if (!isWritable(hive))
        return false;
    QSettings* s = settings(hive);
    const QString k = valueKey(keyPath, name);
    if (!s->contains(k))
        return false;
    s->remove(k);
    return persist(hive);
}

// Runs f inside the key's group.
template <typename F>
static QStringList inGroup(QSettings* s, const QString& keyPath, F f)
{
    if (!s)
        return {};
    const QString g = groupOf(keyPath);
    if (!g.isEmpty())
        s->beginGroup(g);
    QStringList out = f(*s);
    if (!g.isEmpty())
        s->endGroup();
    return out;
}

QStringList RegistryStore::valueNames(int hive, const QString& keyPath) const
{
    return inGroup(settings(hive), keyPath, [](QSettings& s) {
        QStringList names;
        for (const QString& k : s.childKeys()) {
            if (k.startsWith(QLatin1String("v_")))
                names << k.mid(2);
            else if (k == QLatin1String("@"))
                names << QString();
        }
        return names;
    });
}

QStringList RegistryStore::subKeys(int hive, const QString& keyPath) const
{
    return inGroup(settings(hive), keyPath, [](QSettings& s) { return s.childGroups(); });
}

void RegistryStore::sync()
{
    for (int hive = 0; hive < 3; ++hive)
        if (m_hives[hive] && isWritable(hive) && m_pending[hive])
            persist(hive);
}

RegistryStore::FileCheck RegistryStore::checkFile(int hive, FileReadError* refusal)
{
    if (refusal)
        *refusal = {};
    if (!isValidHive(hive))
        return FileCheck::Unreadable;
    const QString path = file(hive);
    if (!QFileInfo::exists(path))
        return FileCheck::Readable;
    if (QFileInfo(path).isDir())
        return FileCheck::Unreadable;
    QByteArray bytes;
    const FileReadError error = readablefile::readAll(path, MaxFileBytes, bytes);
    if (refusal)
        *refusal = error;
    switch (error.cause) {
    case FileReadError::Cause::None: break;
    case FileReadError::Cause::NotFound: return FileCheck::Readable;  // gone meanwhile
    case FileReadError::Cause::NotRegular: return FileCheck::NotRegular;
    case FileReadError::Cause::TooLarge: return FileCheck::TooLarge;
    case FileReadError::Cause::CannotRead: return FileCheck::Unreadable;
    }
    switch (parseDetached(bytes)) {
    case QSettings::NoError: return FileCheck::Readable;
    case QSettings::FormatError: return FileCheck::Unparseable;
    default: return FileCheck::Unreadable;
    }
}

QString RegistryStore::moveFileAside(int hive, const QString& stamp)
{
    if (!isWritable(hive))
        return {};
    const QString path = file(hive);
    // A file, a pipe or whatever else stands there, but not a folder.
    if (!QFileInfo::exists(path) || QFileInfo(path).isDir())
        return {};
    QString target = path + QStringLiteral(".broken-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".broken-") + stamp + QLatin1Char('-') + QString::number(n);
    // The hive's object goes first, so that nothing it read of the file is written anywhere. (Every
    // write went to the file at once, so it holds no changes of its own.)
    forget(hive);
    if (!QFile::rename(path, target))
        return {};
    return target;
}
