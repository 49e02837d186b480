#include "platform/registry.h"

#include "platform/platformlog.h"
#include "platform/readablefile.h"
#include "platform/safefile.h"
#include "platform/userhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QDataStream>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <atomic>
#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A settings file is parsed from the bytes that were read of it (the file itself is opened once,
// bounded and checked, by readablefile): the bytes go to an anonymous file in memory that the INI
// reader reads by its /proc name, so no file is written anywhere to read the settings. The reader
// keeps what it read by name and skips a file of the same size and time that it knows, so each
// parse gives its file a time of its own.
QSettings::Status parseIni(const QByteArray& bytes, QMap<QString, QVariant>* keys)
{
    static std::atomic<qint64> stamp{0};
    const int fd = ::memfd_create("kestavo-settings", MFD_CLOEXEC);
    if (fd < 0)
        return QSettings::AccessError;
    bool written = true;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? n : 0;
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(1000000 + stamp.fetch_add(1)), 0}};
    if (!written || ::futimens(fd, times) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return QSettings::AccessError;
    }
    QSettings::Status status;
    {
        QSettings reader(QStringLiteral("/proc/self/fd/%1").arg(fd), QSettings::IniFormat);
        const QStringList all = reader.allKeys();  // parses every section
        if (keys) {
            keys->clear();
            for (const QString& k : all)
                keys->insert(k, reader.value(k));
        }
        status = reader.status();
    }
    ::close(fd);
    return status;
}

// The INI writer's escapes, so that the reader above reads back exactly what a hive holds.
void appendEscapedKey(const QString& key, QByteArray& out)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const QChar qc : key) {
        const char16_t ch = qc.unicode();
        if (ch == u'/') {
            out += '\\';
        } else if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9')
                   || ch == u'_' || ch == u'-' || ch == u'.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hex[ch / 16];
            out += hex[ch % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(ch >> shift) & 0xF];
        }
    }
}

void appendEscapedString(const QString& str, QByteArray& out)
{
    const bool raw = str.startsWith(QLatin1String("@ByteArray(")) || str.startsWith(QLatin1String("@Variant("))
                     || str.startsWith(QLatin1String("@DateTime("));
    const qsizetype start = out.size();
    bool quote = false;
    bool escapeNextIfHex = false;
    const auto isHex = [](char32_t c) {
        return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
    };
    for (qsizetype i = 0; i < str.size(); ++i) {
        const char16_t ch = str.at(i).unicode();
        if (ch == u';' || ch == u',' || ch == u'=')
            quote = true;
        if (escapeNextIfHex && isHex(ch)) {
            out += "\\x" + QByteArray::number(uint(ch), 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (ch) {
        case u'\0': out += "\\0"; escapeNextIfHex = true; break;
        case u'\a': out += "\\a"; break;
        case u'\b': out += "\\b"; break;
        case u'\f': out += "\\f"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        case u'\v': out += "\\v"; break;
        case u'"':
        case u'\\': out += '\\'; out += char(ch); break;
        default:
            if (ch <= 0x1F || (ch >= 0x7F && raw)) {
                out += "\\x" + QByteArray::number(uint(ch), 16);
                escapeNextIfHex = true;
            } else if (ch < 0x7F) {
                out += char(ch);
            } else if (QChar::isHighSurrogate(ch) && i + 1 < str.size() && str.at(i + 1).isLowSurrogate()) {
                out += str.mid(i, 2).toUtf8();
                ++i;
            } else {
                out += QString(QChar(ch)).toUtf8();
            }
        }
    }
    if (quote || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

QString variantText(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::UnknownType: return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: return QStringLiteral("@ByteArray(") + QLatin1StringView(v.toByteArray()) + QLatin1Char(')');
    case QMetaType::QString: case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Int:
    case QMetaType::UInt: case QMetaType::Bool: case QMetaType::Float: case QMetaType::Double: {
        QString text = v.toString();
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + QLatin1Char(')');
        if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        return text;
    }
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: return QStringLiteral("@Size(%1 %2)").arg(v.toSize().width()).arg(v.toSize().height());
    case QMetaType::QPoint: return QStringLiteral("@Point(%1 %2)").arg(v.toPoint().x()).arg(v.toPoint().y());
    default: {
        const bool dateTime = v.metaType().id() == QMetaType::QDateTime;
        QByteArray a;
        {
            QDataStream s(&a, QIODevice::WriteOnly);
            s.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            s << v;
        }
        return QLatin1StringView(dateTime ? "@DateTime(" : "@Variant(") + QLatin1StringView(a) + QLatin1Char(')');
    }
    }
}

// A key's section (its first part; "" for a key without one) and its name within the section.
std::pair<QString, QString> splitKey(const QString& key)
{
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), key};
    return {key.left(slash), key.mid(slash + 1)};
}

void appendSectionHeader(const QString& section, QByteArray& out)
{
    out += '[';
    if (section.isEmpty())
        out += "General";
    else if (section.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        out += '%' + section.toLatin1();
    else
        appendEscapedKey(section, out);
    out += "]\n";
}

// One line "name=value\n" of a section.
void appendLine(const QString& name, const QVariant& value, QByteArray& out)
{
    appendEscapedKey(name, out);
    out += '=';
    const int type = value.metaType().id();
    const bool isList = type == QMetaType::QStringList || type == QMetaType::QVariantList;
    const QVariantList list = isList ? value.toList() : QVariantList();
    if (type == QMetaType::QStringList || (type == QMetaType::QVariantList && list.size() != 1)) {
        if (list.isEmpty())
            out += "@Invalid()";
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i != 0)
                out += ", ";
            appendEscapedString(variantText(list.at(i)), out);
        }
    } else {
        appendEscapedString(variantText(value), out);
    }
    out += '\n';
}

