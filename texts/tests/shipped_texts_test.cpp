/*
 * Checks the shipped KyrResourceText.xml from the source data directory: it loads without boxes
 * with English first and German present, every text the code references exists in both languages,
 * and the texts keep the formats the code depends on. CResourceText's answers are also compared
 * with a separate walk of the file over repeated language switches. Shipped loads the file and
 * builds the language list once per test, and text() selects a language before each lookup.
 */
#include "texts/resourcetext.h"
#include "texts/tests/referenced_texts.h"

#include "testsupport/messagerecorder.h"

#include "platform/xmldocument.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

const QString kDataDir = QStringLiteral(KESTAVO_SOURCE_DATA_DIR);
// English first; several checks use index 0 to pick English wording.
const QStringList kLanguages = {QStringLiteral("1033"), QStringLiteral("1031")};

// The recorder is declared before the texts, so boxes from loading and from building the list are
// counted.
struct Shipped {
    testsupport::MessageRecorder boxes;
    CResourceText texts;
    int16_t count = 0;
    Shipped()
    {
        texts.LoadData(kDataDir + QStringLiteral("/KyrResourceText.xml"));
        count = texts.GetSupportedLanguages();
    }
    // The language is selected before every lookup because the selection persists; an id that is
    // not listed would silently keep the previous one.
    QString text(const QString& lang, const char* object, int number)
    {
        texts.SelectLanguage2(lang);
        return texts.GetResourceText(QString::fromLatin1(object), number);
    }
};

} // namespace

TEST(ShippedTexts, LoadsWithEnglishFirstAndGerman)
{
    Shipped s;
    EXPECT_EQ(s.boxes.count(), 0);
    ASSERT_GE(s.count, 2);
    EXPECT_EQ(s.texts.GetLanguageID(1), "1033") << "the first language is the one selected at start";
    EXPECT_EQ(s.texts.GetLanguageName2("1031"), "Deutsch");
}

TEST(ShippedTexts, EveryReferencedTextExistsInEveryLanguage)
{
    Shipped s;
    QStringList missing;
    // Collects every missing text as lang/object/number, so a single failure lists them all.
    for (const QString& lang : kLanguages)
        for (const ReferencedTexts& r : referencedTexts())
            for (int n : r.numbers)
                if (s.text(lang, r.object, n).isEmpty())
                    missing << QStringLiteral("%1/%2/%3").arg(lang, QString::fromLatin1(r.object)).arg(n);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(s.boxes.count(), 0);
}

// Menu captions mark their mnemonic with '_' and never with '&'. Texts 335 and 336 each hold
// exactly one backslash-n pair of characters, not a line break, and DataLayer 36 contains xxx.
TEST(ShippedTexts, KeepTheConventionsTheCodeReliesOn)
{
    Shipped s;
    for (const QString& lang : kLanguages) {
        SCOPED_TRACE(lang.toStdString());
        for (int n : menuCaptionTexts()) {
            const QString caption = s.text(lang, "Rahmen", n);
            EXPECT_TRUE(caption.contains('_')) << n << " " << caption.toStdString();
            EXPECT_FALSE(caption.contains('&')) << n << " " << caption.toStdString();
        }
        for (int n : {335, 336})
            EXPECT_EQ(s.text(lang, "Rahmen", n).count(QStringLiteral("\\n")), 1) << n;
        EXPECT_TRUE(s.text(lang, "DataLayer", 36).contains(QStringLiteral("xxx")));
        // Text 34 loses its last character when text 35 continues the sentence.
        EXPECT_TRUE(s.text(lang, "DataLayer", 34).endsWith('.'));
        // One failure text for a transfer in either direction (upload and download) names no
        // direction.
        const QString failed = s.text(lang, "DataLayerIxo", 3);
        for (const char* direction : {"to the device", "from the device", "into the device", "zum Gerät", "vom Gerät",
                                      "in das Gerät", "aus dem Gerät"})
            EXPECT_FALSE(failed.contains(QString::fromUtf8(direction))) << failed.toStdString();

        // One unplug during a diagnosis read gives two boxes, the page's and the link's: both
        // name the device the same way.
        const QString device = lang == kLanguages[0] ? QStringLiteral("trip unit") : QStringLiteral("Auslöser");
        for (const auto& [object, n] : {std::pair{"KyrIxoControl", 244}, {"DataLayer", 32}}) {
            const QString box = s.text(lang, object, n);
            EXPECT_TRUE(box.contains(device)) << object << " " << n << " " << box.toStdString();
            EXPECT_FALSE(box.contains(QStringLiteral("breaker")) || box.contains(QStringLiteral("Leistungsschalter")))
                << box.toStdString();
        }

        // Names of files and keys that must not depend on the language.
        EXPECT_EQ(s.text(lang, "Filename", 8), QStringLiteral("Software\\Kestavo\\Kestavo"));
        EXPECT_EQ(s.text(lang, "Filename", 11), QStringLiteral("KyrDevInfo.xml"));
        EXPECT_EQ(s.text(lang, "DataLayer", 4), QStringLiteral("unknown")) << "the database's name for no type";
        // These file names must match the English ones exactly.
        for (int n : {6, 7, 9, 12, 15, 18})
            EXPECT_EQ(s.text(lang, "Filename", n), s.text(QStringLiteral("1033"), "Filename", n)) << n;
        EXPECT_TRUE(s.text(lang, "Filename", 15).endsWith(QStringLiteral(".xml")));

        // Help and manual files and the firmware animation are shipped.
        for (int n : {1, 2, 3, 4, 12}) {
            // Relative names are resolved against the data directory.
            const QString path = QDir(kDataDir).filePath(s.text(lang, "Filename", n));
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        }
    }
}

