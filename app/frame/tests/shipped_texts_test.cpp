// The shipped language file holds every text the frame's settings, shared routines and dialogs
// look up, in both languages.
#include "texts/resourcetext.h"

#include <gtest/gtest.h>

namespace {
TEST(ShippedTexts, FrameDialogTextsExistInBothLanguages)
{
    CResourceText texts;
    // Loads the language file from the source data folder set at build time, so the test checks
    // the real file and not a fixture.
    texts.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrResourceText.xml"));
    ASSERT_GE(texts.GetSupportedLanguages(), 2);

    struct Needed {
        const char* object;
        std::vector<int> numbers;
    };
    // Each object lists the numbers the frame's code looks up. A missing or empty text fails with
    // its language, object and number.
    const Needed needed[] = {
        {"Rahmen", {43, 48, 49, 52, 81, 82, 91, 92, 93, 120, 200, 207, 208, 209, 210, 211, 212, 213, 302, 308, 309,
                    337, 338, 339}},
        // Address lines of both branding variants.
        {"About", {32, 33, 34, 35, 36, 38, 39, 42, 43, 44, 45, 46, 48, 49}},
        {"Filename", {7, 8}},
        {"SprachenIxo", {1, 2, 3, 4, 5, 6}},
    };
    for (const char* lang : {"1033", "1031"}) {
        // Every needed number must exist under both the 1033 and 1031 selections.
        texts.SelectLanguage2(QString::fromLatin1(lang));
        for (const Needed& n : needed)
            for (int number : n.numbers)
                EXPECT_FALSE(texts.GetResourceText(QString::fromLatin1(n.object), number).isEmpty())
                    << lang << " " << n.object << " " << number;
    }
    // Filename 8 holds the settings key, which must be a backslash-separated registry path.
    texts.SelectLanguage2(QStringLiteral("1033"));
    EXPECT_EQ(texts.GetResourceText(QStringLiteral("Filename"), 8), QStringLiteral("Software\\Kestavo\\Kestavo"))
        << "the settings key is a registry path with \"\\\"";
}
} // namespace
