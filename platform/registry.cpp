#include "platform/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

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

RegistryStore& RegistryStore::instance()
{
    static RegistryStore store;
    return store;
}

void RegistryStore::setFiles(const QString& classesRoot, const QString& currentUser, const QString& localMachine)
{
    for (auto& h : m_hives)
        if (h)
            h->sync();
    for (auto& h : m_hives)
        h.reset();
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
        if (isWritable(hive))
            QDir().mkpath(QFileInfo(path).absolutePath());
        slot = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    return slot.get();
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
    QString g;
    for (const QString& p : parts) {
        g = g.isEmpty() ? p : g + QLatin1Char('/') + p;
        if (!s->contains(g + QLatin1Char('/') + kKeyMarker))
            s->setValue(g + QLatin1Char('/') + kKeyMarker, QString());
    }
    return s->status() == QSettings::NoError;
}

bool RegistryStore::deleteKey(int hive, const QString& keyPath)
{
    if (!isWritable(hive) || groupOf(keyPath).isEmpty())
        return false;
    QSettings* s = settings(hive);
    if (!keyExists(hive, keyPath))
        return false;
    s->remove(groupOf(keyPath));
    return true;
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
    QSettings* s = settings(hive);
    s->setValue(valueKey(keyPath, name), encoded);
    return s->status() == QSettings::NoError;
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
    return true;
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
    for (auto& h : m_hives)
        if (h)
            h->sync();
}