// The file is read once and kept: every text of the file answers in the language selected last,
// back and forth, exactly as the file's first Obj, Res and Text of that language say (read here
// from the file with a walk of its own).
TEST(ShippedTexts, EveryTextFollowsEachLanguageSwitch)
{
    XmlDocument file;
    // Uses the same size limit as CResourceText, so this walk reads the file whenever the class
    // can.
    ASSERT_TRUE(file.loadFile(kDataDir + QStringLiteral("/KyrResourceText.xml"), CResourceText::MaxFileBytes));
    struct Expected {
        QString object;
        int number;
        QString text;
    };
    QMap<QString, QList<Expected>> byLanguage;
    QSet<QString> objects;
    // Mirrors the lookup rule: only the first Obj of a name and, within each Res, the first Text
    // of each lang count. A repeated or non-numeric Res name fails the test.
    for (xmlNodePtr obj : xml::children(file.root(), "Obj")) {
        const QString object = xml::attr(obj, "name");
        if (objects.contains(object))
            continue;
        objects.insert(object);
        QSet<int> numbers;
        for (xmlNodePtr res : xml::children(obj, "Res")) {
            bool ok = false;
            const int number = xml::attr(res, "name").toInt(&ok);
            ASSERT_TRUE(ok) << object.toStdString();
            ASSERT_FALSE(numbers.contains(number)) << "the shipped file numbers each text once";
            numbers.insert(number);
            QSet<QString> langs;
            for (xmlNodePtr text : xml::children(res, "Text")) {
                const QString lang = xml::attr(text, "lang");
                if (!langs.contains(lang))
                    byLanguage[lang].append({object, number, xml::attr(text, "text")});
                langs.insert(lang);
            }
        }
    }
    // QMap keys come out sorted, so 1031 precedes 1033.
    ASSERT_EQ(byLanguage.keys(), (QStringList{QStringLiteral("1031"), QStringLiteral("1033")}));
    // Guards against a walk that found almost nothing, which would make the comparison below pass
    // trivially.
    ASSERT_GT(byLanguage[QStringLiteral("1033")].size(), 500);

    Shipped s;
    // Switches back and forth to show that each selection fully replaces the previous one.
    for (const QString& lang : {kLanguages[0], kLanguages[1], kLanguages[0], kLanguages[1]}) {
        SCOPED_TRACE(lang.toStdString());
        s.texts.SelectLanguage2(lang);
        int wrong = 0;
        // Counts every mismatch but reports only the first five of each pass.
        for (const Expected& e : byLanguage[lang])
            if (s.texts.GetResourceText(e.object, e.number) != e.text && ++wrong <= 5)
                ADD_FAILURE() << e.object.toStdString() << " " << e.number;
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(s.boxes.count(), 0);
}
