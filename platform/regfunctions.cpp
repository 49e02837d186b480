#include "platform/regfunctions.h"

#include "interfaces/textlookup.h"
#include "platform/messageservice.h"
#include "platform/platformlog.h"
#include "platform/registry.h"
#include "platform/savefailure.h"
#include "platform/vb.h"

#include <QtEndian>

#include <cerrno>

namespace {
// System error codes reported by the two write boxes.
constexpr int kErrFileNotFound = 2;      // the key does not exist
constexpr int kErrAccessDenied = 5;      // the hive is read-only
constexpr int kErrInvalidHandle = 6;     // no such hive
constexpr int kErrInvalidParameter = 87; // data that this type cannot hold
constexpr int kErrCantWrite = 1013;      // the store refused the write

// Text of object "Rahmen": the settings cannot be saved in ...
constexpr int kTextCannotSave = 341;
// ... the change would take the file past %1 MiB (%2 bytes), the most the program reads.
constexpr int kTextSettingsTooLarge = 11041;

ITextLookup*& regTexts()
{
    static ITextLookup* texts = nullptr;
    return texts;
}

bool& unwritableReported()
{
    static bool reported = false;
    return reported;
}

// The settings file cannot be written: said once per run, not at every change (the value holds
// until the program ends).
void reportUnwritable(int hive)
{
    RegistryStore& store = RegistryStore::instance();
    qCWarning(lcPlatform) << "settings not saved:" << store.file(hive);
    if (unwritableReported())
        return;
    unwritableReported() = true;
    ITextLookup* texts = regTexts();
    // A file that is there but could not be read is not written over: its reading is what failed.
    const FileReadError unread = store.readRefusal(hive);
    const int error = store.lastWriteError();
    // A change that would take the file past what the program reads names that limit.
    const QString cause = unread         ? unread.causeText(texts)
                          : error == EFBIG ? lookupText(texts, QStringLiteral("Rahmen"), kTextSettingsTooLarge)
                                                 .arg(RegistryStore::MaxFileBytes / (1024 * 1024))
                                                 .arg(RegistryStore::MaxFileBytes)
                                           : savefailure::CauseText(texts, error, store.file(hive));
    MsgBox(lookupText(texts, QStringLiteral("Rahmen"), kTextCannotSave) + QStringLiteral("\r\n") + store.file(hive)
               + QStringLiteral("\r\n") + cause,
           vb::vbExclamation, savefailure::Title(texts, savefailure::Action::Settings));
}

QByteArray dwordBytes(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
} // namespace

QString ProgramTitle()
{
    return QStringLiteral("Kestavo");
}

QString RegDataToText(int type, const QByteArray& data)
{
    switch (type) {
    case reg::REG_SZ:
    case reg::REG_EXPAND_SZ:
    case reg::REG_MULTI_SZ: {
        const int nul = data.indexOf('\0');
        return QString::fromUtf8(nul < 0 ? data : data.left(nul));
    }
    case reg::REG_BINARY: {
        QString out;
        for (const char c : data)
            out += QStringLiteral("%1 ").arg(static_cast<uchar>(c), 2, 16, QLatin1Char('0')).toUpper();
        return out;
    }
    case reg::REG_DWORD:
        if (data.size() < 4)
            return {};
        return QString::number(qFromLittleEndian<qint32>(data.constData()));
    default:
        return {};
    }
}

QString ReadRegValue(int hive, const QString& keyPath, const QString& valueName)
{
    const RegistryStore& store = RegistryStore::instance();
    if (!store.isValidHive(hive) || !store.keyExists(hive, keyPath))
        return {};
    const std::optional<RegValue> v = store.readValue(hive, keyPath, valueName);
    if (!v)
        return {};
    if (v->type == RegValue::DWord)
        return RegDataToText(reg::REG_DWORD, dwordBytes(v->dword));
    return RegDataToText(reg::REG_SZ, v->text.toUtf8());
}

QString SplitFirst(QString& text, const QString& separator)
{
    const int at = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (at < 0) {
        QString whole = text;
        text.clear();
        return whole;
    }
    const QString first = text.left(at);
    text = text.mid(at + separator.size());
    return first;
}

void CreateRegSubKey(int hive, const QString& parentPath, const QString& name)
{
    RegistryStore& store = RegistryStore::instance();
    if (!store.isWritable(hive) || !store.keyExists(hive, parentPath))
        return;
    store.createKey(hive, parentPath.isEmpty() ? name : parentPath + QLatin1Char('\\') + name);
}

void CreateRegKeyPath(int hive, const QString& keyPath)
{
    QString rest = keyPath;
    QString parent;
    const QString sep = QStringLiteral("\\");
    while (rest.contains(sep)) {
        const QString name = SplitFirst(rest, sep);
        CreateRegSubKey(hive, parent, name);
        parent = parent.isEmpty() ? name : parent + sep + name;
    }
    CreateRegSubKey(hive, parent, rest);
}

void SetRegValue(int hive, const QString& keyPath, const QString& valueName, int type, const QByteArray& data,
                 int length)
{
    RegistryStore& store = RegistryStore::instance();
    // A change that a later flush cannot write is said the same way as one refused at once.
    static const bool watched = (store.setWriteFailureHandler(reportUnwritable), true);
    (void)watched;
    int openError = 0;
    if (!store.isValidHive(hive))
        openError = kErrInvalidHandle;
    else if (!store.keyExists(hive, keyPath))
        openError = kErrFileNotFound;
    else if (!store.isWritable(hive))
        openError = kErrAccessDenied;
    if (openError != 0) {
        MsgBox(QStringLiteral("Fehler bei RegOpenKeyEx lResult=") + QString::number(openError), vb::vbOKOnly,
               ProgramTitle());
        return;
    }

    const QByteArray bytes = data.left(qMax(0, length));
    int setError = 0;
    switch (type) {
    case reg::REG_SZ:
    case reg::REG_EXPAND_SZ:
    case reg::REG_MULTI_SZ:
        // The store keeps texts; a text reads back up to its first NUL either way.
        if (!store.writeString(hive, keyPath, valueName, RegDataToText(reg::REG_SZ, bytes)))
            setError = kErrCantWrite;
        break;
    case reg::REG_DWORD:
        if (bytes.size() != 4)
            setError = kErrInvalidParameter;
        else if (!store.writeDWord(hive, keyPath, valueName, qFromLittleEndian<quint32>(bytes.constData())))
            setError = kErrCantWrite;
        break;
    default:
        setError = kErrInvalidParameter;
        break;
    }
    if (setError == kErrCantWrite)
        reportUnwritable(hive);
    else if (setError != 0)
        MsgBox(QStringLiteral("Fehler bei RegSetValueEx lResult=") + QString::number(setError), vb::vbOKOnly,
               ProgramTitle());
}

void SetRegTextObject(ITextLookup* texts)
{
    regTexts() = texts;
}

void ForgetSettingsWriteReport()
{
    unwritableReported() = false;
}

void MarkSettingsWriteReported()
{
    unwritableReported() = true;
}

void WriteRegString(int hive, const QString& keyPath, const QString& valueName, const QString& text)
{
    CreateRegKeyPath(hive, keyPath);
    // The length counts bytes, so texts with characters beyond ASCII are stored whole.
    const QByteArray bytes = text.toUtf8();
    SetRegValue(hive, keyPath, valueName, reg::REG_SZ, bytes, bytes.size());
}

void WriteRegDWord(int hive, const QString& keyPath, const QString& valueName, qint32 value)
{
    CreateRegKeyPath(hive, keyPath);
    if (value < 0)
        throw vb::VbError::standard(vb::ErrInvalidProcedureCall);
    SetRegValue(hive, keyPath, valueName, reg::REG_DWORD, dwordBytes(static_cast<quint32>(value)), 4);
}