// The hive's keys as an INI file: a key's first part is its section, the rest its name. Sections
// are parted by an empty line.
QByteArray iniBytes(const QMap<QString, QVariant>& keys)
{
    QMap<QString, QList<std::pair<QString, QVariant>>> sections;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        auto [section, name] = splitKey(it.key());
        sections[section].append({name, it.value()});
    }
    QByteArray out;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        if (!out.isEmpty())
            out += '\n';
        appendSectionHeader(it.key(), out);
        for (const auto& [name, value] : it.value())
            appendLine(name, value, out);
    }
    return out;
}

// Changes the INI text `bytes` (as iniBytes makes it, or as this function left it) so that it
// reads `key` as `value`, or without the key when `value` is null: the key's line is replaced,
// removed or added at the end of its section, a missing section is added at the end. Every other
// line stays as it was. A line begins with '[' only as a section's header (a name's '[' is
// escaped), and a name's escaped form holds neither '=' nor a line break, so "\n<name>=" within
// the section finds the key's line and nothing else.
void patchIni(QByteArray& bytes, const QString& key, const QVariant* value)
{
    const auto [section, name] = splitKey(key);
    QByteArray header;
    appendSectionHeader(section, header);
    qsizetype headerAt = bytes.startsWith(header) ? 0 : -1;
    if (headerAt < 0) {
        const qsizetype at = bytes.indexOf('\n' + header);
        headerAt = at < 0 ? -1 : at + 1;
    }
    QByteArray line;
    if (value)
        appendLine(name, *value, line);
    if (headerAt < 0) {
        if (!value)
            return;
        if (!bytes.isEmpty())
            bytes += '\n';
        bytes += header + line;
        return;
    }
    const qsizetype body = headerAt + header.size();
    const qsizetype next = bytes.indexOf("\n[", body - 1);
    // Where the section's last line ends: before the empty line that parts it from the next one.
    const qsizetype sectionEnd = next < 0 ? bytes.size() : next;
    QByteArray needle = "\n";
    appendEscapedKey(name, needle);
    needle += '=';
    const qsizetype found = bytes.indexOf(needle, body - 1);
    if (found >= 0 && found < sectionEnd) {
        const qsizetype lineStart = found + 1;
        const qsizetype lineEnd = bytes.indexOf('\n', lineStart) + 1;
        bytes.replace(lineStart, lineEnd - lineStart, line);
    } else if (value) {
        bytes.insert(next < 0 ? bytes.size() : sectionEnd, line);
    }
}

