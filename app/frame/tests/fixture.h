#pragma once

// A frame on a temporary registry: the settings store points at a temporary folder, the frame
// state starts fresh with a small text object, and every message box is recorded.

#include "app/frame/framestate.h"
#include "testsupport/messagerecorder.h"

#include <QMap>
#include <QPair>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class FakeTexts : public IResourceText {
public:
    QMap<QPair<QString, int>, QString> texts;
    QStringList languageIds{QStringLiteral("1033"), QStringLiteral("1031")};

    void set(const QString& object, int number, const QString& text) { texts[{object, number}] = text; }
    QString GetResourceText(const QString& object, int number) override { return texts.value({object, number}); }
    void LoadData(const QString&) override {}
    int GetSupportedLanguages() override { return languageIds.size(); }
    QString GetLanguageName(int n) override { return GetLanguageID(n); }
    QString GetLanguageID(int n) override { return n >= 1 && n <= languageIds.size() ? languageIds[n - 1] : QString(); }
    void SelectLanguage2(const QString&) override {}
};

class FrameTest : public ::testing::Test {
protected:
    static inline const QString kKey = QStringLiteral("Software\\Kestavo\\Kestavo");

    void SetUp() override;
    void TearDown() override;

    // Writes a text value into the read-only local-machine hive, as an installation would.
    void seedMachine(const QString& name, const QString& value);

    QTemporaryDir dir;
    FakeTexts texts;
    testsupport::MessageRecorder messages;
};
