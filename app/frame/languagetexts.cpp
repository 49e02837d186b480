/*
 * Wraps CResourceText as the frame's IResourceText and loads the program's language file. It
 * checks that the file names at least one language and that each language has the texts the start
 * shows, and otherwise tells the user in English and German. On success the frame gets a raw
 * pointer, while ownership stays in a function-local static until Release_Languages.
 * Release_Languages clears the frame's pointer before destroying the object. SelectQtTranslations
 * keeps one installed Qt translator at a time in another static.
 */
#include "app/frame/languagetexts.h"

#include "app/frame/dialogcommon.h"
#include "app/frame/framelog.h"
#include "app/frame/framestate.h"
#include "app/frame/programfolder.h"
#include "platform/messageservice.h"
#include "platform/vb.h"
#include "texts/resourcetext.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <algorithm>
#include <limits>

namespace {
// This is the one owner of the loaded text object; the frame holds only a raw pointer to it.
std::unique_ptr<ResourceTextObject>& ownedTexts()
{
    static std::unique_ptr<ResourceTextObject> texts;
    return texts;
}

// Qt's translation in place and its language.
struct QtTranslation {
    std::unique_ptr<QTranslator> translator;
    QLocale::Language language = QLocale::AnyLanguage;
};

QtTranslation& qtTranslation()
{
    static QtTranslation translation;
    return translation;
}

// Clamps rather than casts, so out-of-range numbers saturate instead of wrapping. For example,
// 40000 becomes 32767, whereas a plain cast of 65537 would wrap to 1, which is a valid language.
int16_t position(int n)
{
    return static_cast<int16_t>(std::clamp<int>(n, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}
} // namespace

ResourceTextObject::ResourceTextObject()
    : m_texts(std::make_unique<CResourceText>())
{
    // Load failures are collected instead of shown, and Get_Languages reads them through
    // loadFailure().
    m_texts->setReportsLoadFailure(false);
}

QString ResourceTextObject::loadFailure() const
{
    return m_texts->loadFailure();
}

ResourceTextObject::~ResourceTextObject() = default;

QString ResourceTextObject::GetResourceText(const QString& objectName, int number)
{
    return m_texts->GetResourceText(objectName, number);
}

void ResourceTextObject::LoadData(const QString& resourceFile)
{
    m_texts->LoadData(resourceFile);
}

int ResourceTextObject::GetSupportedLanguages()
{
    return m_texts->GetSupportedLanguages();
}

QString ResourceTextObject::GetLanguageName(int langNumber)
{
    return m_texts->GetLanguageName(position(langNumber));
}

QString ResourceTextObject::GetLanguageID(int langNumber)
{
    return m_texts->GetLanguageID(position(langNumber));
}

void ResourceTextObject::SelectLanguage2(const QString& langId)
{
    m_texts->SelectLanguage2(langId);
}

namespace {
// Texts the start shows before the user can do anything: the program's settings key, the device
// mode chooser (its prompt and both modes) and the refusal of a second copy.
struct NeededText {
    const char* object;
    int number;
};
// Pairs of object name and text number that are looked up in each language.
constexpr NeededText kStartTexts[] = {{"Filename", 8}, {"Rahmen", 52}, {"Rahmen", 209}, {"Rahmen", 210}, {"Rahmen", 311}};

// Why the loaded file cannot carry the start, in both of the program's languages; empty when it
// can: it must name a language, and every language it names must have the start's texts.
QString unusableTexts(ResourceTextObject& texts)
{
    const int count = texts.GetSupportedLanguages();
    QStringList usable;
    // Languages are numbered from 1 to count, and entries whose identifier is blank are not
    // counted as usable.
    for (int i = 1; i <= count; ++i)
        if (!texts.GetLanguageID(i).trimmed().isEmpty())
            usable << texts.GetLanguageID(i);
    if (usable.isEmpty())
        return QStringLiteral("The language file names no usable language (its language list is empty).\r\n"
                              "Die Sprachdatei nennt keine verwendbare Sprache (ihre Sprachliste ist leer).");
    QStringList missing;
    // Selects each usable language in turn and records every missing start text, for example
    // "Rahmen 52 (1031)".
    for (const QString& id : usable) {
        texts.SelectLanguage2(id);
        for (const NeededText& t : kStartTexts)
            if (texts.GetResourceText(QString::fromLatin1(t.object), t.number).isEmpty())
                missing << QStringLiteral("%1 %2 (%3)").arg(QString::fromLatin1(t.object)).arg(t.number).arg(id);
    }
    texts.GetSupportedLanguages();  // selects the first language again
    if (missing.isEmpty())
        return QString();
    // At most eight missing texts are listed. With ten missing, eight are named and then ", …" is
    // appended.
    constexpr qsizetype shown = 8;
    QString list = QStringList(missing.mid(0, shown)).join(QStringLiteral(", "));
    if (missing.size() > shown)
        list += QStringLiteral(", …");
    return QStringLiteral("The language file lacks texts the program needs to start: %1.\r\n"
                          "Der Sprachdatei fehlen Texte, die das Programm zum Start braucht: %1.")
        .arg(list);
}
} // namespace

bool Get_Languages()
{
    try {
        auto texts = std::make_unique<ResourceTextObject>();
        const QString file = ProgramFile(QStringLiteral("KyrResourceText.xml"));
        texts->LoadData(file);
        QString failure = texts->loadFailure();
        // Tells an unreadable file apart from a file with missing texts. Only a file that loaded
        // is checked by unusableTexts, and the flag picks which ending the box shows.
        const bool unread = !failure.isEmpty();
        if (!unread)
            failure = unusableTexts(*texts);
        if (!failure.isEmpty()) {
            // Without texts there is no language to speak in: the box is in both of the program's.
            qCWarning(lcApp) << "the language file" << file << "gave no texts:" << failure;
            const QString ending = unread ? QStringLiteral("The language file cannot be read. %1 cannot run without its texts and ends now.\r\n"
                                                           "Die Sprachdatei kann nicht gelesen werden. %1 kann ohne seine Texte nicht laufen "
                                                           "und wird jetzt beendet.")
                                          : QStringLiteral("%1 cannot run without its texts and ends now.\r\n"
                                                           "%1 kann ohne seine Texte nicht laufen und wird jetzt beendet.");
            MsgBox(QDir::toNativeSeparators(file) + QStringLiteral("\r\n") + failure + QStringLiteral("\r\n\r\n")
                       + ending.arg(ProgramTitle()),
                   vb::vbCritical, ProgramTitle());
            return false;
        }
        frmMain().setLanguageCount(static_cast<qint16>(texts->GetSupportedLanguages()));
        // The frame gets the pointer before ownership moves into the static; moving the unique_ptr
        // does not move the object, so the pointer stays valid.
        frmMain().setobKyrResText(texts.get());
        ownedTexts() = std::move(texts);
        return true;
    } catch (const std::exception& e) {
        // Any standard exception becomes an error number and description in the box titled
        // "Get_Languages", and the function then returns false.
        const vb::ErrorReport report = vb::errorReport(e);
        MessageService::instance().showError(QStringLiteral("Get_Languages"), report.number, report.description, 0);
    }
    return false;
}

void SelectQtTranslations(qint32 languageId)
{
    QtTranslation& installed = qtTranslation();
    std::unique_ptr<QTranslator>& current = installed.translator;
    const QLocale::Language language = LanguageOfId(languageId);
    // The same language again (the start selects it twice): every window would only be told to
    // retranslate into what it shows.
    if (current && installed.language == language)
        return;
    // The old translator is removed from the application before it is destroyed, so the
    // application never holds a pointer to a deleted translator.
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    // For English or an unmapped identifier, the previous translation has already been removed and
    // nothing new is installed, which leaves Qt's own texts.
    if (language == QLocale::AnyLanguage || language == QLocale::English)
        return;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // If loading fails, neither the new nor the previous translation stays installed.
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCWarning(lcApp) << "no Qt translation for" << QLocale::languageToString(language) << "in" << folder;
        return;
    }
    QCoreApplication::installTranslator(translator.get());
    // The static keeps the translator alive for as long as it is installed.
    current = std::move(translator);
    installed.language = language;
}

void Release_Languages()
{
    // The frame's pointer is cleared only while it still points at the owned object, so a pointer
    // it holds to some other object is left alone.
    if (ownedTexts() && frmMain().obKyrResText() == ownedTexts().get())
        frmMain().setobKyrResText(nullptr);
    ownedTexts().reset();
}