// Whether a key and its value read back exactly as they are written without asking the reader:
// a text of plain characters under a key of plain names, written as it stands (no escape, no
// quotes, nothing the reader trims, splits, or takes as a type or a comment).
bool readsBackAsWritten(const QString& key, const QVariant& value)
{
    if (value.metaType().id() != QMetaType::QString)
        return false;
    const auto plainName = [](QStringView name) {
        if (name.isEmpty())
            return false;
        for (const QChar qc : name) {
            const char16_t ch = qc.unicode();
            if (!((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_'
                  || ch == u'-' || ch == u'.'))
                return false;
        }
        return true;
    };
    const QStringList parts = key.split(QLatin1Char('/'));
    if (parts.size() < 2 || parts.first().compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return false;
    for (const QString& part : parts)
        if (!plainName(part))
            return false;
    const QString text = value.toString();
    if (text.isEmpty() || text.startsWith(QLatin1Char('@')) || text.startsWith(QLatin1Char(' '))
        || text.endsWith(QLatin1Char(' ')))
        return false;
    for (const QChar qc : text) {
        const char16_t ch = qc.unicode();
        if (ch < 0x20 || ch > 0x7E || ch == u'"' || ch == u'\\' || ch == u';' || ch == u',' || ch == u'=')
            return false;
    }
    return true;
}

// Whether the keys read back exactly as they are held once written: those that do not by their
// form alone are written and read.
bool readBackAsHeld(const QMap<QString, QVariant>& keys)
{
    QMap<QString, QVariant> check;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        if (!readsBackAsWritten(it.key(), it.value()))
            check.insert(it.key(), it.value());
    if (check.isEmpty())
        return true;
    QMap<QString, QVariant> reread;
    return parseIni(iniBytes(check), &reread) == QSettings::NoError && reread == check;
}

// Makes the folder and every missing one above it; 0, or the error of the first that could not be
// made.
int makeFolders(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    struct stat st {};
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0) {
        if (const int error = makeFolders(QFile::decodeName(path.left(slash))); error != 0)
            return error;
    }
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

QString defaultFile(int hive)
{
    if (hive == HKEY_LOCAL_MACHINE_IDX)
        return QCoreApplication::applicationDirPath() + QStringLiteral("/kestavo-machine.ini");
    // Without a home the program can name, the settings have no file: never one beside the home
    // under a name read wrongly, nor one below "/".
    const QString dir = userhome::standardFolder(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty())
        return QString();
    return dir + (hive == HKEY_CLASSES_ROOT_IDX ? QStringLiteral("/classes.ini") : QStringLiteral("/user.ini"));
}
} // namespace

RegistryStore::RegistryStore() = default;

RegistryStore::~RegistryStore()
{
    // A store that goes writes what it still holds, while Qt is there to write it (the program's
    // own store has done so when the application object went: flushAtExit).
    m_onWriteFailure = nullptr;
    if (QCoreApplication::instance())
        sync();
}

void RegistryStore::flushAtExit()
{
    RegistryStore& store = instance();
    store.sync();
    store.m_flushContext.reset();
    store.m_flushQueued = false;
}

void RegistryStore::forget(int hive)
{
    // What was changed goes to the file the hive was read from before the hive is dropped.
    if (m_hives[hive] && m_pending[hive] && isWritable(hive) && !persist(hive) && m_onWriteFailure)
        m_onWriteFailure(hive);
    m_hives[hive].reset();
    m_pending[hive] = false;
    m_readFromFile[hive] = true;
    m_text[hive].clear();
    m_textMade[hive] = false;
    m_readsBack[hive] = true;
    m_edits[hive].clear();
    m_stamp[hive] = {};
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

RegistryStore::Keys* RegistryStore::keys(int hive) const
{
    if (!isValidHive(hive))
        return nullptr;
    auto& slot = const_cast<std::unique_ptr<Keys>&>(m_hives[hive]);
    if (!slot) {
        const QString path = file(hive);
        auto* self = const_cast<RegistryStore*>(this);
        slot = std::make_unique<Keys>();
        self->m_readFromFile[hive] = true;
        self->m_readRefusal[hive] = {};
        // The file is read where it is, within the size bound (a pipe in its place is not read at
        // all). A folder in its place holds no settings (and no write can replace it).
        if (QFileInfo::exists(path) && !QFileInfo(path).isDir()) {
            QByteArray bytes;
            self->m_stamp[hive] = stampOf(path);
            const FileReadError refusal = readablefile::readAll(path, MaxFileBytes, bytes);
            FileReadError failure = refusal;
            // What cannot be parsed is left out; the rest is taken. Bytes that could not be
            // handed to the reader at all count as a file not read (it is then never written
            // over with what this run knows).
            if (refusal.cause == FileReadError::Cause::None && parseIni(bytes, slot.get()) == QSettings::AccessError) {
                failure.cause = FileReadError::Cause::CannotRead;
                failure.path = path;
                failure.systemError = errno != 0 ? errno : EIO;
            }
            if (failure.cause != FileReadError::Cause::None && failure.cause != FileReadError::Cause::NotFound) {
                qCWarning(lcPlatform) << "settings file cannot be read:" << path;
                self->m_readFromFile[hive] = false;
                self->m_readRefusal[hive] = failure;
            }
        }
        if (isWritable(hive))
            self->makeText(hive);
    }
    return slot.get();
}

RegistryStore::FileStamp RegistryStore::stampOf(const QString& path)
{
    FileStamp stamp;
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

void RegistryStore::makeText(int hive)
{
    const Keys& k = *m_hives[hive];
    m_text[hive] = iniBytes(k);
    m_textMade[hive] = true;
    m_readsBack[hive] = readBackAsHeld(k);
}

void RegistryStore::noteChange(int hive, const QString& key)
{
    if (m_edits[hive].contains(key))
        return;
    const Keys& k = *m_hives[hive];
    const auto it = k.constFind(key);
    m_edits[hive].insert(key, it == k.cend() ? std::nullopt : std::optional<QVariant>(it.value()));
}

void RegistryStore::mergeOutsideChanges(int hive)
{
    const QString path = file(hive);
    const FileStamp now = stampOf(path);
    if (now == m_stamp[hive])
        return;
    m_stamp[hive] = now;  // whatever comes of it, said once
    if (!now.exists) {
        qCInfo(lcPlatform) << "settings file removed by another program; written again from what this run holds:" << path;
        return;
    }
    QByteArray bytes;
    Keys theirs;
    if (readablefile::readAll(path, MaxFileBytes, bytes).cause != FileReadError::Cause::None
        || parseIni(bytes, &theirs) == QSettings::AccessError) {
        qCWarning(lcPlatform) << "settings file changed by another program cannot be read again; this run's settings replace it:" << path;
        return;
    }
    // The keys this run changed keep its values; every other key is as the file has it now.
    Keys& ours = *m_hives[hive];
    QStringList conflicts;
    for (auto it = m_edits[hive].begin(); it != m_edits[hive].end(); ++it) {
        const auto t = theirs.constFind(it.key());
        const std::optional<QVariant> theirValue = t == theirs.cend() ? std::nullopt : std::optional<QVariant>(t.value());
        const auto o = ours.constFind(it.key());
        const std::optional<QVariant> ourValue = o == ours.cend() ? std::nullopt : std::optional<QVariant>(o.value());
        if (theirValue != it.value() && theirValue != ourValue)
            conflicts << it.key();
        if (ourValue)
            theirs.insert(it.key(), *ourValue);
        else
            theirs.remove(it.key());
        it.value() = theirValue;  // what the file holds now
    }
    if (!conflicts.isEmpty())
        qCWarning(lcPlatform) << "settings changed by another program and by this run; this run's values are written:"
                              << conflicts << path;
    qCInfo(lcPlatform) << "settings file changed by another program; its changes are kept:" << path;
    ours = std::move(theirs);
    makeText(hive);
}

int RegistryStore::writeRefusal(int hive) const
{
    const QString path = file(hive);
    // A file that was there but could not be read is never replaced by what this run knows.
    if (!m_readFromFile[hive] && QFileInfo::exists(path))
        return m_readRefusal[hive].systemError != 0 ? m_readRefusal[hive].systemError : EACCES;
    // No home folder the program can name (see defaultFile).
    if (path.isEmpty())
        return userhome::problem() == userhome::Problem::NotText ? EILSEQ : ENOENT;
    return 0;
}

bool RegistryStore::hold(int hive)
{
    m_pending[hive] = true;
    if (const int refusal = writeRefusal(hive); refusal != 0) {
        m_lastError = refusal;
        return false;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return persist(hive);  // no event loop to wait for: the write is its own flush point
    if (!m_flushQueued) {
        // Every write of this turn of the event loop goes to the file in one.
        if (!m_flushContext) {
            m_flushContext = std::make_unique<QObject>();
            // What the program's store still holds when the application object goes is written
            // then.
            static const bool registered = (qAddPostRoutine(&RegistryStore::flushAtExit), true);
            (void)registered;
        }
        m_flushQueued = true;
        QTimer::singleShot(0, m_flushContext.get(), [this] {
            m_flushQueued = false;
            sync();
        });
    }
    return true;
}

bool RegistryStore::persist(int hive)
{
    Keys* k = keys(hive);
    m_pending[hive] = true;
    const QString path = file(hive);
    if (const int refusal = writeRefusal(hive); refusal != 0) {
        m_lastError = refusal;
        return false;
    }
    if (isWritable(hive)) {
        // The folder's own failure is the cause, not the missing folder it leaves.
        if (const int error = makeFolders(QFileInfo(path).absolutePath()); error != 0) {
            m_lastError = error;
            return false;
        }
    }
    // Another program's changes since the last read or write stay.
    mergeOutsideChanges(hive);
    // What the hive holds must read back exactly as it is held: anything else never reaches the
    // file. Every key read was checked when it was read (a hive that failed is checked whole again
    // until it passes); the keys changed since are checked now.
    if (!m_readsBack[hive])
        m_readsBack[hive] = readBackAsHeld(*k);
    Keys changed;
    for (auto it = m_edits[hive].cbegin(); it != m_edits[hive].cend(); ++it)
        if (const auto found = k->constFind(it.key()); found != k->cend())
            changed.insert(found.key(), found.value());
    if (!m_readsBack[hive] || !readBackAsHeld(changed)) {
        qCWarning(lcPlatform) << "settings not written: they do not read back as they are held:" << path;
        m_lastError = EIO;
        return false;
    }
    // The changed keys' lines in the file's text; a large batch (a key removed with all below
    // it) makes the text anew, which costs less than finding each line.
    constexpr qsizetype kMostLinesReplaced = 64;
    if (!m_textMade[hive] || m_edits[hive].size() > kMostLinesReplaced) {
        m_text[hive] = iniBytes(*k);
        m_textMade[hive] = true;
    } else {
        for (auto it = m_edits[hive].cbegin(); it != m_edits[hive].cend(); ++it) {
            const auto found = k->constFind(it.key());
            patchIni(m_text[hive], it.key(), found == k->cend() ? nullptr : &found.value());
        }
    }
    const QByteArray& bytes = m_text[hive];
    // A file the reader would refuse at the next start (and set aside whole) is never written.
    if (bytes.size() > MaxFileBytes) {
        qCWarning(lcPlatform) << "settings not written: they would take the file past" << MaxFileBytes << "bytes:" << path;
        m_lastError = EFBIG;
        return false;
    }
    m_lastError = WriteFileSafely(path, bytes, SafeFile::Access::OwnerOnly);
    if (m_lastError != 0)
        return false;
    m_stamp[hive] = stampOf(path);
    m_edits[hive].clear();
    m_pending[hive] = false;
    return true;
}

namespace {
// The names directly below a group ("" is the top), values or subgroups.
QStringList childrenOf(const QMap<QString, QVariant>& keys, const QString& group, bool groups)
{
    const QString prefix = group.isEmpty() ? QString() : group + QLatin1Char('/');
    QStringList out;
    for (auto it = keys.lowerBound(prefix); it != keys.cend() && it.key().startsWith(prefix); ++it) {
        const QString rest = it.key().mid(prefix.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (groups && slash > 0) {
            const QString name = rest.left(slash);
            if (out.isEmpty() || out.constLast() != name)
                out << name;
        } else if (!groups && slash < 0) {
            out << rest;
        }
    }
    return out;
}

void removeGroup(QMap<QString, QVariant>& keys, const QString& group)
{
    keys.remove(group);
    const QString prefix = group + QLatin1Char('/');
    for (auto it = keys.lowerBound(prefix); it != keys.end() && it.key().startsWith(prefix);)
        it = keys.erase(it);
}
} // namespace

bool RegistryStore::keyExists(int hive, const QString& keyPath) const
{
    const Keys* k = keys(hive);
    if (!k)
        return false;
    const QString g = groupOf(keyPath);
    if (g.isEmpty())
        return true;
    if (k->contains(g + QLatin1Char('/') + kKeyMarker))
        return true;
    // A key also exists where values or subkeys were written under it by hand.
    const QString prefix = g + QLatin1Char('/');
    const auto it = k->lowerBound(prefix);
    return it != k->cend() && it.key().startsWith(prefix);
}

bool RegistryStore::createKey(int hive, const QString& keyPath)
{
    if (!isWritable(hive))
        return false;
    const Keys* k = keys(hive);
    const QStringList parts = groupOf(keyPath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QList<std::pair<QString, QString>> markers;
    QString g;
    for (const QString& p : parts) {
        g = g.isEmpty() ? p : g + QLatin1Char('/') + p;
        if (!k->contains(g + QLatin1Char('/') + kKeyMarker))
            markers.append({g + QLatin1Char('/') + kKeyMarker, QString()});
    }
    return markers.isEmpty() || commit(hive, markers);
}

bool RegistryStore::deleteKey(int hive, const QString& keyPath)
{
    if (!isWritable(hive) || groupOf(keyPath).isEmpty())
        return false;
    Keys* k = keys(hive);
    if (!keyExists(hive, keyPath))
        return false;
    const QString group = groupOf(keyPath);
    if (k->contains(group))
        noteChange(hive, group);
    const QString prefix = group + QLatin1Char('/');
    for (auto it = k->lowerBound(prefix); it != k->cend() && it.key().startsWith(prefix); ++it)
        noteChange(hive, it.key());
    removeGroup(*k, group);
    return hold(hive);
}

std::optional<RegValue> RegistryStore::readValue(int hive, const QString& keyPath, const QString& name) const
{
    const Keys* k = keys(hive);
    if (!k)
        return std::nullopt;
    const QVariant v = k->value(valueKey(keyPath, name));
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
    // The entries stay in the hive either way, so they apply for the rest of the run.
    Keys* k = keys(hive);
    bool changed = false;
    for (const auto& [key, value] : entries) {
        const QVariant old = k->value(key);
        if (old.metaType().id() != QMetaType::QString || old.toString() != value) {
            changed = true;
            noteChange(hive, key);
        }
        k->insert(key, value);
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
    return hold(hive);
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
    Keys* k = keys(hive);
    const QString key = valueKey(keyPath, name);
    if (!k->contains(key))
        return false;
    noteChange(hive, key);
    k->remove(key);
    return hold(hive);
}

QStringList RegistryStore::valueNames(int hive, const QString& keyPath) const
{
    const Keys* k = keys(hive);
    if (!k)
        return {};
    QStringList names;
    for (const QString& key : childrenOf(*k, groupOf(keyPath), false)) {
        if (key.startsWith(QLatin1String("v_")))
            names << key.mid(2);
        else if (key == QLatin1String("@"))
            names << QString();
    }
    return names;
}

QStringList RegistryStore::subKeys(int hive, const QString& keyPath) const
{
    const Keys* k = keys(hive);
    return k ? childrenOf(*k, groupOf(keyPath), true) : QStringList();
}

bool RegistryStore::sync()
{
    QList<int> failed;
    for (int hive = 0; hive < 3; ++hive)
        if (m_hives[hive] && isWritable(hive) && m_pending[hive] && !persist(hive))
            failed << hive;
    // Said once every hive was tried: the handler may open a box, whose event loop runs further
    // flushes.
    if (m_onWriteFailure)
        for (int hive : failed)
            m_onWriteFailure(hive);
    return failed.isEmpty();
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
    QByteArray bytes;
    const FileReadError error = readablefile::readAll(path, MaxFileBytes, bytes);
    if (refusal)
        *refusal = error;
    if (QFileInfo(path).isDir())
        return FileCheck::Unreadable;
    switch (error.cause) {
    case FileReadError::Cause::None: break;
    case FileReadError::Cause::NotFound: return FileCheck::Readable;  // gone meanwhile
    case FileReadError::Cause::NotRegular: return FileCheck::NotRegular;
    case FileReadError::Cause::TooLarge: return FileCheck::TooLarge;
    case FileReadError::Cause::CannotRead: return FileCheck::Unreadable;
    }
    switch (parseIni(bytes, nullptr)) {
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
    // The hive goes first, so that nothing it read of the file is written anywhere. (Its changes
    // cannot go to a file that could not be read: they are dropped with it.)
    m_pending[hive] = false;
    forget(hive);
    if (!QFile::rename(path, target))
        return {};
    return target;
}

int RegistryStore::removeLeftoverCopies(const QString& tempFolder)
{
    QDir folder(tempFolder);
    const uid_t me = ::geteuid();
    // The six characters a temporary name gets in place of "XXXXXX".
    const auto isSuffix = [](QStringView s) {
        if (s.size() != 6)
            return false;
        for (const QChar c : s)
            if (!(c.isDigit() || (c.unicode() < 0x80 && c.isLetter())))
                return false;
        return true;
    };
    const auto ownRegular = [me](const QString& path, bool folderExpected) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || st.st_uid != me)
            return false;
        return folderExpected ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
    };
    const QLatin1StringView copyPrefix("kestavo-settings-");
    const QLatin1StringView checkPrefix("kestavo-settings-check-");
    int removed = 0;
    const QStringList names = folder.entryList({QStringLiteral("kestavo-settings-*")},
                                               QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        if (name.startsWith(checkPrefix) && name.endsWith(QLatin1String(".ini"))
            && isSuffix(QStringView(name).mid(checkPrefix.size(), name.size() - checkPrefix.size() - 4))) {
            if (ownRegular(path, false) && QFile::remove(path))
                ++removed;
        } else if (isSuffix(QStringView(name).mid(copyPrefix.size())) && ownRegular(path, true)) {
            // Only a folder as the store made it: "hive.ini" at most.
            QDir copy(path);
            const QStringList inside = copy.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            if (inside.size() > 1 || (inside.size() == 1 && inside.first() != QLatin1String("hive.ini")))
                continue;
            if (!inside.isEmpty() && !ownRegular(copy.filePath(inside.first()), false))
                continue;
            if ((inside.isEmpty() || copy.remove(inside.first())) && folder.rmdir(name))
                ++removed;
        }
    }
    if (removed > 0)
        qCInfo(lcPlatform) << "removed" << removed << "settings copies that killed runs left in" << tempFolder;
    return removed;
}
